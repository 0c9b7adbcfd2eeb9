/*
 * Computes the flow of one calculation period by the orifice method of 1985, as a product of
 * separate factors. EndCalcPeriod1985 brings the summed extension to hours, has CalculateFlow1985
 * refresh C', and multiplies the two into volume, mass and energy. Factors that depend on the
 * plate, the base conditions and the settings are kept in calc_ and renewed by StaticFactors1985
 * after a change, while the others follow the averages of the period, which must be in calc_
 * beforehand.
 */
#include "measurement/equations/Aga3Factors1985.h"
#include "measurement/orifice/Aga3App.h"

namespace qd {
namespace {

Orifice1985 orificeOf(const TubeCalcSettings& settings)
{
    return {settings.orificeDiameter, settings.pipeDiameter, settings.factors1985.has(Factor1985::PipeTaps)};
}

} // namespace

PeriodAmounts Caga3App::EndCalcPeriod1985()
{
    // Seconds in which the run was not served count as average ones.
    const double sum = sums_.calcPeriod.previous.extension;
    // With a sum of 600 over 60 seconds and 6 seconds missed, the average is 10 per second, so 60
    // is added and 660 / 3600 gives 0.183 extension hours.
    const double missed = perSecond(sum, data_.calcSeconds.previous) * data_.missed.lastPeriod;
    calc_.extensionHours = static_cast<float>((sum + missed) * hoursPerSecond);

    CalculateFlow1985();
    const double volume = double{calc_.cPrime} * calc_.extensionHours;
    return {.volume = volume,
            .mass = volumeState_.baseDensity * volume,
            .energy = calc_.heatingValue * volume * perThousand};
}

float Caga3App::BasicOrificeFactor1985() const
{
    return finiteOrZero(basicOrificeFactor1985(orificeOf(config_.calc)));
}

void Caga3App::StaticFactors1985()
{
    TubeCalcSettings& settings = config_.calc;
    const auto used = [&](StaticFactor bit, float factor) { return settings.staticFactors.has(bit) ? factor : 1; };
    // A calculated Fb overwrites the stored setting, so an entered value lasts only while
    // calculateFb is off.
    if (settings.calculateFb)
        settings.fb = BasicOrificeFactor1985();

    calc_.areaExpansion1985 = areaExpansion1985(settings.meterOptions.has(MeterOption::MonelPlate));
    calc_.expansionCoefficient1985 = expansionCoefficient1985(orificeOf(settings));
    calc_.reynoldsTerm1985 = reynoldsTerm1985(orificeOf(settings), calc_.viscosity);
    calc_.fpb = used(StaticFactor::UseFpb, pressureBaseFactor1985(settings.basePressure));
    calc_.ftb = used(StaticFactor::UseFtb, temperatureBaseFactor1985(settings.baseTemperature));
    // Fpb and Ftb were stored already switched, whereas Faux and Fb keep their value in the
    // settings and are switched only in this product.
    calc_.staticFactor =
        calc_.fpb * calc_.ftb * used(StaticFactor::UseFaux, settings.faux) * used(StaticFactor::UseFb, settings.fb);
}

void Caga3App::CalculateFlow1985()
{
    TubeCalcSettings& settings = config_.calc;
    // A factor that is switched off counts as 1, but its function is still called, since the
    // argument is evaluated first.
    const auto used = [&](Factor1985 bit, float factor) { return settings.factors1985.has(bit) ? factor : 1; };
    const EquationUnits& units = Units();
    settings.factors1985.set(Factor1985::Written);
    if (calc_.gasChanged())
        StaticFactors1985();
    CalculateGasProperties(units);
    calc_.status.set(CalcStatusBit::InvalidGeometry, !fitsInPipe(settings.orificeDiameter, settings.pipeDiameter));

    // Without a positive root of the relative density Fg stays 1, which avoids a division by zero.
    const bool useFg = settings.staticFactors.has(StaticFactor::UseFg) && calc_.rootRelativeDensity > 0;
    calc_.fg = useFg ? 1 / calc_.rootRelativeDensity : 1;
    calc_.ftf = used(Factor1985::UseFtf, flowingTemperatureFactor1985(calc_.temperature));
    calc_.fa = used(Factor1985::UseFa, thermalExpansionFactor1985(calc_.areaExpansion1985, calc_.temperature));
    calc_.fr = used(Factor1985::UseFr, reynoldsFactor1985(calc_.reynoldsTerm1985, calc_.relativeDensity, calc_.dp,
                                                          calc_.pressure, calc_.temperature));
    calc_.expansionFactor =
        used(Factor1985::UseY,
             expansionFactor1985(calc_.expansionCoefficient1985, calc_.dp, calc_.pressure, calc_.specificHeatRatio,
                                 settings.staticFactors.has(StaticFactor::UpstreamTap)));
    calc_.fw = used(Factor1985::UseFw, WaterVapourFactor(units));
    calc_.cPrime = calc_.staticFactor * calc_.fg * calc_.fa * calc_.fr * calc_.ftf * calc_.expansionFactor *
                   used(Factor1985::UseFpv, calc_.fpv) * calc_.fw;
}

} // namespace qd
