/*
 * Works out the factors between the units that an app's units rows select, and reads input
 * registers in a wanted unit. Everything rests on one conversion between two units of a class; the
 * row functions look up one or both units and pass them to it. The full set of factors is computed
 * in one go from the rows as they stand, and readings are converted one at a time.
 */
#include "sumeters/SuUnitFactors.h"

#include "framework/Registers.h"
#include "measurement/IoPoints.h"
#include "units/SuBaseApp.h"
#include "units/UnitTable.h"

namespace qd {
UnitScale scaleBetween(UnitClass unitClass, Unit from, Unit to)
{
    // Temperature scales differ in their zero point as well, so they need an offset; for the other
    // classes, converting 1 yields the whole factor.
    if (unitClass == UnitClass::Temperature)
        return {temperatureScaleFactor(from.code, to.code), temperatureScaleOffset(from.code, to.code)};
    return {cSuBaseApp::ConvertUnits(1, unitClass, from, to)};
}

StatusFloat readInUnitOf(RegAddr source, const UnitsRow& wanted)
{
    if (!isIoAppRegister(source))
        return readInputSource(source);
    // An input's own register holds a float, mostly with a status, and is read once a second without a look first.
    // Nothing read and no status either is a register that cannot be read or a 0 without a status: looked at again.
    const RegType type = getRegisterType(source.app, source.array);
    const bool isFloat = type == RegTypeSTATUSFLOAT || type == RegTypeFLOAT;
    if (!isFloat && !readsAsNumber(source))
        return readInputSource(source);
    const auto [reading, units] = readRegisterWithUnits(source);
    if (isFloat && reading.status == 0 && reading.value == 0 && !readsAsNumber(source))
        return readInputSource(source);
    // Without units, with units of another class or with a status that is not good, the reading is
    // returned as it is, still in the source's own unit.
    if (!units || classOf(*units) != classOf(wanted) || !reading.isGood())
        return reading;
    return {scaleBetween(classOf(wanted), unitOf(*units), unitOf(wanted))(reading.value), reading.status};
}

// The class is taken from the row, so `to` must be a unit of that same class.
UnitScale scaleFromRow(const cSuBaseApp& app, u32 row, Unit to)
{
    const UnitsRow from = app.GetUnitsRow(row);
    return scaleBetween(classOf(from), unitOf(from), to);
}

// Here the target row decides the class, and `from` has to belong to it.
UnitScale scaleToRow(const cSuBaseApp& app, Unit from, u32 row)
{
    const UnitsRow to = app.GetUnitsRow(row);
    return scaleBetween(classOf(to), from, unitOf(to));
}

UnitScale scaleBetweenRows(const cSuBaseApp& app, u32 fromRow, u32 toRow)
{
    return scaleFromRow(app, fromRow, unitOf(app.GetUnitsRow(toRow)));
}

// The result is a snapshot: after a change to a units row it must be computed again, or amounts go
// on being converted with the old units.
SuUnitFactors SuUnitFactors::of(const cSuBaseApp& app)
{
    using namespace SuRow;
    const auto between = [&](u32 from, u32 to) { return scaleBetweenRows(app, from, to); };
    const auto ofPeriod = [&](u32 volume, u32 mass, u32 energy) -> AmountFactors {
        return {between(periodVolume, volume).scale, between(periodMass, mass).scale,
                between(periodEnergy, energy).scale};
    };
    // Puts the given time base on the total's volume unit, so that the rate is converted to that
    // volume per hour or per second.
    const auto ofRate = [&](u32 row, u16 timeBase) {
        return scaleFromRow(app, rate, withTimeBase(unitOf(app.GetUnitsRow(row)), timeBase)).scale;
    };
    // A rate without a time base counts as one per hour.
    const bool hasTimeBase = app.GetUnitsRow(rate).flags & UnitFlag::postMultiplierOn;
    // Applied only when the rate row has no time base: 7200 then counts as 2 a second, if the
    // volume units are equal.
    constexpr double hoursPerSecond = 1.0 / 3600;

    // The source conversions keep the whole `UnitScale`, which temperature needs for its offset;
    // amounts and rates to totals keep the plain multiplier.
    return {.pressureSource = between(SuRow::pressureSource, staticPressure),
            .dpSource = between(SuRow::dpSource, differentialPressure),
            .temperatureSource = between(SuRow::temperatureSource, temperature),
            .barometricToPressure = between(barometricPressure, staticPressure),
            .rateToShown = between(rate, shownRate),
            .periodToLog = ofPeriod(logVolume, logMass, logEnergy),
            .periodToTotal = ofPeriod(totalVolume, totalMass, totalEnergy),
            .periodToLongTotal = ofPeriod(longVolume, longMass, longEnergy),
            .logToTotal = {between(logVolume, totalVolume).scale, between(logMass, totalMass).scale,
                           between(logEnergy, totalEnergy).scale},
            .rateHourToTotal = ofRate(totalVolume, UnitFlag::perHour),
            .rateSecondToSetPoint = ofRate(setPointVolume, UnitFlag::perSecond) * (hasTimeBase ? 1 : hoursPerSecond)};
}

} // namespace qd
