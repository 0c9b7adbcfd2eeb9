/*
 * Keeps the units of a component table consistent between its label texts, its numeric codes and
 * the owner's unit rows. Codes are derived from the labels, or guessed from the size of known
 * figures, then pushed to the owner, whose labels are copied back into the settings. The setters
 * build on this sequence, and each converts the figures it affects or merely relabels them.
 * Separately, the saturation conditions follow the owner's own units when those change.
 */
#include "gasprops/gasfactors/GasFactors.h"
#include "gasprops/gasfactors/OwnerUnits.h"
#include "platform/LetterCase.h"

namespace qd {
namespace {

using namespace gasunits;

// Several labels may share a code, so the lists serve only to go from label to code.
struct UnitName {
    std::string_view label;
    u8 code;
};

/// Table files spell code 13 in one way and the units table in another.
constexpr UnitName HeatingValueUnitNames[]{
    {"MJ/m3", 0},      {"Btu/SCF", 1},    {"Btu/MCF", 2},    {"Btu/MMCF", 3},  {"J/m3", 4},       {"kJ/m3", 5},
    {"thrm/USgal", 6}, {"thrm/UKgal", 7}, {"thrm/Cngal", 8}, {"Btu/USgal", 9}, {"Btu/UKgal", 10}, {"Btu/Cangal", 11},
    {"kcal/m3", 12},   {"kWhr/m3", 13},   {"kWh/m3", 13},    {"kcal/cm3", 14},
};

// "Gal/Kft3" and "USgal/MCF" are two spellings of gallons per thousand cubic feet, hence the
// shared code.
constexpr UnitName LiquidYieldUnitNames[]{
    {"l/Km3", 0}, {"Gal/Kft3", 1}, {"liter/m3", 0}, {"USgal/MCF", 1}, {"ft^3/USgal", 2},
};

// Ignores letter case. An unknown label gives no code, which makes the caller fall back on a
// guess.
std::optional<u8> codeOf(std::span<const UnitName> names, std::string_view label)
{
    for (const UnitName& name : names)
        if (equalsIgnoreCase(name.label, label))
            return name.code;
    return std::nullopt;
}

/// By the size of methane's figure.
u8 guessHeatingValueUnit(const GasFactorSettings& settings)
{
    const auto methane = slotOf(settings.codes, GasComponentCode::C1);
    if (!methane)
        return btuPerScf.code;
    // A methane figure of 1010 means Btu/SCF, 37.7 means MJ/m3 and 9000 means kcal/m3. The upper
    // bounds are inclusive: 2000 is still Btu/SCF.
    const float value = settings.columns.primaryHeatingValue[*methane];
    if (value > 8000)
        return kcalPerM3.code;
    return value > 1000 && value <= 2000 ? btuPerScf.code : MJPerM3.code;
}

/// By the size of propane's figure.
u8 guessLiquidYieldUnit(const GasFactorSettings& settings)
{
    // Stays at gallons if the table has no propane. If propane fills several slots the last one
    // decides, unlike `slotOf`, which takes the first.
    u8 code = gallonPerMcf.code;
    for (size_t slot = 0; slot < gasFactorSlotCount; ++slot)
        if (settings.codes[slot] == GasComponentCode::C3)
            code = settings.columns.liquidYield[slot] > 1000 ? litrePerM3.code : gallonPerMcf.code;
    return code;
}

void markUnitsChanged(GasFactorSettings& settings)
{
    settings.unitsChangedMark = settings.componentFileMark = 1;
}

} // namespace

void CGasFactors::SelectHeatingValueUnit()
{
    // Replaces all five codes at once, so a caller that wants a particular code must set it
    // afterwards. Pressure and temperature come from the stored codes, and the mass unit follows
    // the volume unit: Btu/SCF gives Btu/lbm, any other gives MJ/kg.
    const GasFactorUnitLabels& labels = settings_.labels;
    const u8 volume =
        codeOf(HeatingValueUnitNames, labels.heatingValueVolume).value_or(guessHeatingValueUnit(settings_));
    settings_.units = {
        .pressure = settings_.storedPressureUnit,
        .temperature = settings_.storedTemperatureUnit,
        .liquidYield = codeOf(LiquidYieldUnitNames, labels.liquidYield).value_or(guessLiquidYieldUnit(settings_)),
        .heatingValueVolume = volume,
        .heatingValueMass = volume == btuPerScf.code ? btuPerLbm.code : MJPerKg.code,
    };
    settings_.unitCodesValid = 1;
}

// Records which units the saturation settings are held in, as the starting point for the next
// conversion.
void CGasFactors::RememberOwnerUnits()
{
    saturationPressureUnit_ = owner_.OwnerUnit(Pressure);
    saturationTemperatureUnit_ = owner_.OwnerUnit(Temperature);
}

void CGasFactors::FollowOwnerUnits()
{
    // The billed results are in the former units, so the meter run gets none until a computation
    // succeeds again.
    billed_.reset();
    const auto follow = [this](float& value, const std::optional<Unit>& held, Row row) {
        const auto now = owner_.OwnerUnit(row);
        // Without both units there is nothing to convert between, and the figure stays as it is.
        if (!held || !now || (held->code == now->code && held->flags == now->flags))
            return false;
        value = owner_.ConvertOwnerUnits(value, *held, *now);
        return true;
    };
    // Two separate statements, because joining the calls with `||` would skip the temperature
    // whenever the pressure moved.
    const bool pressureMoved = follow(settings_.saturationPressure, saturationPressureUnit_, Pressure);
    const bool temperatureMoved = follow(settings_.saturationTemperature, saturationTemperatureUnit_, Temperature);
    // Must come after both conversions, which need the former units.
    RememberOwnerUnits();
    if (pressureMoved || temperatureMoved)
        SaveConfig();
}

void CGasFactors::PushUnitCodes()
{
    const GasFactorUnitCodes& units = settings_.units;
    owner_.SetOwnerUnitCode(TablePressure, units.pressure);
    owner_.SetOwnerUnitCode(TableTemperature, units.temperature);
    owner_.SetOwnerUnitCode(TableLiquidYield, units.liquidYield);
    owner_.SetOwnerUnitCode(TableHeatingValueVolume, units.heatingValueVolume);
    owner_.SetOwnerUnitCode(TableHeatingValueMass, units.heatingValueMass);
}

void CGasFactors::ApplyUnitCodes()
{
    // Code 0 is a real unit, for example MJ/m3, so codes that were never set must not reach the
    // owner.
    if (!settings_.unitCodesValid)
        return;
    PushUnitCodes();
    settings_.labels.heatingValueVolume = owner_.OwnerUnitLabel(TableHeatingValueVolume);
    settings_.labels.liquidYield = owner_.OwnerUnitLabel(TableLiquidYield);
    settings_.labels.heatingValueMass = owner_.OwnerUnitLabel(TableHeatingValueMass);
}

/// Derives the other codes again, and sets these two.
void CGasFactors::SetReferenceUnits(u8 pressureCode, u8 temperatureCode)
{
    // Stored codes go first because `SelectHeatingValueUnit` copies them into `units`.
    settings_.storedPressureUnit = pressureCode;
    settings_.storedTemperatureUnit = temperatureCode;
    SelectHeatingValueUnit();
    ApplyUnitCodes();
    markUnitsChanged(settings_);
}

void CGasFactors::SetPressureUnit(u8 code)
{
    if (code == settings_.units.pressure)
        return;
    // Goes through psia, since the switch of units changes what `TablePressure` means. The old
    // figure is read with the stored code before the switch and written through the row after it:
    // 101.325 kPa becomes 14.696 psia, then 1.01325 bar.
    const Unit stored{psia.unitClass, settings_.storedPressureUnit};
    const float reference = convert(owner_, settings_.referencePressure, stored, psia);
    SetReferenceUnits(code, settings_.units.temperature);
    settings_.referencePressure = convert(owner_, reference, psia, TablePressure);
}

void CGasFactors::SetTemperatureUnit(u8 code)
{
    if (code == settings_.units.temperature)
        return;
    // The same detour as for pressure, by way of degF: 15 degC is held as 59 degF while the unit
    // changes.
    const u8 storedCode = settings_.storedTemperatureUnit;
    const Unit stored = storedCode == degC.code ? degC : Unit{degF.unitClass, storedCode};
    const float reference = convert(owner_, settings_.referenceTemperature, stored, degF);
    SetReferenceUnits(settings_.units.pressure, code);
    settings_.referenceTemperature = convert(owner_, reference, degF, TableTemperature);
}

void CGasFactors::SetLiquidYieldUnit(u8 code)
{
    if (code == settings_.units.liquidYield)
        return;
    const u8 unitClass = owner_.OwnerUnit(TableLiquidYield).value_or(gallonPerMcf).unitClass;
    // Unlike the heating values, these factors are really converted, in every slot. The old code
    // is still needed as the source, so it is replaced only after the loop.
    for (float& factor : settings_.columns.liquidYield)
        factor = convert(owner_, factor, Unit{unitClass, settings_.units.liquidYield}, Unit{unitClass, code});
    settings_.units.liquidYield = code;
    ApplyUnitCodes();
    markUnitsChanged(settings_);
}

/// Says what unit the heating-value columns are in; their figures stay.
void CGasFactors::RelabelHeatingValues(u8 GasFactorUnitCodes::*unit, u8 code)
{
    if (code == settings_.units.*unit)
        return;
    // Derives first and sets the chosen code second; the other way round, the derivation would
    // overwrite it.
    SelectHeatingValueUnit();
    settings_.units.*unit = code;
    ApplyUnitCodes();
    markUnitsChanged(settings_);
}

void CGasFactors::SetHeatingValueUnit(u8 code)
{
    RelabelHeatingValues(&GasFactorUnitCodes::heatingValueVolume, code);
}

void CGasFactors::SetHeatingValueMassUnit(u8 code)
{
    RelabelHeatingValues(&GasFactorUnitCodes::heatingValueMass, code);
}

} // namespace qd
