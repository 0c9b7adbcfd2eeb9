/*
 * Gives array and index pairs names as compile-time constants, so that the code that writes a
 * run's register and the table that defines its row agree on the number. A table takes only the
 * index from a constant and names its array separately, so a row must go into the array that its
 * constant gives. Code that addresses a whole register uses both halves, as the hold of all runs
 * does.
 */
#pragma once

#include "platform/Bytes.h"

namespace qd {

/// A register of the run itself.
struct OwnRegister {
    u8 array;
    u16 index;
};

/// Those that a run writes itself, to apply a record or a command.
namespace TubeRegister {

constexpr OwnRegister contractHour{0, 0};
constexpr OwnRegister resetVolume{0, 1};
constexpr OwnRegister resetLog{0, 2};
constexpr OwnRegister holdAnalogValues{0, 3};
constexpr OwnRegister factors1985{0, 6};
constexpr OwnRegister options1992{0, 7};
constexpr OwnRegister factors1992{0, 8};
constexpr OwnRegister calcMethod{0, 9};
constexpr OwnRegister unitSystem{0, 10};
constexpr OwnRegister unitVariant{0, 11};
constexpr OwnRegister fpvMethod{0, 12};
constexpr OwnRegister squareRootAverages{0, 13};
constexpr OwnRegister extendedCharacterization{0, 14};
// Subscript 0 is contact 1 and subscript 1 is contact 2. They lie three apart because the delay,
// output and command of a contact take three indices in a row: 43 to 45, then 46 to 48.
constexpr OwnRegister contactCommands[] = {{0, 45}, {0, 48}};
constexpr OwnRegister eventsCollected{0, 51};
// The rows of array 0 give 68 and 69 as plain numbers, so a change here must be made there too.
constexpr OwnRegister fixedPressureOnError{0, 68};
constexpr OwnRegister fixedTemperatureOnError{0, 69};
constexpr OwnRegister calcPeriod{1, 6};
constexpr OwnRegister logPeriod{2, 0};
constexpr OwnRegister pressureHighLimit{3, 1};
constexpr OwnRegister pressureLowLimit{3, 2};
constexpr OwnRegister fixedTemperature{3, 4};
constexpr OwnRegister temperatureHighLimit{3, 5};
constexpr OwnRegister temperatureLowLimit{3, 6};
constexpr OwnRegister fb{3, 11};
constexpr OwnRegister fixedCd{3, 12};
constexpr OwnRegister airCompressibility{3, 13};
constexpr OwnRegister orificeExpansion{3, 14};
constexpr OwnRegister pipeExpansion{3, 15};
constexpr OwnRegister barometricPressure{3, 16};
constexpr OwnRegister ft{3, 17};
constexpr OwnRegister fp{3, 18};
constexpr OwnRegister heatingValue{3, 19};
constexpr OwnRegister relativeDensity{3, 20};
constexpr OwnRegister composition{3, 21}; ///< the first component; the others follow it
constexpr OwnRegister fixedPressure{3, 78};
constexpr OwnRegister staticFactors{6, 0};
constexpr OwnRegister meterOptions{6, 1};

} // namespace TubeRegister

/// Those that every differential-pressure meter has.
namespace DpRegister {

constexpr OwnRegister dpHighLimit{7, 1};
constexpr OwnRegister dpLowLimit{7, 2};
constexpr OwnRegister dpZeroCutoff{7, 3};
constexpr OwnRegister orificeDiameter{7, 8};
constexpr OwnRegister pipeDiameter{7, 9};
constexpr OwnRegister basePressure{7, 10};
constexpr OwnRegister baseTemperature{7, 11};
constexpr OwnRegister faux{7, 12};
constexpr OwnRegister specificHeatRatio{7, 13};
constexpr OwnRegister viscosity{7, 14};
constexpr OwnRegister orificeReferenceTemperature{32, 3};
constexpr OwnRegister pipeReferenceTemperature{32, 4};

} // namespace DpRegister

} // namespace qd
