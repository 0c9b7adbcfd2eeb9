/*
 * Switches a run between the orifice methods and handles events on its differential input.
 * ChangeCalcMethod leads the switch: it carries over the plate's material or expansion
 * coefficients, the tap position, the Fpv method and the density sources, and rescales the seconds
 * already summed. Each changed setting goes through ChangeSetting with its event code. The
 * remaining methods recalculate Fb on request and log checks and calibrations of the differential,
 * leaving other inputs to CtubeApp.
 */
#include "measurement/orifice/Aga3App.h"

namespace qd {
namespace {

/// A material's coefficient of expansion, in millionths per degree, with how closely an entered value must meet it.
struct StandardExpansion {
    float value;
    double tolerance = 0.01;

    // The bound is strict: an entered 7.955 counts as the Monel of 1992, 7.97 does not.
    bool matches(float entered) const { return std::abs(double{entered} - value) < tolerance; }
};

constexpr StandardExpansion monel1992{7.95f};
constexpr StandardExpansion monel2012{7.72f};
constexpr float stainless1992 = 9.25f;
constexpr float carbonSteel = 6.2f;

struct ExpansionChange {
    bool to2012;
    // The rows per degree Celsius hold the Fahrenheit figures times 1.8, as 7.95 * 1.8 = 14.31 and
    // 7.72 * 1.8 = 13.896.
    bool perDegC;
    StandardExpansion from;
    float to;
};

// The edition of 2012 tells two stainless steels apart, so the way there leaves the choice to the technician.
constexpr ExpansionChange expansionChanges[] = {
    {true, false, monel1992, monel2012.value}, {false, false, monel2012, monel1992.value},
    {false, false, {9.61f}, stainless1992},    {false, false, {8.89f}, stainless1992},
    {true, true, {14.31f}, 13.896f},           {false, true, {13.896f, 0.001}, 14.31f},
    {false, true, {17.298f, 0.001}, 16.65f},   {false, true, {16.002f, 0.001}, 16.65f},
};

template <class Bit>
Flags<Bit> with(Flags<Bit> flags, Bit bit, bool on)
{
    // The flags are a copy, so ChangeSetting still gets the old setting beside the new value.
    flags.set(bit, on);
    return flags;
}

} // namespace

bool Caga3App::ChangeCalcMethod(CalcMethod from, CalcMethod to)
{
    using enum CalcMethod;
    const auto isOffered = [](CalcMethod method) {
        return method == Aga3_1985 || method == Aga3_1992 || method == Aga3_2012;
    };
    // A refused change returns before a setting is touched.
    if (from == to || !isOffered(from) || !isOffered(to))
        return false;

    TubeCalcSettings& calc = config_.calc;
    ApplyMethodDefaults(from, to);
    calc.method = to;
    if (from == Aga3_1985) {
        // The tap position lives in a different flag word for each method. It is copied before
        // ConvertOpenSums runs, because that reads options1992 to decide whether the pressures
        // need a correction.
        const bool upstream = calc.staticFactors.has(StaticFactor::UpstreamTap);
        ChangeSetting(calc.options1992, with(calc.options1992, Option1992::UpstreamTap, upstream),
                      TubeEvent::Options1992);
        ConvertOpenSums(true);
        // The detail method survives the change; whatever else was chosen becomes the gross one.
        if (calc.fpvMethod != FpvMethod::Aga8Detail)
            ChangeSetting(calc.fpvMethod, FpvMethod::Aga8Gross, TubeEvent::FpvMethod);
    } else if (to == Aga3_1985) {
        // options1992 keeps its tap bit on the way back, so ConvertOpenSums still knows whether
        // the sums contain the correction it has to take away.
        const bool upstream = calc.options1992.has(Option1992::UpstreamTap);
        ChangeSetting(calc.staticFactors, with(calc.staticFactors, StaticFactor::UpstreamTap, upstream),
                      TubeEvent::StaticFactors);
        ConvertOpenSums(false);
        ChangeSetting(calc.fpvMethod, FpvMethod::Nx19Auto, TubeEvent::FpvMethod);
        TubeDensitySettings& density = config_.density;
        // Fpv now comes from NX-19, so a density that was taken from the detail method falls back
        // to the relative density.
        if (density.baseSource == DensitySource::Aga8Detail)
            ChangeSetting(density.baseSource, DensitySource::RelativeDensity, TubeEvent::BaseDensitySource);
        if (density.flowingSource == DensitySource::Aga8Detail)
            ChangeSetting(density.flowingSource, DensitySource::RelativeDensity, TubeEvent::FlowingDensitySource);
    }
    return true;
}

/// The method of 1985 knows the plate by its material, the later ones by its coefficient of expansion.
void Caga3App::ApplyMethodDefaults(CalcMethod from, CalcMethod to)
{
    TubeCalcSettings& calc = config_.calc;
    // Without allow2012Methods the coefficients stay as they are.
    if (is2012Method(to) && !config_.allow2012Methods)
        return;

    if (from == CalcMethod::Aga3_1985) {
        const float monel = is2012Method(to) ? monel2012.value : monel1992.value;
        ChangeSetting(calc.orificeExpansion, calc.meterOptions.has(MeterOption::MonelPlate) ? monel : stainless1992,
                      TubeEvent::OrificeExpansion);
        ChangeSetting(calc.pipeExpansion, carbonSteel, TubeEvent::PipeExpansion);
    } else if (to == CalcMethod::Aga3_1985) {
        // The coefficient is compared with the Monel figure of the edition being left, 7.72 for
        // 2012 or 7.95 for 1992. A value that does not meet it clears the plate's Monel flag.
        const bool monel = (is2012Method(from) ? monel2012 : monel1992).matches(calc.orificeExpansion);
        ChangeSetting(calc.meterOptions, with(calc.meterOptions, MeterOption::MonelPlate, monel),
                      TubeEvent::MeterOptions);
    } else {
        ConvertExpansionCoefficients(is2012Method(to), false);
    }
}

void Caga3App::ConvertExpansionCoefficients(bool to2012, bool perDegC)
{
    const auto convert = [&](float& coefficient, TubeEvent event) {
        // The first matching row ends the search. A coefficient that meets none, such as 9.25 on
        // the way to 2012, is left alone and logs no event.
        for (const ExpansionChange& change : expansionChanges)
            if (change.to2012 == to2012 && change.perDegC == perDegC && change.from.matches(coefficient))
                return ChangeSetting(coefficient, change.to, event);
    };
    convert(config_.calc.orificeExpansion, TubeEvent::OrificeExpansion);
    convert(config_.calc.pipeExpansion, TubeEvent::PipeExpansion);
}

/// Since 1992 the extension holds the temperature, and the pressure is that upstream. The seconds already summed are
/// brought to the form of the method that will calculate them.
void Caga3App::ConvertOpenSums(bool to1992)
{
    const EquationUnits& units = Units();
    const bool liveTemperature = config_.calc.meterOptions.has(MeterOption::UseLiveTemperature);
    const bool downstream = !config_.calc.options1992.has(Option1992::UpstreamTap);

    for (const TotalsGroup group : {TotalsGroup::CalcPeriod, TotalsGroup::Minute}) {
        const PeriodTotals& totals = group == TotalsGroup::CalcPeriod ? data_.calcPeriod.current : data_.minute.current;
        PeriodSums& sums = SumsOf(group).current;
        // Without flowing seconds there is no average temperature to convert with.
        if (totals.flowSeconds == 0)
            continue;
        const float temperature = units.absoluteTemperature(
            liveTemperature ? static_cast<float>(perSecond(sums.temperature.flowing, totals.flowSeconds))
                            : config_.temperature.fixed);
        // The summed differential gives the summed correction in one step, which can then be added
        // to a sum of pressures or taken from it.
        const float tapDifference = downstream ? units.tapCorrection(static_cast<float>(totals.meterSum)) : 0;
        const double pressures = sums.pressure.flowing + (to1992 ? tapDifference : -tapDifference);
        // Has to be worked out before the pressure sum is overwritten. One average ratio serves
        // for all the seconds: a sum that rises from 400 to 441 scales the roots by 1.05.
        const double rootGain = std::sqrt(pressures / sums.pressure.flowing);

        sums.pressure.flowing = pressures;
        sums.pressure.rootFlowing = finiteOrZero(sums.pressure.rootFlowing * rootGain);
        // The extension changes from root(dp * p) to root(dp * p / T), or back. With a gain of
        // 1.05 and a temperature of 529, a sum of 46 becomes 46 * 1.05 / 23 = 2.1. A result that
        // is not finite is replaced by 0.
        sums.extension = finiteOrZero(sums.extension * rootGain * std::sqrt(to1992 ? 1 / temperature : temperature));
    }
}

void Caga3App::RecalculateCoefficients()
{
    // The exchange stands first, so the request is cleared even when Fb is an entered value and
    // nothing is recalculated.
    if (std::exchange(data_.requests.recalculateFb, 0) && config_.calc.calculateFb)
        ChangeSetting(config_.calc.fb, BasicOrificeFactor1985(), TubeEvent::Fb);
}

void Caga3App::ShareInputSetting(TubeEvent code, const CalibrationCheck& check)
{
    if (code == TubeEvent::DpCheck)
        LogCheckOnRunsSharing(TubeInput::Primary, code, check);
    else
        CtubeApp::ShareInputSetting(code, check);
}

void Caga3App::LogDpCheckWithSp()
{
    LogRegisterChange(TubeEvent::DpCheckUnderPressure, meter_.dp, data_.pressure.asRead);
}

bool Caga3App::LogInputChange(const InputCalibrationChange& change)
{
    // Only a change to the source of the differential is logged here as one of the primary input.
    if (change.input != settings_.dpSource)
        return CtubeApp::LogInputChange(change);
    LogCalibration(TubeInput::Primary, change);
    return true;
}

} // namespace qd
