/*
 * Checks the AGA10 speed of sound calculation against a reference table, fixed figures for
 * methane, thermodynamic relations and inputs that make it fail. The calculation keeps its inputs
 * and results in a CAga10State between calls, and may reuse them. Most tests therefore put many
 * calls through one state, and some compare it with runAfresh, where nothing can be left over.
 */
#include "gasprops/ReferenceGases.h"
#include "gasprops/speedofsound/Aga10State.h"

#include <gtest/gtest.h>

namespace qd::test {
namespace {

constexpr double atmosphere = 101325;
const GasComposition methane = mixtureOf({{GasComponentCode::C1, 100}});

double run(CAga10State& state, double kelvin, double pascal, const GasComposition& gas = methane)
{
    // The base conditions are fixed at 15 deg C and one atmosphere; tests vary the flowing
    // conditions and the gas alone.
    return state.SpeedOfSound(288.15, atmosphere, kelvin, pascal, gas);
}

double runAfresh(double kelvin, double pascal, const GasComposition& gas = methane)
{
    CAga10State state;
    return run(state, kelvin, pascal, gas);
}

TEST(SpeedOfSound, MatchesTheReferenceCode)
{
    // One state serves all the rows, so anything wrongly carried from one row to the next would
    // show.
    CAga10State state;
    for (const CsvRow& row : readReferenceTable("gas/aga8_detail.csv")) {
        SCOPED_TRACE(row.text("gas") + " at " + row.text("pressure_psia"));
        // For example 60 deg F becomes 519.67 / 1.8 = 288.706 K.
        const double speed = run(state, (row.number("temperature_degF") + 459.67) / 1.8,
                                 row.number("pressure_psia") * 6894.757, compositionOf(row));
        EXPECT_EQ(state.status, Aga10Status::Normal);
        EXPECT_NEAR(speed / row.number("sound_m_s"), 1, 5e-7);
        EXPECT_NEAR(state.Zf / row.number("z"), 1, 1e-7);
    }
}

TEST(SpeedOfSound, FillsTheBlockForMethane)
{
    CAga10State state;
    EXPECT_NEAR(run(state, 300, atmosphere), 449.737256, 1e-6);
    EXPECT_NEAR(state.Zb, 0.998024313, 1e-9);
    EXPECT_NEAR(state.Zf, 0.998292454, 1e-9);
    EXPECT_NEAR(state.realRelativeDensity, 0.554785262, 1e-9);
    EXPECT_NEAR(state.thermo.k, 1.30535732, 1e-8);
    EXPECT_NEAR(state.thermo.isentropicExponent, 1.30312960, 1e-8);
    // Half the methane and nothing else: the fractions are not scaled up to 100, so the speed
    // differs from the 449.74 above.
    EXPECT_NEAR(run(state, 300, atmosphere, mixtureOf({{GasComponentCode::C1, 50}})), 538.988672, 1e-6);
}

TEST(SpeedOfSound, EnthalpyAndEntropyRiseWithTheHeatCapacity)
{
    CAga10State state;
    // Returns a copy of the results, since the next run overwrites those in the state.
    const auto at = [&](double kelvin) {
        run(state, kelvin, 8e6, referenceGas("all_21"));
        return state.thermo;
    };
    const auto colder = at(319.95), middle = at(320), warmer = at(320.05);
    // At constant pressure the enthalpy rises by Cp per kelvin and the entropy by Cp / T. The
    // outer points are 0.1 K apart and centred on 320 K.
    EXPECT_NEAR((warmer.enthalpy - colder.enthalpy) / 0.1 / middle.Cp, 1, 1e-5);
    EXPECT_NEAR((warmer.entropy - colder.entropy) / 0.1 * 320 / middle.Cp, 1, 1e-5);
}

TEST(SpeedOfSound, SeesEveryChangeOfCompositionAndASlowDrift)
{
    CAga10State state;
    const auto withCo2 = mixtureOf({{GasComponentCode::C1, 95}, {GasComponentCode::CO2, 5}});
    // Same temperature and pressure as the next run, so only the change of composition can make
    // the state solve again.
    run(state, 288.7, 6.9e6, mixtureOf({{GasComponentCode::C1, 90}, {GasComponentCode::N2, 10}}));
    EXPECT_EQ(run(state, 288.7, 6.9e6, withCo2), runAfresh(288.7, 6.9e6, withCo2));

    // Each step of 0.0005 K is smaller than the change that the next test shows being ignored, yet
    // they add up to 1 K. Comparing each call only with the one before would let the result drift
    // away.
    for (int step = 0; step <= 2000; ++step)
        run(state, 290 + step * 0.0005, 7e6 + step);
    EXPECT_NEAR(state.thermo.speedOfSound, runAfresh(291, 7e6 + 2000), 0.002);
}

TEST(SpeedOfSound, SolvesAgainOnlyForAChangeOrWhenForced)
{
    CAga10State state;
    run(state, 300, 5e6);
    const double density = state.flowingMolarDensity;
    // Shifts of 0.0009 K and 0.0009 Pa leave the earlier density in place, to the last bit.
    run(state, 300.0009, 5e6 + 0.0009);
    EXPECT_EQ(state.flowingMolarDensity, density);
    // Run then solves with the inputs last given. The gas is warmer by 3 parts in a million and
    // its pressure higher by far less, so the density must fall. The request is used up by one
    // run.
    state.force = true;
    state.Run();
    EXPECT_LT(state.flowingMolarDensity, density);
    EXPECT_FALSE(state.force);
}

TEST(SpeedOfSound, LeavesTheDensityThatAFailedSearchReached)
{
    CAga10State state;
    run(state, 350, 30e6, mixtureOf({{GasComponentCode::C3, 100}}));
    EXPECT_EQ(state.status, Aga10Status::PressureNotRising);
    EXPECT_NEAR(state.flowingMolarDensity, 1.6971644, 1e-7);
    EXPECT_NEAR(state.flowingMassDensity, 767.925, 1e-3);

    run(state, 300, 0);
    EXPECT_EQ(state.status, Aga10Status::PressureNotRising);
    EXPECT_EQ(state.Zf, 1);

    // An empty composition has no molar mass; the figures derived from it must come out as 0
    // beside the status.
    run(state, 300, 5e6, {});
    EXPECT_EQ(state.status, Aga10Status::NegativeCompressibility);
    EXPECT_TRUE(state.molarMass == 0 && state.Zb == 0 && state.Fpv == 0);
}

TEST(SpeedOfSound, HostileInputsGiveAStatusAndLeaveNoTrace)
{
    CAga10State state;
    // The bad run has finished before this is entered, so the status is still its own. The good
    // run that follows must equal a fresh one exactly, which proves that the failure left nothing
    // behind.
    const auto expectFailure = [&](double speed) {
        EXPECT_EQ(speed, 0);
        EXPECT_NE(state.status, Aga10Status::Normal);
        EXPECT_EQ(run(state, 300, 5e6), runAfresh(300, 5e6));
        EXPECT_EQ(state.status, Aga10Status::Normal);
    };
    for (const float bad : hostileValues) {
        SCOPED_TRACE(bad);
        expectFailure(run(state, bad, 5e6));
        expectFailure(run(state, 300, bad));
        expectFailure(run(state, 300, 5e6, mixtureOf({{GasComponentCode::C1, bad}})));
    }
}

} // namespace
} // namespace qd::test
