/*
 * Tests computeNist14Properties from outside: which input it refuses, what it writes, and whether
 * the numbers agree with each other, with thermodynamics and with handbook values. Tests of status
 * or of untouched fields call it directly; the others go through propertiesOf, which expects
 * success and starts from zeroed results. meetsThePressure and isPhysical judge one phase, chosen
 * by a member pointer, and pass when that phase is absent. Sweep applies them to thousands of
 * random mixtures.
 */
#include "Analyses.h"

#include <algorithm>
#include <random>

namespace qd::test {
namespace {

using enum Nist14Status;

constexpr Analysis leanGas = analysisOf({{C1, 90}, {C2, 6}, {C3, 4}});
// An ordinary number and not NaN, since NaN differs from itself and marked results would then
// never compare equal.
constexpr double unwritten = -7;

Nist14Results markedResults()
{
    ResultValues values;
    values.fill(unwritten);
    return std::bit_cast<Nist14Results>(values);
}

TEST(Engine, RefusesWithoutTouchingTheResults)
{
    constexpr Analysis methane = analysisOf({{C1, 100}});
    // Amounts need not add up to 100; the engine scales them. In the case with 1.4 C1 and 0.14
    // iC5, the heavy component is 0.14 / 1.54 = 9.1 % of the feed. The first case has nothing
    // usable: five slots the engine does not take and a negative amount.
    const struct {
        Analysis analysis;
        double kelvin, bar;
        Nist14Status status;
    } cases[] = {
        {analysisOf({{H2O, 20}, {He, 20}, {H2, 20}, {C8, 20}, {Spare, 20}, {C1, -5}}), 300, 10, NoComponents},
        {leanGas, 54, 10, OutOfRange},
        {leanGas, 1000, 10, OutOfRange},
        {leanGas, 300, 3000.0001, OutOfRange},
        {methane, NAN, 10, OutOfRange},
        {methane, 300, NAN, OutOfRange},
        {methane, 90.68, 10, OutOfRange},
        {analysisOf({{C1, 70}, {CO2, 30}}), 150, 50, OutOfRange}, // 21 % stays dissolved
        // The feed keeps its heavy trace dissolved, but the liquid that condenses from it is mostly that component,
        // far below its triple point.
        {analysisOf({{N2, 90}, {C6, 0.19}}), 98, 0.063, OutOfRange},
        {analysisOf({{N2, 36}, {nC5, 2}}), 95, 0.11, OutOfRange},
        {analysisOf({{C1, 1.4}, {iC5, 0.14}}), 88, 0.011, OutOfRange},
        {analysisOf({{nC4, 0.026}, {CO, 0.27}}), 72, 12.6, OutOfRange},
        {analysisOf({{C1, INFINITY}, {C2, 1}}), 300, 10, NoPhaseState},
    };
    for (const auto& refused : cases) {
        // Marked anew for each case, so that a write by an earlier call cannot hide or fake one by
        // this call.
        Nist14Results results = markedResults();
        EXPECT_EQ(computeNist14Properties(refused.kelvin, refused.bar, refused.analysis, results), refused.status);
        EXPECT_FALSE(hasResults(refused.status));
        EXPECT_EQ(valuesOf(results), valuesOf(markedResults()));
    }
    // The counterparts just inside the limits. 1000 K is refused and 999.9999 K accepted, while
    // 3000 bar itself is still allowed; 15 % CO2 stays below the 21 % that dissolve.
    propertiesOf(methane, 999.9999, 3000);
    propertiesOf(analysisOf({{C1, 85}, {CO2, 15}}), 150, 50);
}

TEST(Engine, DropsWhatItCannotUseAndNormalises)
{
    // Only C1, C2 and C3 count, 50 in all: 45 / 50 = 0.9, as in leanGas. Had helium's 5 entered
    // the sum, it would be 45 / 55 = 0.818. The results must be equal to the last bit, so dropping
    // has to come before normalising.
    const Analysis padded = analysisOf({{C1, 45}, {C2, 3}, {C3, 2}, {He, 5}, {N2, -1}, {CO2, NAN}, {Spare, 9}});
    EXPECT_EQ(valuesOf(propertiesOf(padded, 300, 50)), valuesOf(propertiesOf(leanGas, 300, 50)));
}

TEST(Engine, WritesOnlyWhatIsPresent)
{
    // This state is all vapour. The absent liquid's phase fraction and the absent N2 keep the
    // mark, while a present component gets 0 as its liquid share. A caller that reuses a results
    // object therefore finds old values in such fields.
    Nist14Results results = markedResults();
    ASSERT_EQ(computeNist14Properties(300, 50, leanGas, results), Ok);
    EXPECT_EQ(results.components[N2].overall, unwritten);
    EXPECT_EQ(results.components[C2].liquid, 0);
    EXPECT_DOUBLE_EQ(results.components[C2].vapour, 0.06);
    EXPECT_EQ(results.phaseFraction.total, 1);
    EXPECT_EQ(results.phaseFraction.liquid, unwritten);
    EXPECT_EQ(results.enthalpy.total, results.enthalpy.vapour);
    // Written for the phases only: the total stays unwritten even with a single phase.
    EXPECT_EQ(results.speedOfSound.total, unwritten);
}

TEST(Engine, TwoPhasesAddUpToTheFeed)
{
    const Nist14Results results = propertiesOf(analysisOf({{C1, 70}, {C3, 20}, {C6, 10}}), 280, 40);
    // Binds by the order in which Property declares its members, total, liquid, vapour. Another
    // order there would swap the phases here without an error.
    const auto [all, liquid, vapour] = results.phaseFraction;
    for (const Slot slot : {C1, C3, C6}) {
        const Nist14Results::Component& component = results.components[slot];
        EXPECT_NEAR(liquid * component.liquid + vapour * component.vapour, component.overall, 1e-6);
        // With two phases the field holds the ratio of vapour to liquid share. With one phase it
        // is the fugacity coefficient, as the consistency test below uses it.
        EXPECT_EQ(component.ratioOrFugacityCoefficient, component.vapour / component.liquid);
    }
    // Volumes add up, not densities: each term is an amount divided by its density.
    EXPECT_DOUBLE_EQ(all / results.density.total, liquid / results.density.liquid + vapour / results.density.vapour);
    EXPECT_DOUBLE_EQ(results.entropy.total, liquid * results.entropy.liquid + vapour * results.entropy.vapour);
}

TEST(Engine, PropertiesAreThermodynamicallyConsistent)
{
    constexpr double t = 300;
    constexpr double p = 60;
    const auto at = [](double kelvin, double bar) { return propertiesOf(leanGas, kelvin, bar); };
    const Nist14Results here = at(t, p);
    // Neighbours one step to either side, for central differences; the division by 2 below is the
    // width of that interval in K or bar.
    const Nist14Results warmer = at(t + 1, p), cooler = at(t - 1, p), higher = at(t, p + 1), lower = at(t, p - 1);

    // Cp is without the second derivatives of the shape factors.
    const double dHdT = 1000 * (warmer.enthalpy.total - cooler.enthalpy.total) / 2;
    // Enthalpies are in kJ/mol and heat capacities in J/(mol K), hence the 1000. The checks below
    // use dH = T dS at constant pressure and dH/dp = -(Joule-Thomson coefficient) * Cp.
    const double dHdP = 1000 * (higher.enthalpy.total - lower.enthalpy.total) / 2;
    EXPECT_TRUE(withinPercent(here.heatCapacity.total, dHdT, 1.5));
    EXPECT_TRUE(withinPercent(t * (warmer.entropy.total - cooler.entropy.total) / 2, dHdT, 0.1));
    EXPECT_TRUE(withinPercent(-here.jouleThomson.vapour * here.heatCapacity.total, dHdP, 0.5));

    // ln phi_i = d(n ln phi) / dn_i, here for a little more propane
    const auto extensiveLogPhi = [&](double propane) {
        // The percentages serve as amounts n_i and are deliberately not rescaled, since the
        // derivative is that of an extensive sum. From 3.5 to 4.5 the total grows from 99.5 to
        // 100.5.
        const Analysis analysis = analysisOf({{C1, 90}, {C2, 6}, {C3, propane}});
        const Nist14Results results = propertiesOf(analysis, t, p);
        double sum = 0;
        for (const Slot slot : {C1, C2, C3})
            sum += analysis[slot] * std::log(results.components[slot].ratioOrFugacityCoefficient);
        return sum;
    };
    // The two amounts lie one unit apart around 4, so their difference already is the derivative
    // at leanGas.
    EXPECT_NEAR(std::log(here.components[C3].ratioOrFugacityCoefficient), extensiveLogPhi(4.5) - extensiveLogPhi(3.5),
                2e-3);
}

TEST(Engine, ConductivityAndEnthalpyMatchHandbookValues)
{
    const Nist14Results methane = propertiesOf(analysisOf({{C1, 100}}), 298.15, 1);
    EXPECT_TRUE(withinPercent(methane.thermalConductivity.vapour, 34.1, 3));
    EXPECT_NEAR(methane.enthalpy.total, -74.87, 0.1) << "enthalpy of formation";

    // With a trace of a second fluid, the mixture's route has to arrive at the pure fluid's values.
    const Nist14Results pure = propertiesOf(analysisOf({{nC4, 100}}), 300, 10);
    // The trace is a mole fraction of about 1e-6, too little to change the fluid itself, so a
    // larger deviation would come from the mixture rules.
    const Nist14Results traced = propertiesOf(analysisOf({{nC4, 100}, {C2, 1e-4}}), 300, 10);
    EXPECT_TRUE(withinPercent(pure.thermalConductivity.liquid, 104.4, 3));
    EXPECT_TRUE(withinPercent(traced.thermalConductivity.liquid, pure.thermalConductivity.liquid, 0.05));
    EXPECT_TRUE(withinPercent(traced.viscosity.liquid, pure.viscosity.liquid, 0.05));
}

/// Whether the phase, where present, has a density and compressibility factor that give back the pressure. The gas
/// constants of the fluids differ by less than the tolerance.
testing::AssertionResult meetsThePressure(const Nist14Results& results, double Nist14Results::Property::*phase,
                                          double kelvin, double bar)
{
    constexpr double vacuum = 1e-6;
    if (!(results.phaseFraction.*phase > 0))
        return testing::AssertionSuccess();
    // p = Z * rho * R * T with R in bar l/(mol K). With Z = 1, 0.04 mol/l and 300 K this gives
    // 0.998 bar.
    const double pressure = results.compressibility.*phase * results.density.*phase * 0.0831434 * kelvin;
    // Without a positive pressure the engine computes at 1e-6 bar, so that is what density has to
    // give back.
    return withinPercent(pressure, bar > 0 ? bar : vacuum, 0.01);
}

TEST(Engine, DensityMeetsThePressureWhenBisectionClosesBesideTheRoot)
{
    const Nist14Results results = propertiesOf(analysisOf({{C1, 10}, {C6, 10}, {H2S, 80}}), 242, 4.8);
    // The check passes when there is no vapour, so a changed state must still have one to test
    // anything.
    EXPECT_TRUE(meetsThePressure(results, &Nist14Results::Property::vapour, 242, 4.8));
}

TEST(Engine, LiquidsKeepTheirSpeedOfSoundAtLowPressure)
{
    const struct {
        Analysis analysis;
        double kelvin, bar;
    } cases[] = {
        {analysisOf({{nC5, 10}, {C6, 90}}), 266, 1},
        {analysisOf({{nC4, 90}, {nC5, 10}}), 272, 1},
        {analysisOf({{nC4, 80}, {C6, 20}}), 188, 0.01},
    };
    for (const auto& [analysis, kelvin, bar] : cases) {
        const auto speedAt = [&](double pressure) {
            return propertiesOf(analysis, kelvin, pressure).speedOfSound.liquid;
        };
        // A liquid's speed of sound hardly changes over a few bar, so the value at 3 bar is the
        // measure. Without a liquid the speed stays 0 and the comparison fails.
        EXPECT_TRUE(withinPercent(speedAt(bar), speedAt(3), 0.5)) << kelvin;
    }
}

/// Whether the phase, where present, has what every fluid has: density, heat capacities with Cp >= Cv, a speed of
/// sound and transport properties, all positive.
testing::AssertionResult isPhysical(const Nist14Results& results, double Nist14Results::Property::*phase)
{
    if (!(results.phaseFraction.*phase > 0))
        return testing::AssertionSuccess();
    const auto positive = [&](const Nist14Results::Property& property) { return property.*phase > 0; };
    // Every condition is false for NaN, so an undefined property fails like a negative one.
    if (positive(results.density) && positive(results.heatCapacity) && results.heatCapacityRatio.*phase >= 1 &&
        positive(results.speedOfSound) && positive(results.viscosity) && positive(results.thermalConductivity))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "density " << results.density.*phase << ", Cp " << results.heatCapacity.*phase
                                       << ", Cp/Cv " << results.heatCapacityRatio.*phase << ", speed of sound "
                                       << results.speedOfSound.*phase;
}

TEST(Engine, ColdLiquidsThatStayLiquidArePhysical)
{
    // A mixture may stay liquid where its parts would freeze: at 75 K pure methane, ethane and
    // propane are all below their triple points. Such states have to be computed, not refused.
    const struct {
        Analysis analysis;
        double kelvin, bar;
    } cases[] = {
        {analysisOf({{N2, 30}, {C1, 70}}), 80, 5},
        {analysisOf({{C1, 60}, {C2, 30}, {C3, 10}}), 75, 1},
        {analysisOf({{N2, 78}, {O2, 21}, {Ar, 1}}), 75, 10},
        {analysisOf({{C2, 50}, {C3, 50}}), 90, 10},
        {leanGas, 110, 20},
    };
    for (const auto& [analysis, kelvin, bar] : cases) {
        const Nist14Results results = propertiesOf(analysis, kelvin, bar);
        // Comes first because isPhysical would also pass if there were no liquid.
        EXPECT_EQ(results.phaseFraction.liquid, 1) << kelvin;
        EXPECT_TRUE(isPhysical(results, &Nist14Results::Property::liquid)) << kelvin;
    }
}

class Sweep : public testing::Test {
protected:
    /// From the engine's raw output, which unlike the standard distributions is the same in every library.
    double uniform(double low, double high) { return low + (high - low) * std::ldexp(random_(), -32); }
    // Gives each decade the same share, so small traces and low pressures are as frequent as large
    // values. Both limits must be positive.
    double logUniform(double low, double high) { return std::exp(uniform(std::log(low), std::log(high))); }

