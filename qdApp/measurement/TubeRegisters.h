#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The registers of every meter run, for the apps, the web and the pages that use them, and for the run itself,
/// which writes some of them to apply a record or a command. `TubeRegister::x.in(slot)` is the address of the run in
/// that slot. A header alone: there is nothing to link.

namespace qd {

/// A register of the run itself.
using OwnRegister = AppRegister;

/// The arrays of values, by the type of their registers, and those that hold records.
namespace TubeArray {
enum : u8 {
    States = 0,                   ///< u8: settings, states and commands
    Periods = 1,                  ///< u16: periods, capacities and status words
    Times = 2,                    ///< u32: times and counters
    Values = 3,                   ///< f32: values, limits and gas
    Inputs = 4,                   ///< address: inputs and outputs
    Texts = 5,                    ///< text
    Switches = 6,                 ///< u8: factors and options
    Method = 7,                   ///< f32: the meter class's own values
    DayIndicatedVolumeByAge = 27, ///< f32, of a class whose daily records hold it
    InputCalibration = 40,
    EventEntry = 41,
    ArchiveDescriptor = 80,
    CurrentData = 81,
    Configuration = 82,
    Events = 83,
    Days = 84,
    Logs = 85,
    AnalysisDownload = 88,
    Commands = 89,
    ConfigDownload = 90,
    Layout = 91,
    Status = 92,
    DescribedEvents = 93, ///< an upload of these three begins with their format descriptor
    DescribedDays = 94,
    DescribedLogs = 95,
    DescribedCurrentData = 96,
    DescribedConfiguration = 97,
    RecordFormat = 99,
    CalibrationChecks = 199,
    // One field of the log records by age, index 0 the last closed one.
    LogPressureByAge = 200,    ///< f32
    LogMeterByAge = 201,       ///< f32, differential pressure or pulses
    LogTemperatureByAge = 202, ///< f32
    LogMeterValueByAge = 204,  ///< f32, extension or uncorrected volume
    LogVolumeByAge = 205,      ///< f32
    LogEnergyByAge = 206,      ///< f32
    LogFlowSecondsByAge = 207, ///< u16
    LogSecondsByAge = 208,     ///< u16
    LogAlarmsByAge = 209,      ///< u32
    // One field of the daily records by age, index 0 the running day.
    DayPressureByAge = 220,    ///< f32
    DayMeterByAge = 221,       ///< f32
    DayTemperatureByAge = 222, ///< f32
    DayMeterValueByAge = 224,  ///< f32
    DayVolumeByAge = 225,      ///< f32
    DayEnergyByAge = 226,      ///< f32
    DayFlowSecondsByAge = 227, ///< u32
    DaySecondsByAge = 228,     ///< u32
    DayAlarmsByAge = 229,      ///< u32
    DayStartByAge = 235,       ///< u32, seconds since 1970
    LogsByAge = 250,
    DaysByAge = 251,
    EventsByAge = 252,
    Trends = 253,
    Upload = 254,
    IndexQuery = 255,
};
} // namespace TubeArray

namespace TubeRegister {

constexpr OwnRegister contractHour{0, 0};                     ///< u8
constexpr OwnRegister resetVolume{0, 1};                      ///< u8
constexpr OwnRegister resetLog{0, 2};                         ///< u8
constexpr OwnRegister holdAnalogValues{0, 3};                 ///< u8, not 0 while the run holds its inputs
constexpr OwnRegister factors1985{0, 6};                      ///< u8
constexpr OwnRegister options1992{0, 7};                      ///< u8
constexpr OwnRegister factors1992{0, 8};                      ///< u8
constexpr OwnRegister calcMethod{0, 9};                       ///< u8
constexpr OwnRegister unitSystem{0, 10};                      ///< u8
constexpr OwnRegister unitVariant{0, 11};                     ///< u8
constexpr OwnRegister fpvMethod{0, 12};                       ///< u8
constexpr OwnRegister squareRootAverages{0, 13};              ///< u8
constexpr OwnRegister extendedCharacterization{0, 14};        ///< u8
constexpr OwnRegister unitOptions{0, 42};                     ///< u8, the volume and rate units
constexpr OwnRegister contactCommands[] = {{0, 45}, {0, 48}}; ///< u8, of contacts 1 and 2
constexpr OwnRegister eventsCollected{0, 51};                 ///< u8
constexpr OwnRegister fixedPressureOnError{0, 68};            ///< u8
constexpr OwnRegister fixedTemperatureOnError{0, 69};         ///< u8
constexpr OwnRegister logGaugePressure{0, 64};                ///< u8, not 0: the logs hold gauge pressures
constexpr OwnRegister analysisState{0, 77};                   ///< u8, bit 0: the first analysis was accepted
constexpr OwnRegister carryWholeUnits{0, 78};                 ///< u8, not 0: closed periods keep whole units
constexpr OwnRegister calcPeriod{1, 6};                       ///< u16
constexpr OwnRegister dailyCapacity{1, 7};                    ///< u16, records
constexpr OwnRegister logCapacity{1, 8};                      ///< u16, records
constexpr OwnRegister eventCapacity{1, 9};                    ///< u16, records
constexpr OwnRegister dailySequence{1, 16};                   ///< u16, of the running day's record
constexpr OwnRegister logSequence{1, 17};                     ///< u16, of the running log period's record
constexpr OwnRegister eventSequence{1, 18};                   ///< u16, of the newest event
constexpr OwnRegister revisionTag{1, 24};                     ///< u16, two characters, the first in the low byte
constexpr OwnRegister revisionFlags{1, 25};                   ///< u16, the flags kept after the tag, in the low byte
constexpr OwnRegister logPeriod{2, 0};                        ///< u32, s
constexpr OwnRegister lastContractHour{2, 3};                 ///< u32, seconds since 1970
constexpr OwnRegister logPeriodStart{2, 19};                  ///< u32, seconds since 1970, of the running period
constexpr OwnRegister staticPressure{3, 0};                   ///< f32, units row 4
constexpr OwnRegister pressureHighLimit{3, 1};                ///< f32
constexpr OwnRegister pressureLowLimit{3, 2};                 ///< f32
constexpr OwnRegister temperature{3, 3};                      ///< f32, units row 5
constexpr OwnRegister fixedTemperature{3, 4};                 ///< f32
constexpr OwnRegister temperatureHighLimit{3, 5};             ///< f32
constexpr OwnRegister temperatureLowLimit{3, 6};              ///< f32
constexpr OwnRegister fb{3, 11};                              ///< f32
constexpr OwnRegister fixedCd{3, 12};                         ///< f32
constexpr OwnRegister airCompressibility{3, 13};              ///< f32
constexpr OwnRegister orificeExpansion{3, 14};                ///< f32
constexpr OwnRegister pipeExpansion{3, 15};                   ///< f32
constexpr OwnRegister barometricPressure{3, 16};              ///< f32
constexpr OwnRegister ft{3, 17};                              ///< f32
constexpr OwnRegister fp{3, 18};                              ///< f32
constexpr OwnRegister heatingValue{3, 19};                    ///< f32
constexpr OwnRegister relativeDensity{3, 20};                 ///< f32
constexpr OwnRegister composition{3, 21};                     ///< f32, the first component; the others follow it
constexpr OwnRegister minuteVolumeTotal{3, 68};               ///< f32, the volume of the minutes, added up
constexpr OwnRegister rolloverLimit{3, 91};                   ///< f32, of the accumulated volume, in the records' scale
constexpr OwnRegister pulseCounts{3, 92};                     ///< f32, six, of a linear run's periods
constexpr OwnRegister volumeBeforeReset{3, 98};               ///< f32, the accumulated volume before its restart
constexpr OwnRegister fixedPressure{3, 78};                   ///< f32
constexpr OwnRegister meterIdentifier{5, 0};                  ///< text, the run's name
constexpr OwnRegister description{5, 2};                      ///< text
constexpr OwnRegister staticFactors{6, 0};                    ///< u8
constexpr OwnRegister meterOptions{6, 1};                     ///< u8

} // namespace TubeRegister

/// The addresses from which a run takes its inputs (array 4, address registers).
namespace MeterInputs {

constexpr AppRegister staticPressure{4, 0}; ///< address
constexpr AppRegister temperature{4, 2};    ///< address

} // namespace MeterInputs

/// Those that every differential-pressure meter has.
namespace DpRegister {

constexpr OwnRegister differentialPressureInput{4, 1};    ///< address; a linear run takes its pulses from 4.3
constexpr OwnRegister dpHighLimit{7, 1};                  ///< f32
constexpr OwnRegister dpLowLimit{7, 2};                   ///< f32
constexpr OwnRegister dpZeroCutoff{7, 3};                 ///< f32
constexpr OwnRegister orificeDiameter{7, 8};              ///< f32
constexpr OwnRegister pipeDiameter{7, 9};                 ///< f32
constexpr OwnRegister basePressure{7, 10};                ///< f32
constexpr OwnRegister baseTemperature{7, 11};             ///< f32
constexpr OwnRegister faux{7, 12};                        ///< f32
constexpr OwnRegister specificHeatRatio{7, 13};           ///< f32
constexpr OwnRegister viscosity{7, 14};                   ///< f32
constexpr OwnRegister orificeReferenceTemperature{32, 3}; ///< f32
constexpr OwnRegister pipeReferenceTemperature{32, 4};    ///< f32

} // namespace DpRegister

} // namespace qd
