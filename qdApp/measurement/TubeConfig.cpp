/*
 * Builds the settings of a new run: the two helpers and defaultTubeConfig each start from a zeroed
 * struct and fill in the defaults. A setting added to TubeConfig therefore starts at zero unless
 * it gets a line here.
 */
#include "measurement/TubeConfig.h"

namespace qd {
namespace {

GasAnalysis defaultAnalysis()
{
    using namespace AnalysisItem;
    constexpr size_t unnamedItem = 28;

    GasAnalysis analysis{};
    // The other components stay at zero, so C1 alone makes up the 100.
    analysis[GasComponentCode::C1] = 100;
    analysis[HeatingValue] = 1000;
    analysis[RelativeDensity] = 0.6f;
    // The square root of the 0.6 above; the two must change together.
    analysis[RootRelativeDensity] = 0.7745967f;
    analysis[SpecificHeatRatio] = 1.3f;
    analysis[Viscosity] = 0.010268f;
    analysis[unnamedItem] = 0.04237f;
    analysis[Ft] = 1;
    analysis[Fp] = 1;
    analysis[WaterContentBias] = 7;
    return analysis;
}

TubeCalcSettings defaultCalcSettings()
{
    TubeCalcSettings calc{};
    calc.staticFactors = {StaticFactor::UseFpb, StaticFactor::UseFtb, StaticFactor::UseFg, StaticFactor::UseFb,
                          StaticFactor::UseFaux};
    calc.factors1985 = {Factor1985::UseFtf, Factor1985::UseY, Factor1985::UseFr, Factor1985::UseFpv};
    calc.calculateFb = 1;
    calc.barometricPressure = 14.73f;
    calc.baseTemperature = 60;
    calc.basePressure = 14.73f;
    calc.faux = 1;
    calc.airCompressibility = 0.99959f;
    calc.fixedCd = 0.6f;
    // In millionths per degree, so 9.25 stands for 0.00000925.
    calc.orificeExpansion = 9.25f;
    calc.pipeExpansion = 6.2f;
    return calc;
}

} // namespace

TubeConfig defaultTubeConfig()
{
    TubeConfig config{};
    config.identifier = "Quendaris";
    config.pressure = {.source = {}, .fixed = 14.73f, .lowLimit = 0, .highLimit = 2047.96875f};
    config.temperature = {.source = {}, .fixed = 60, .lowLimit = 0, .highLimit = 420};
    config.rateHighLimit = 1e6f;
    config.calcPeriod = 1;
    // One log record per hour: the 970 below reach back about 40 days, less than the 50 daily
    // records do.
    config.logPeriod = 3600;
    config.dailyCapacity = 50;
    config.logCapacity = 970;
    config.eventCapacity = 200;
    config.rolloverLimit = 1e6f;
    config.uncorrectedRolloverLimit = 1e9f;
    config.inputFailureDelay = 7;
    config.componentCount = gasComponentCount;
    config.analysis = defaultAnalysis();
    config.calc = defaultCalcSettings();
    config.countMissedSeconds = 1;
    config.condition2012 = 1;
    config.density.userBaseDensity = 0.0459172651f;
    return config;
}

} // namespace qd
