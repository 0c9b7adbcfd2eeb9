/*
 * Checks the cone meter calculation against worked figures. Each test starts from the same gas
 * conditions, changes a few inputs and looks at the geometry, expansion factor, coefficient, flow
 * and status that come back together. With a calculated coefficient, coefficient and flow depend
 * on each other through the Reynolds number, so those tests check that the two agree.
 */
#include "measurement/equations/ConeFlow.h"

#include <cmath>
#include <gtest/gtest.h>

namespace qd {
namespace {

/// A 2.9" cone in a 4" pipe, both measured at 68 deg F, with the gas of 0.6 at 500 psia, 60 deg F and 100 inH2O.
ConeFlowInputs gasCone()
{
    ConeFlowInputs in;
    in.cone = {2.9f, 9.25f, 68};
    in.pipe = {4.026f, 6.2f, 68};
    in.flowingDegF = 60;
    in.psia = 500;
    in.inchesOfWater = 100;
    in.isentropicExponent = 1.3f;
    in.viscosityCp = 0.0103f;
    // The temperature enters as absolute degrees, 60 + 459.67 = 519.67. Both this term and the
    // density are worked out here, so a test that later changes psia does not change them.
    in.flowTerm = coneGasFlowTerm(std::sqrt(500 * 100 / 519.67f), 0.6f, 0.99959f, 1);
    in.flowingLbmPerFt3 = calcGasFlowingDensity(0.6f, 500, 519.67f, 1);
    in.fixedCoefficient = 0.80f;
    return in;
}

void expectRelative(double value, double expected, double tolerance, const char* what)
{
    // The tolerance is a fraction of the expected value: 2e-5 of 31759.41 lbm/h allows about 0.64.
    EXPECT_NEAR(value / expected, 1, tolerance) << what << ": " << value << " for " << expected;
}

TEST(ConeFlow, MeasuresGasWithTheFixedCoefficient)
{
    const ConeFlow flow = coneFlow(gasCone());
    // Cold sizes give sqrt(1 - (2.9 / 4.026)^2) = 0.69364; the cone shrinks more than the pipe
    // from 68 to 60 degrees, which lifts beta to 0.69366.
    expectRelative(flow.geometry.beta, 0.6936623, 1e-5, "beta");
    expectRelative(flow.expansion, 0.9955016, 1e-5, "Y");
    expectRelative(flow.massLbmPerHour, 31759.41, 2e-5, "lbm/h");
    expectRelative(flow.reynoldsNumber, 4837520, 2e-5, "Re");
    EXPECT_FALSE(flow.status.any());

    // The same gas by its flowing density gives the same flow.
    ConeFlowInputs byDensity = gasCone();
    byDensity.flowTerm = coneDensityFlowTerm(calcGasFlowingDensity(0.6f, 500, 519.67f, 0.99959f), 100);
    expectRelative(coneFlow(byDensity).massLbmPerHour, flow.massLbmPerHour, 1e-4, "lbm/h by density");
}

TEST(ConeFlow, TakesItsCoefficientFromTheCalibration)
{
    ConeFlowInputs in = gasCone();
    in.calculateCoefficient = true;
    constexpr auto none = CalcStatus(CalcStatusBit::CoefficientNotSettled);

    ConeCoefficientTable table{ConeType::Precision, 0, {}};
    // The inputs keep a pointer, so the changes made to the table below reach the next
    // calculation.
    in.table = &table;
    const struct {
        u16 points;
        ConeCoefficientPoint first;
        float coefficient;
        CalcStatus status;
    } singles[] = {{0, {}, 0.80f, none}, {1, {1e6f, 0}, 0.80f, none}, {1, {1e6f, 0.82f}, 0.82f, {}}};
    // An empty table or a zero coefficient falls back on the fixed 0.80 and reports it.
    for (const auto& c : singles) {
        table.pointCount = c.points;
        table.points[0] = c.first;
        const ConeFlow flow = coneFlow(in);
        EXPECT_EQ(flow.coefficient.value, c.coefficient) << c.points;
        EXPECT_EQ(flow.status, c.status) << c.points;
    }

    // On a curve the coefficient is the one that the curve gives at the Reynolds number of its own flow.
    table = {ConeType::Precision, 3, {{1e5f, 0.78f}, {1e6f, 0.80f}, {1e7f, 0.84f}}};
    const ConeFlow solved = coneFlow(in);
    EXPECT_FALSE(solved.status.any());
    EXPECT_NEAR(lookupConeCoefficient(table.used(), solved.coefficient.reynoldsNumber, 0), solved.coefficient.value,
                1e-4);
    EXPECT_GT(solved.coefficient.value, 0.80f);
}

TEST(ConeFlow, SolvesTheOrificeCoefficientAtTheReynoldsNumberOfItsFlow)
{
    ConeFlowInputs in = gasCone();
    in.method = ConeMethod::Iso5167Orifice;
    in.calculateCoefficient = true;
    const ConeFlow flow = coneFlow(in);
    EXPECT_NEAR(flow.coefficient.value, 0.603, 0.003);
    EXPECT_NEAR(flow.coefficient.reynoldsNumber / flow.reynoldsNumber, 1, 1e-4);
    EXPECT_FALSE(flow.status.any());
    // The orifice's own expansion factor, which the setting can turn off.
    EXPECT_NEAR(flow.expansion,
                1 - (0.351 + 0.256 * flow.geometry.beta4 + 0.93 * flow.geometry.beta8()) *
                        (1 - std::pow(1 - 3.6092 / 500, 1 / 1.3)),
                1e-6);
    in.useExpansion = false;
    EXPECT_EQ(coneFlow(in).expansion, 1);

    // Expansion must be on again for the zero pressure to be reported.
    in.psia = 0;
    in.useExpansion = true;
    EXPECT_EQ(coneFlow(in).status, CalcStatusBit::InvalidExpansionInputs);
}

TEST(ConeFlow, MeasuresAFallbackConeWhereTheSettingsDescribeNone)
{
    ConeFlowInputs in = gasCone();
    // A cone wider than its 4.026 pipe would leave a negative open area.
    in.cone.length = 4.1f;
    const ConeFlow flow = coneFlow(in);
    EXPECT_EQ(flow.status, CalcStatusBit::InvalidGeometry);
    EXPECT_EQ(flow.geometry.element, 1.0f);
    EXPECT_EQ(flow.geometry.pipe, 4.026f);
    EXPECT_TRUE(std::isfinite(flow.massLbmPerHour));
}

} // namespace
} // namespace qd
