/*
 * Gives a differential-pressure run its defaults and ties its calculation to the units table.
 * `UpdateUnitFactors` turns the rows of that table into two sets of scales: `units_` takes inputs
 * into the units of the equations, and `resultUnits_` takes the results back into those of the
 * run. `units_.system`, set by the constructor, decides which unit codes the equations expect. The
 * expansion coefficients follow the edition of the method and the unit of their own row instead.
 */
#include "sumeters/differential/SuDpMeterRun.h"

#include "sumeters/SuMeterRunImpl.h"

namespace qd {

// The header declares this instantiation `extern`, so the other sources that include it link to
// the members generated here.
template class SuMeterRun<Caga3App>;

namespace {

/// The unit codes in which the constants of a unit system expect their quantities.
struct SystemUnits {
    u8 length;
    u8 expansion;
    u8 temperature;
    // The degree has the size of the one in `temperature` but is counted from absolute zero: 60 °F
    // is 519.67 °R.
    u8 absoluteTemperature;
    // Kept apart from `extensionPressure` because the metric equations use kPa for one and bar for
    // the other; in US units both are psi.
    u8 gasLawPressure;
    u8 extensionPressure;
    u8 dp;
    u8 density;
    u8 volume;
    u8 mass;
};

using namespace UnitCode;
// The values go by position and every field is a `u8`, so the order must follow the struct: two
// swapped codes would still compile.
constexpr SystemUnits usUnits{inch, perDegF, degF, degR, psi, psi, inH2O, lbmPerFt3, cubicFoot, lbm};
constexpr SystemUnits metricUnits{mm, perDegC, degC, kelvin, kPa, bar, mbar, kgPerM3, cubicMetre, kg};

} // namespace

SuDpMeterRun::SuDpMeterRun(const AppSetup& setup, AppType type, u16 version, std::string_view internalName,
                           UnitSystem system, u16 headVersion)
    : SuMeterRun(setup, type, version, internalName), units_{.system = system}, headVersion_(headVersion)
{
}

void SuDpMeterRun::PrepareMeterBlocks()
{
    SuMeterRun::PrepareMeterBlocks();
    su_.orificeReferenceTemperature = su_.pipeReferenceTemperature = defaultReferenceTemperature;
    su_.taps = TapType::Flange;
}

bool SuDpMeterRun::ExpansionIsPerDegC() const
{
    // Two codes count as per °F, `perDegF` and this one. Any other code in the expansion row
    // selects the per °C figures.
    constexpr u8 feetPerDegF = 2;
    const u8 code = GetUnitsRow(SuRow::expansion).unitCode;
    return code != perDegF && code != feetPerDegF;
}

void SuDpMeterRun::SetDefaultExpansionCoefficients()
{
    // The edition changes the orifice coefficient alone, and the unit changes both by 1.8: 9.61 ×
    // 1.8 = 17.298, 9.25 × 1.8 = 16.65 and 6.2 × 1.8 = 11.16.
    TubeCalcSettings& calc = config_.calc;
    const bool of2012 = is2012Method(calc.method);
    if (ExpansionIsPerDegC()) {
        calc.orificeExpansion = of2012 ? 17.298f : 16.65f;
        calc.pipeExpansion = 11.16f;
    } else {
        calc.orificeExpansion = of2012 ? 9.61f : 9.25f;
        calc.pipeExpansion = 6.2f;
    }
}

bool SuDpMeterRun::ChangeCalcMethod(CalcMethod from, CalcMethod to)
{
    // Register 1.1 cannot refuse the methods from 16 on, and under one that it does not know a run measures nothing.
    if (!Calculates(to))
        return false;
    ApplyMethodDefaults(from, to);
    config_.calc.method = to;
    return true; // the wedge takes a method as its own, which may be the one it has
}

void SuDpMeterRun::ApplyMethodDefaults(CalcMethod from, CalcMethod to)
{
    // Coefficients change only when the edition does. Leaving the 2012 methods always converts
    // them, but entering needs `allow2012Methods`; without it the method still changes in
    // `ChangeCalcMethod` and the coefficients stay as they were.
    if (is2012Method(from) != is2012Method(to) && (is2012Method(from) || config_.allow2012Methods))
        ConvertExpansionCoefficients(is2012Method(to), ExpansionIsPerDegC());
}

void SuDpMeterRun::UpdateUnitFactors()
{
    SuMeterRun::UpdateUnitFactors();
    const SystemUnits& system = units_.system == UnitSystem::Metric ? metricUnits : usUnits;
    const auto from = [this](u8 row, u8 code) { return scaleFromRow(*this, row, {code}); };
    const auto to = [this](u8 code, u16 timeBase, u8 row) {
        return scaleToRow(*this, {code, static_cast<u16>(UnitFlag::ones | timeBase)}, row);
    };
    const UnitScale dpToPressure = scaleBetweenRows(*this, SuRow::differentialPressure, SuRow::staticPressure);

    // The whole struct is replaced, so `system` has to be carried over by hand; left out, it would
    // fall back to its default and the next call could pick the other unit codes.
    units_ = {.system = units_.system,
              .length = from(SuRow::length, system.length),
              .expansion = from(SuRow::expansion, system.expansion),
              .temperature = from(SuRow::temperature, system.temperature),
              .orificeReferenceTemperature = from(ReferenceTemperatureRow(), system.temperature),
              .pipeReferenceTemperature = from(ReferenceTemperatureRow(true), system.temperature),
              .pressure = from(SuRow::staticPressure, system.gasLawPressure),
              .dp = from(SuRow::differentialPressure, system.dp),
              .viscosity = from(SuRow::viscosity, centipoise),
              .density = from(SuRow::density, system.density),
              .psia = from(SuRow::staticPressure, psi),
              .degF = from(SuRow::temperature, degF),
              .poundsPerCubicFoot = from(SuRow::density, lbmPerFt3),
              .poundsPerMmscf = from(SuRow::waterContent, lbmPerMmscf),
              .extensionPressure = from(SuRow::staticPressure, system.extensionPressure),
              .absoluteTemperature = from(SuRow::temperature, system.absoluteTemperature),
              .dpToPressure = dpToPressure,
              .tapCorrection = dpToPressure};
    // Equations give hourly rates and amounts in whole units. The rates keep a full `UnitScale`,
    // while the period amounts need only its multiplier.
    resultUnits_ = {.rate = to(system.volume, UnitFlag::perHour, SuRow::rate),
                    .massRate = to(system.mass, UnitFlag::perHour, SuRow::massRate),
                    .volume = to(system.volume, UnitFlag::none, SuRow::periodVolume).scale,
                    .mass = to(system.mass, UnitFlag::none, SuRow::periodMass).scale};
}

void SuDpMeterRun::ClearCalcData()
{
    SuMeterRun::ClearCalcData();
    accumulators_ = {};
    results_ = {};
}

bool SuDpMeterRun::ReadLegacyAccumulators(TubeFileReader& file)
{
    // Read into a local first, so a failed read leaves `accumulators_` untouched.
    LegacySuAccumulators legacy;
    if (!file.raw(legacy))
        return false;
    accumulators_ = WidenLegacyTotals(legacy);
    return true;
}

auto SuDpMeterRun::SettingsInUnits() -> std::vector<SettingInUnits>
{
    // The entries point into this object and hold only while it lives. The reference temperatures
    // go through the virtual `ReferenceTemperatureRow`, so a derived class can keep them in
    // another row. `lastGoodDp` is running data, not a setting, but it is held in the unit of the
    // differential pressure too.
    std::vector<SettingInUnits> settings = SettingsInUnitsWith(su_);
    settings.insert(settings.end(), {{ReferenceTemperatureRow(), &su_.orificeReferenceTemperature},
                                     {ReferenceTemperatureRow(true), &su_.pipeReferenceTemperature},
                                     {SuRow::differentialPressure, &settings_.fixedDp},
                                     {SuRow::differentialPressure, &settings_.dpLowLimit},
                                     {SuRow::differentialPressure, &settings_.dpHighLimit},
                                     {SuRow::differentialPressure, &settings_.dpZeroCutoff},
                                     {SuRow::differentialPressure, &settings_.backFlowDp},
                                     {SuRow::differentialPressure, &su_.dpErrorLimits.low},
                                     {SuRow::differentialPressure, &su_.dpErrorLimits.high},
                                     {SuRow::differentialPressure, &meter_.lastGoodDp}});
    return settings;
}

} // namespace qd