    double sometimesAbsurd(double value)
    {
        constexpr double absurd[] = {0, -1, NAN, INFINITY, -INFINITY, 1e-300, 1e300};
        // One value in 25 is replaced, and only then is a second number drawn. An added or removed
        // draw shifts all later cases of the test.
        return random_() % 25 == 0 ? absurd[random_() % std::size(absurd)] : value;
    }

    Analysis mixture()
    {
        Analysis analysis{};
        // Draws 1 to 12 times, but a slot may come up again and keeps its last amount. A mixture
        // can thus have fewer components, or only ones the engine drops.
        for (auto count = 1 + random_() % 12; count > 0; --count)
            analysis[random_() % analysis.size()] = logUniform(0.01, 100);
        return analysis;
    }

    // The fixed seed makes a failing call number repeatable. Each test has its own fixture object
    // and so begins the sequence anew.
    std::mt19937 random_{14};
};

TEST_F(Sweep, EveryCallEndsAndSuccessIsFinite)
{
    constexpr int calls = 5000;
    int successes = 0;
    for (int call = 0; call < calls; ++call) {
        Analysis analysis = mixture();
        analysis[C1] = sometimesAbsurd(analysis[C1]);
        // The ranges reach beyond the accepted limits on purpose, here and for the pressure, so
        // that refusals occur too. Odd calls go down to 1e-7 bar, even ones only to 1 bar.
        const double kelvin = sometimesAbsurd(logUniform(50, 1050));
        const double bar = sometimesAbsurd(logUniform(call % 2 ? 1e-7 : 1, 3200));
        Nist14Results results{};
        if (computeNist14Properties(kelvin, bar, analysis, results) != Ok)
            continue;
        ++successes;
        // Fields the engine leaves alone are still 0 from the initialisation and count as finite.
        EXPECT_TRUE(std::ranges::all_of(valuesOf(results), [](double value) { return std::isfinite(value); })) << call;
        EXPECT_GT(results.density.total, 0) << call;
        EXPECT_TRUE(isPhysical(results, &Nist14Results::Property::liquid)) << call;
        EXPECT_TRUE(isPhysical(results, &Nist14Results::Property::vapour)) << call;
        EXPECT_TRUE(meetsThePressure(results, &Nist14Results::Property::liquid, kelvin, bar)) << call;
        EXPECT_TRUE(meetsThePressure(results, &Nist14Results::Property::vapour, kelvin, bar)) << call;
    }
    // Refused calls skip the checks above, so an engine that refused nearly everything would pass
    // without this count.
    EXPECT_GT(successes, calls / 2);
}

TEST_F(Sweep, WithoutPressureEveryMixtureIsAnIdealGas)
{
    // Zero pressure is computed as 1e-6 bar, so the two results are identical and not just close.
    EXPECT_EQ(valuesOf(propertiesOf(leanGas, 270, 0)), valuesOf(propertiesOf(leanGas, 270, 1e-6)));
    for (int call = 0; call < 500; ++call) {
        Analysis analysis = mixture();
        // Guarantees a usable component, since the random slots may hold none and propertiesOf
        // expects success.
        analysis[C1] += 1;
        // Alternates between 0 and -1 bar: a negative pressure counts as none.
        const Nist14Results results = propertiesOf(analysis, uniform(220, 450), -(call % 2));
        EXPECT_EQ(results.phaseFraction.vapour, 1) << call;
        EXPECT_NEAR(results.compressibility.total, 1, 1e-5) << call;
    }
}

} // namespace
} // namespace qd::test
