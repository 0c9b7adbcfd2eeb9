#pragma once

#include "framework/RegisterTypes.h"
#include "measurement/UnitScale.h"
#include "units/Units.h"

namespace qd {

class cSuBaseApp;

/// The rows of a meter run's units table. Amounts have three: of a calculation period, of a log period or a day, and
/// of the running totals. Rates have two: as stored, and as shown.
namespace SuRow {
using namespace CommonUnitsRow;
constexpr u8 length = 1;
constexpr u8 barometricPressure = 4;
constexpr u8 expansion = 6;
constexpr u8 viscosity = 7;
constexpr u8 periodMass = 11, logMass = 12, totalMass = 13, massRate = 14, shownMassRate = 15;
constexpr u8 periodVolume = 16, logVolume = 17, totalVolume = 18, rate = 19, shownRate = 20;
constexpr u8 periodUncorrected = 21, logUncorrected = 22, totalUncorrected = 23;
constexpr u8 uncorrectedRate = 24, shownUncorrectedRate = 25;
constexpr u8 periodEnergy = 26, logEnergy = 27, totalEnergy = 28, shownEnergyRate = 30;
constexpr u8 orificeReferenceTemperature = 36, pipeReferenceTemperature = 37;
constexpr u8 waterContent = 48;
constexpr u8 pressureSource = 55, dpSource = 56, temperatureSource = 57; ///< of sources that cannot be told a unit
constexpr u8 kFactor = 58;
constexpr u8 longVolume = 59, longMass = 60, longEnergy = 61;
constexpr u8 setPointVolume = 62;
} // namespace SuRow

/// Between two units of a class, with an offset where that is the temperature.
UnitScale scaleBetween(UnitClass unitClass, Unit from, Unit to);
/// In the class of `row`, with an offset where that is the temperature. The caller holds the app's lock.
UnitScale scaleFromRow(const cSuBaseApp& app, u32 row, Unit to);
UnitScale scaleToRow(const cSuBaseApp& app, Unit from, u32 row);
UnitScale scaleBetweenRows(const cSuBaseApp& app, u32 fromRow, u32 toRow);

/// A source's value in the unit of `wanted`. A source of the I/O apps may give it in the unit of another run that
/// reads it too: its value is converted from the unit that it names. Any other value stays as it is.
StatusFloat readInUnitOf(RegAddr source, const UnitsRow& wanted);

/// The unit with its prefix, and with `timeBase` in place of its own time base and pulse bits.
constexpr Unit withTimeBase(Unit unit, u16 timeBase)
{
    return {unit.code,
            static_cast<u16>((unit.flags & (UnitFlag::preMultiplier | UnitFlag::preMultiplierOn)) | timeBase)};
}

struct AmountFactors {
    double volume = 1;
    double mass = 1;
    double energy = 1;
};

/// The conversions between rows that every run needs while it measures.
struct SuUnitFactors {
    UnitScale pressureSource; ///< these three lead from the rows of the sources to those of the run
    UnitScale dpSource;
    UnitScale temperatureSource;
    UnitScale barometricToPressure;
    UnitScale rateToShown;

    AmountFactors periodToLog;
    AmountFactors periodToTotal;
    AmountFactors periodToLongTotal;
    AmountFactors logToTotal;

    double rateHourToTotal = 1;      ///< the total's volume that an hour at a rate of 1 amounts to
    double rateSecondToSetPoint = 1; ///< likewise, of a second and in the unit of the contacts' set points

    static SuUnitFactors of(const cSuBaseApp& app);
};

} // namespace qd
