/*
 * Checks nozzleFlow, which finds the discharge coefficient, expansion factor and mass flow of a
 * nozzle or an ISO 5167 orifice plate. The helper meter builds the common metric inputs from inch
 * sizes but leaves the flow term unset; each test supplies it before the call, from gas or water
 * properties or as a plain number. Unusable inputs give substitute values instead of NaN, so the
 * tests look at the status as well as at the figures.
 */
#include "measurement/equations/Nozzle.h"
#include "gasprops/steam/WaterProperties.h"

#include <cmath>
#include <gtest/gtest.h>

namespace qd {
namespace {

constexpr float lbmPerKg = 2.2046226f;
constexpr float kgPerM3PerLbmPerFt3 = 16.01846f;

float degC(float degF)
{
    return (degF - 32) / 1.8f;
}

/// A meter of the given inch sizes with the usual steel coefficients, its diameters measured at 68 deg F, flowing
/// at `degF` from the upstream tap.
NozzleFlowInputs meter(float boreInches, float pipeInches, float degF, float psia, float inchesOfWater)
{
    constexpr float perDegC = 1.8f; // in/in-F to mm/mm-C
    NozzleFlowInputs in;
    // The coefficients are in millionths: 9.25 per deg F becomes 16.65 per deg C. The sizes are
    // true at 68 deg F and are corrected from there to the flowing temperature.
    in.boreMm = {boreInches * 25.4f, 9.25f * perDegC, degC(68)};
    in.pipeMm = {pipeInches * 25.4f, 6.2f * perDegC, degC(68)};
    in.flowingDegC = degC(degF);
    // Both pressures have to be in one unit, as the expansion factors rest on their ratio: 100
    // inH2O is 0.24884 bar and 500 psia is 34.474 bar.
    in.dropBar = {inchesOfWater * 0.0024884f, psia * 0.06894757f};
    in.isentropicExponent = 1.3f;
    in.viscosityCp = 0.0103f;
    return in;
}

void expectRelative(double value, double expected, double tolerance, const char* what)
{
    EXPECT_NEAR(value / expected, 1, tolerance) << what << ": " << value << " for " << expected;
}

TEST(NozzleFlow, MeasuresGasThroughANozzleAndThroughAnOrificePlate)
{
    NozzleFlowInputs gas = meter(2.0f, 4.026f, 60, 500, 100);
    gas.flowTerm = gasNozzleFlowTerm(gas.dropBar.upstreamAbsolute, gas.dropBar.differential * 1000,
                                     gas.flowingDegC + 273.15f, 0.6f, 0.99959f, 1);

    // The flow goes as Cd x Y, the rest being shared: 0.990239 for the nozzle over 0.601454 for
    // the plate is 1.6464, which is also the ratio of the two mass flows and of the two Reynolds
    // numbers.
    const struct {
        NozzleMethod method;
        double cd, y, lbmPerHour, reynolds;
    } cases[] = {{NozzleMethod::Nozzle, 0.9947448, 0.9954706, 18320.16, 2790484},
                 {NozzleMethod::Iso5167Orifice, 0.6026929, 0.9979437, 11127.34, 1694890}};
    for (const auto& c : cases) {
        gas.method = c.method;
        const NozzleFlow flow = nozzleFlow(gas);
        expectRelative(flow.cd.value, c.cd, 1e-5, "Cd");
        expectRelative(flow.expansion, c.y, 1e-5, "Y");
        expectRelative(flow.massKgPerHour * lbmPerKg, c.lbmPerHour, 2e-5, "lbm/h");
        expectRelative(flow.cd.reynoldsNumber, c.reynolds, 2e-5, "Re");
        EXPECT_FALSE(flow.status.any());
    }
}

TEST(NozzleFlow, MeasuresWaterAndSteamWithTheirTableDensityAndCalculatedViscosity)
{
    const struct {
        float degF, psia, kgPerM3, cd, lbmPerHour, reynolds;
    } cases[] = {{150, 500, 981.5935f, 0.9892723f, 64532.96f, 308045.8f},
                 {500, 200, 5.881111f, 0.9914002f, 5038.951f, 561045.1f}};
    for (const auto& c : cases) {
        NozzleFlowInputs water = meter(1.5f, 3.068f, c.degF, c.psia, 100);
        water.waterOrSteam = true;
        // The density has to come first: both the viscosity and the flow term are calculated from
        // it.
        const float density = steam::lookupWaterDensity(c.degF, c.psia).lbmPerFt3 * kgPerM3PerLbmPerFt3;
        expectRelative(density, c.kgPerM3, 1e-4, "density");
        const auto viscosity =
            steam::waterViscosity(water.flowingDegC + 273.15f, water.dropBar.upstreamAbsolute, density);
        ASSERT_TRUE(viscosity.inRange);
        water.viscosityCp = viscosity.centipoise;
        water.flowTerm = waterNozzleFlowTerm(water.dropBar.differential * 1000, density);

        const NozzleFlow flow = nozzleFlow(water);
        EXPECT_EQ(flow.expansion, 1);
        expectRelative(flow.cd.value, c.cd, 1e-4, "Cd");
        expectRelative(flow.massKgPerHour * lbmPerKg, c.lbmPerHour, 1e-4, "lbm/h");
        expectRelative(flow.cd.reynoldsNumber, c.reynolds, 1e-4, "Re");
        // Only for the liquid case: 64532.96 / 2.2046226 / 981.5935 x 35.314667 = 1053.1.
        if (c.degF == 150) // at flowing conditions, in ft3/h
            expectRelative(flow.massKgPerHour / density * 35.314667f, 1053.103, 1e-4, "CF/h");
    }
}

TEST(NozzleFlow, ExpansionFactorsKeepToTheirRangeAndSayWhyNot)
{
    constexpr auto bad = CalcStatus(CalcStatusBit::InvalidExpansionInputs);
    // The two methods answer differently. Without an upstream pressure the nozzle gives 1 with a
    // clear status while the plate reports bad inputs; with expansion switched off it is the other
    // way round. A drop greater than the upstream pressure is bad for both.
    const struct {
        NozzleMethod method;
        bool use;
        PressureDrop drop;
        float y;
        CalcStatus status;
    } cases[] = {
        {NozzleMethod::Nozzle, true, {1e-7f, 30}, 0.9996f, {}}, // tau rounds to 1
        {NozzleMethod::Nozzle, true, {0.01f, 30}, 0.9996f, {}}, // held at its cap
        {NozzleMethod::Nozzle, true, {31, 30}, 1, bad},
        {NozzleMethod::Nozzle, true, {0.2f, 0}, 1, {}},
        {NozzleMethod::Nozzle, false, {0.2f, 30}, 1, bad},
        {NozzleMethod::Iso5167Orifice, false, {0.2f, 30}, 1, {}},
        {NozzleMethod::Iso5167Orifice, true, {0.2f, 0}, 1, bad},
        {NozzleMethod::Iso5167Orifice, true, {31, 30}, 1, bad},
    };
    for (const auto& c : cases) {
        NozzleFlowInputs in = meter(2.0f, 4.026f, 68, 500, 100);
        in.method = c.method;
        in.useExpansion = c.use;
        in.dropBar = c.drop;
        in.flowTerm = 10;
        const NozzleFlow flow = nozzleFlow(in);
        EXPECT_FLOAT_EQ(flow.expansion, c.y) << c.drop.differential << " of " << c.drop.upstreamAbsolute;
        EXPECT_EQ(flow.status, c.status) << c.drop.differential << " of " << c.drop.upstreamAbsolute;
        EXPECT_TRUE(std::isfinite(flow.massKgPerHour));
    }
    CalcStatus status{};
    // An isentropic exponent of 1 would make k / (k - 1) divide by zero, so the factor is 1 and
    // the status is set.
    EXPECT_EQ(nozzleExpansibility(0.06f, {0.2f, 30}, 1.0f, status), 1);
    EXPECT_EQ(status, bad);
}

TEST(NozzleFlow, FixedCoefficientsAndFallbackGeometry)
{
    NozzleFlowInputs in = meter(2.0f, 4.026f, 68, 500, 100);
    in.flowTerm = 100;
    in.calculateCoefficient = false;
    in.fixedCoefficient = 0.98f;
    const NozzleFlow fixed = nozzleFlow(in);
    EXPECT_EQ(fixed.cd.value, 0.98f);
    EXPECT_EQ(fixed.cd.iterations, 0u);

    in.calculateCoefficient = true;
    in.method = NozzleMethod::Iso5167Orifice;
    // With the Reynolds number fixed, the coefficient no longer depends on the flow, and one pass
    // settles it.
    in.fixedReynolds = 1e6f;
    const NozzleFlow once = nozzleFlow(in);
    EXPECT_EQ(once.cd.iterations, 1u);
    EXPECT_EQ(once.cd.reynoldsNumber, 1e6f);

    // A bore as wide as the pipe cannot meter anything, so a bore of 1 inch in a pipe of 4.026
    // inches stands in.
    in.boreMm.length = in.pipeMm.length;
    const NozzleFlow fallback = nozzleFlow(in);
    EXPECT_EQ(fallback.status, CalcStatusBit::InvalidGeometry);
    EXPECT_FLOAT_EQ(fallback.geometry.element, 25.4f);
    EXPECT_FLOAT_EQ(fallback.geometry.pipe, 4.026f * 25.4f);

    // Without flow the nozzle's coefficient keeps its start and nothing becomes NaN.
    CalcStatus status{};
    EXPECT_EQ(solveNozzleCoefficient(0.5f, 0, status).value, 0.99f);
    EXPECT_FALSE(status.any());
}

} // namespace
} // namespace qd
