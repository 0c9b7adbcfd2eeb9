/*
 * Converts values between units that are given directly or taken from rows of the app's units
 * table. The methods end in ConvertUnits, which hands the work to the shared unit table. Energy
 * and mass from a volume or mass go through ConvertProduct, which multiplies in internal units and
 * then converts to the target row. Where two rows meet, the class of one of them decides, so both
 * must belong to the same class.
 */
#include "units/SuBaseApp.h"
#include "units/UnitTable.h"

namespace qd {

using namespace UnitFlag;

float cSuBaseApp::ConvertUnits(float value, UnitClass unitClass, Unit from, Unit to)
{
    return from == to ? value : unitTable().Convert(value, unitClass, from, to);
}

float cSuBaseApp::ConvertFromRow(float value, u32 row, Unit to) const
{
    const UnitsRow from = GetUnitsRow(row);
    return ConvertUnits(value, classOf(from), unitOf(from), to);
}

float cSuBaseApp::ConvertRowToRow(float value, u32 fromRow, u32 toRow) const
{
    return ConvertFromRow(value, fromRow, unitOf(GetUnitsRow(toRow)));
}

float cSuBaseApp::ConvertToRow(float value, UnitClass unitClass, Unit from, u32 toRow) const
{
    return ConvertUnits(value, unitClass, from, unitOf(GetUnitsRow(toRow)));
}

float cSuBaseApp::ConvertToRowEntry(float value, Unit from, const UnitsRow& to)
{
    return ConvertUnits(value, classOf(to), from, unitOf(to));
}

float cSuBaseApp::RowConversionFactor(u32 fromRow, u32 toRow) const
{
    // The table heeds the switches of a conversion's source. On the second leg this reference is
    // the source, so with both switches on, the target row's prefix and time base count even if
    // the source row shows none.
    constexpr Unit reference{UnitCode::internal, ones | perHour};
    return ConvertFromRow(1, fromRow, reference) * ConvertToRow(1, classOf(GetUnitsRow(fromRow)), reference, toRow);
}

/// Multiplies in internal units. The product has the amount's time base, and is scaled to any prefix that `to` shows.
float cSuBaseApp::ConvertProduct(float perUnit, u32 perUnitRow, float amount, u32 amountRow, u16 amountFlags,
                                 const UnitsRow& to) const
{
    // Code 0 is the internal unit of each class, so the factors multiply without a constant: MJ/m3
    // times m3 gives MJ.
    const float product =
        ConvertFromRow(perUnit, perUnitRow, {}) * ConvertFromRow(amount, amountRow, {.flags = amountFlags});
    // The table reads a target's prefix code without looking at its switch. Clearing the switch
    // here when `to` has it off keeps a leftover code from scaling the result.
    const auto productFlags = static_cast<u16>((amountFlags & ~preMultiplierOn) | (to.flags & preMultiplierOn));
    return ConvertToRowEntry(product, {.flags = productFlags}, to);
}

float cSuBaseApp::ConvertEnergyFromVolume(float heatingValue, float volume, u32 volumeRow, const UnitsRow& to) const
{
    return ConvertProduct(heatingValue, CommonUnitsRow::heatingValueVolume, volume, volumeRow, ones, to);
}

float cSuBaseApp::ConvertEnergyFromMass(float heatingValue, float mass, u32 massRow, const UnitsRow& to) const
{
    return ConvertProduct(heatingValue, CommonUnitsRow::heatingValueMass, mass, massRow, none, to);
}

float cSuBaseApp::ConvertEnergyRateFromVolume(float heatingValue, float volumeRate, u32 volumeRow,
                                              const UnitsRow& to) const
{
    // The hourly time base carries over to the product, so a target per day gets 24 times the
    // hourly figure.
    return ConvertProduct(heatingValue, CommonUnitsRow::heatingValueVolume, volumeRate, volumeRow, ones | perHour, to);
}

float cSuBaseApp::ConvertEnergyRateFromMass(float heatingValue, float massRate, u32 massRow, const UnitsRow& to) const
{
    return ConvertProduct(heatingValue, CommonUnitsRow::heatingValueMass, massRate, massRow, perHour, to);
}

float cSuBaseApp::ConvertMassRateFromVolumeRate(float volumeRate, u32 volumeRow, u32 toRow, float density) const
{
    return ConvertProduct(density, CommonUnitsRow::density, volumeRate, volumeRow, ones | perHour, GetUnitsRow(toRow));
}

float cSuBaseApp::ConvertHeatingValueToVolume(float heatingValue, bool byMass, u8 code, u8 toCode, float density,
                                              u8 densityCode)
{
    if (!byMass)
        return ConvertUnits(heatingValue, UnitClass::HeatingValueVolume, {code}, {toCode});
    // MJ/kg times kg/m3 gives MJ/m3: 50 at a density of 0.8 becomes 40. The density arguments
    // matter on this path alone.
    const float mjPerKg = ConvertUnits(heatingValue, UnitClass::HeatingValueMass, {code}, {UnitCode::mjPerKg});
    const float kgPerM3 = ConvertUnits(density, UnitClass::Density, {densityCode}, {UnitCode::kgPerM3});
    return ConvertUnits(mjPerKg * kgPerM3, UnitClass::HeatingValueVolume, {UnitCode::mjPerM3}, {toCode});
}

float cSuBaseApp::ConvertDensity(float temperature, u8 temperatureCode, float pressure, u8 pressureCode, u8 toCode,
                                 float relativeDensity, float compressibility)
{
    constexpr double airKgPerKmol = 28.9625;
    constexpr double gasConstant = 0.0831451; // bar m3 / (kmol K)
    const double kelvin = ConvertUnits(temperature, UnitClass::Temperature, {temperatureCode}, {UnitCode::kelvin});
    const double bar = ConvertUnits(pressure, UnitClass::Pressure, {pressureCode}, {UnitCode::bar});
    // Gas law, with the molar mass of air scaled by the relative density. Pressure must be
    // absolute, and compressibility is a divisor, so it must not be 0. At 288.15 K, 1.01325 bar,
    // relative density 0.6 and compressibility 1 the result is about 0.735 kg/m3.
    const double kgPerM3 = bar * relativeDensity * airKgPerKmol / (kelvin * compressibility * gasConstant);
    return ConvertUnits(static_cast<float>(kgPerM3), UnitClass::Density, {UnitCode::kgPerM3}, {toCode});
}

} // namespace qd
