/*
 * Checks the orifice equations twice against one table of reference flows: calculate chains the
 * single functions, and a later test takes the grouped functions through the rows that are not ISO
 * 5167. In both, the geometry comes first, then the expansion factor, then the discharge
 * coefficient, which needs the two, and last the mass flow. The other tests take functions to
 * their limits, such as stopped flow, impossible diameters or pressures, NaN and unknown taps.
 * Calls in a chain share a status, so that one look at the end covers them together.
 */
#include "measurement/equations/Aga3Coefficient.h"
#include "measurement/equations/Aga3Factors1985.h"
#include "measurement/equations/Expansion.h"
#include "measurement/equations/Iso5167Coefficient.h"
#include "measurement/equations/MassFlow.h"
#include "measurement/equations/OrificeFactors.h"
#include "support/Csv.h"

#include <cmath>
#include <gtest/gtest.h>

namespace qd {
namespace {

// Gives kg/h from millimetres and millibar: 3600 s/h x 1e-6 m2/mm2 x 10, the root of the 100 Pa in
// a millibar, is 0.036.
constexpr float metricFlowConstant = 0.036f;

struct Flow {
    float cd;
    float y;
    float kgPerHour;
    float reynoldsNumber;
    CalcStatus status;
};

// Any name other than flange and corner is read as the third kind of taps.
TapType tapsNamed(const std::string& name)
{
    return name == "flange" ? TapType::Flange : name == "corner" ? TapType::Corner : TapType::DAndHalfD;
}

/// The whole chain in millimetres and millibar, as a meter run strings it together.
Flow calculate(const test::CsvRow& row)
{
    // Converts units in double and rounds to float once, at the end.
    const auto cell = [&](const char* column, double factor = 1) { return float(row.number(column) * factor); };
    const MeterGeometry geometry = orificeGeometry(cell("d_in", 25.4), cell("D_in", 25.4));
    const PressureDrop drop{cell("dP_inH2O", 2.4884), cell("P_upstream_psia", 68.94757)};
    const float k = cell("isentropic_exponent");
    const float flowTerm = sqrtTwiceProduct(drop.differential, cell("density_kg_per_m3"));
    // Reynolds number per kg/h. For a given viscosity and pipe the two are proportional, so this
    // serves both the start of the iteration and the final result.
    const float perMass = calcReynoldsPerMass(cell("viscosity_cP"), geometry.pipe);

    Flow flow{};
    // Method 10 is ISO 5167. Method 9 takes the expansion factor of 2012 and any other that of
    // 1992, but both use the discharge coefficient equation of 1992.
    if (row.text("method") == "10") {
        flow.y = calcIso5167Expansibility(geometry.beta4, drop, k, flow.status);
        const auto terms = calcIso5167DischargeCoefficient(geometry, tapsNamed(row.text("taps")), flow.status);
        // The Reynolds number that the flow would have at a Cd of 1, which the iteration scales by
        // the Cd it has reached. The 0 passed to it further on means that no Reynolds number is
        // fixed.
        const float atUnitCd = massFlowRate(metricFlowConstant, 1, geometry, flowTerm, flow.y) * perMass;
        flow.cd = iterateIso5167DischargeCoefficient(terms, geometry.beta, atUnitCd, 0, flow.status).value;
    } else {
        flow.y = row.text("method") == "9"
                     ? expansionFactor2012(geometry.beta4, drop, k, flow.status)
                     : expansionFactor1992(expansionFactorTerm(geometry.beta4, k, flow.status), drop, flow.status);
        // The term contains the expansion factor, so y has to be known before the coefficient can
        // be solved.
        const float term =
            reynoldsFlowTerm(flow.y, cell("viscosity_cP"), reynoldsNumberFactor(geometry, metricReynoldsConstant),
                             flowTerm, flow.status);
        flow.cd =
            solveDischargeCoefficient1992(calcAga3DischargeCoefficient1992(geometry, 25.4f), term, flow.status).value;
    }
    flow.kgPerHour = massFlowRate(metricFlowConstant, flow.cd, geometry, flowTerm, flow.y);
    flow.reynoldsNumber = flow.kgPerHour * perMass;
    return flow;
}

TEST(OrificeEquations, MatchTheReferenceFlows)
{
    const auto rows = test::readReferenceTable("orifice/orifice_flow.csv");
    // An empty table would let the loop below pass without checking anything.
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows) {
        SCOPED_TRACE("method " + row.text("method") + ", Cd " + row.text("Cd"));
        const Flow flow = calculate(row);
        EXPECT_NEAR(flow.cd, row.number("Cd"), 1e-6);
        EXPECT_NEAR(flow.y, row.number("Y"), 1e-6);
        EXPECT_NEAR(flow.kgPerHour / row.number("mass_flow_kg_per_h"), 1, 3e-6);
        EXPECT_NEAR(flow.reynoldsNumber / row.number("Re_D"), 1, 3e-6);
        EXPECT_FALSE(flow.status.any());
    }
}

TEST(OrificeFactors, TakenInTheirOrderGiveTheReferenceFlows)
{
    for (const auto& row : test::readReferenceTable("orifice/orifice_flow.csv")) {
        if (row.text("method") == "10")
            continue;
        SCOPED_TRACE("method " + row.text("method") + ", Cd " + row.text("Cd"));
        const auto cell = [&](const char* column, double factor = 1) { return float(row.number(column) * factor); };
        // At the diameters' reference temperature, so that the reference's diameters stand as they are.
        const FlowingGeometry flowing =
            orificeGeometryAt({cell("d_in", 25.4), 9.25f, 20}, {cell("D_in", 25.4), 6.2f, 20}, 20, 25.4f);
        const MeterGeometry& geometry = flowing.geometry;
        const PressureDrop drop{cell("dP_inH2O", 2.4884), cell("P_upstream_psia", 68.94757)};
        const Aga3Expansion y = aga3Expansion(row.text("method") == "9" ? Aga3Edition::Of2012 : Aga3Edition::Of1992,
                                              geometry.beta4, drop, cell("isentropic_exponent"));
        const float flowTerm = sqrtTwiceProduct(drop.differential, cell("density_kg_per_m3"));
        // The expansion factor goes in because the flow, and with it the Reynolds number, depends
        // on it. Faux and Fw are applied later, to the rates alone, so Cd still has to match the
        // reference.
        const Aga3Coefficient cd = aga3Coefficient(geometry, {.inch = 25.4f,
                                                              .reynoldsConstant = metricReynoldsConstant,
                                                              .viscosity = cell("viscosity_cP"),
                                                              .expansionFactor = y.factor,
                                                              .flowTerm = flowTerm});
        // With an Faux of 1.01, an Fw of 0.99 and a base density of 0.8 kg/m3.
        const OrificeRates rates = orificeRates(geometry, {.flowConstant = metricFlowConstant,
                                                           .coefficient = cd.cd.value,
                                                           .flowTerm = flowTerm,
                                                           .expansionFactor = y.factor,
                                                           .faux = 1.01f,
                                                           .fw = 0.99f,
                                                           .baseDensity = 0.8f});
        EXPECT_NEAR(y.factor, row.number("Y"), 1e-6);
        EXPECT_NEAR(cd.cd.value, row.number("Cd"), 1e-6);
        // 1.01 x 0.99 = 0.9999 moves the mass by 1e-4, over thirty times the tolerance, so leaving
        // out both factors would show as surely as leaving out one.
        EXPECT_NEAR(rates.massPerHour / (row.number("mass_flow_kg_per_h") * 1.01 * 0.99), 1, 3e-6);
        EXPECT_NEAR(rates.volumePerHour / (row.number("mass_flow_kg_per_h") * 1.01 * 0.99 / 0.8), 1, 3e-6);
        EXPECT_FALSE((flowing.status | y.status | cd.status).any());
    }
}

TEST(OrificeFactors, CorrectTheDiametersOrFallBackOnAKnownMeter)
{
    // A stainless bore of 1" and a carbon-steel pipe of 2.067", both measured at 68 deg F, at 168 deg F:
    // 1 x (1 + 9.25e-6 x 100) = 1.000925 and 2.067 x (1 + 6.2e-6 x 100) = 2.0682815.
    const FlowingGeometry hot = orificeGeometryAt({1, 9.25f, 68}, {2.067f, 6.2f, 68}, 168, 1);
    EXPECT_NEAR(hot.geometry.element, 1.000925, 1e-6);
    EXPECT_NEAR(hot.geometry.pipe, 2.0682815, 1e-6);
    EXPECT_NEAR(hot.geometry.beta, 1.000925 / 2.0682815, 1e-6);
    EXPECT_FALSE(hot.status.any());

    // A bore wider than the pipe, no bore, and NaN, which fails every ordered comparison. The last
    // argument is the length of an inch in the caller's unit, so the known meter of 1 by 4.026
    // inches comes back in millimetres.
    for (const float bore : {3.0f, 0.0f, NAN}) {
        const FlowingGeometry none = orificeGeometryAt({bore, 0, 20}, {2, 0, 20}, 20, 25.4f);
        EXPECT_EQ(none.status, CalcStatusBit::InvalidGeometry) << bore;
        EXPECT_FLOAT_EQ(none.geometry.element, 25.4f);
        EXPECT_FLOAT_EQ(none.geometry.pipe, 4.026f * 25.4f);
    }
}

TEST(OrificeFactors, TheExpansionTermBelongsToTheEditionOf1992)
{
    // beta 0.5, k 1.3: (0.41 + 0.35 / 16) / 1.3 = 0.3322115; 1 - 0.3322115 x 10 / 100 = 0.9667788.
    const Aga3Expansion of1992 = aga3Expansion(Aga3Edition::Of1992, 0.0625f, {10, 100}, 1.3f);
    EXPECT_NEAR(of1992.term, 0.3322115, 1e-6);
    EXPECT_NEAR(of1992.factor, 0.9667788, 1e-6);
    const Aga3Expansion of2012 = aga3Expansion(Aga3Edition::Of2012, 0.0625f, {10, 100}, 1.3f);
    // The 2012 equation has no such term, so a neutral 1 is reported in its place.
    EXPECT_EQ(of2012.term, 1);
    EXPECT_EQ(aga3Expansion(Aga3Edition::Of2012, 0.0625f, {10, 0}, 1.3f).status, CalcStatusBit::InvalidExpansionInputs);
}

TEST(Aga3Coefficient, SolvesOnBothSidesOfTheLaminarTransition)
{
    // From the unarranged equation, for beta 0.5 in a pipe of two inches.
    const auto terms = calcAga3DischargeCoefficient1992(orificeGeometry(1, 2), 1);
    EXPECT_NEAR(terms.cd0, 0.602361, 1e-6);
    for (const auto& [reynolds, cd] : {std::pair{1000.0, 0.71610428}, {5000.0, 0.62677128}}) {
        CalcStatus status{};
        // The solver is given 4000 / Re x Cd, which fixes the flow and not Re. For Re 1000 that is
        // 4 x 0.71610428 = 2.864417, and Cd has to be found together with Re = 4000 x Cd /
        // 2.864417.
        const auto solved = solveDischargeCoefficient1992(terms, float(4000 / reynolds * cd), status);
        EXPECT_NEAR(solved.value, cd, 2e-6);
        EXPECT_LT(solved.iterations, 6u);
        EXPECT_FALSE(status.any());
    }
}

TEST(Aga3Coefficient, HoldsTheReynoldsTermAsTheFlowStops)
{
    CalcStatus status{};
    // The flow term is a divisor, so no flow would make the result infinite. It is held at 1000,
    // and the status stays clear because a stopped flow is no fault.
    EXPECT_EQ(reynoldsFlowTerm(1, 0.01f, 30, 0, status), 1000);
    EXPECT_FALSE(status.any());
    // An expansion factor of -1 counts as 1, giving 0.01 x 30 / (1 x 3) = 0.1, and the status
    // reports the replacement.
    EXPECT_FLOAT_EQ(reynoldsFlowTerm(-1, 0.01f, 30, 3, status), 0.1f);
    EXPECT_EQ(status, CalcStatusBit::ExpansionNotPositive);
}

TEST(Coefficients, GiveUpOnInputsThatAreNoNumbers)
{
    const MeterGeometry geometry = orificeGeometry(50, 100);
    CalcStatus aga{}, iso{};
    // NaN satisfies no test for convergence, so the cap of 100 passes is what ends the search.
    EXPECT_EQ(solveDischargeCoefficient1992(calcAga3DischargeCoefficient1992(geometry, 25.4f), NAN, aga).iterations,
              100u);
    iterateIso5167DischargeCoefficient(calcIso5167DischargeCoefficient(geometry, TapType::Flange, iso), 0.5f, NAN, 0,
                                       iso);
    EXPECT_EQ(aga, CalcStatusBit::CoefficientNotSettled);
    EXPECT_EQ(iso, CalcStatusBit::CoefficientNotSettled);
}

TEST(Iso5167Coefficient, TakesAFixedReynoldsNumberAndFlagsUnknownTaps)
{
    CalcStatus status{};
    const auto terms = calcIso5167DischargeCoefficient(orificeGeometry(25.4f, 2.067f * 25.4f), TapType{7}, status);
    EXPECT_EQ(status, CalcStatusBit::InvalidGeometry);
    // The fixed Reynolds number of 261645 is used in place of one scaled from the 1 before it, so
    // a single pass is enough. The terms can still be solved although their taps were flagged.
    const auto solved = iterateIso5167DischargeCoefficient(terms, 1 / 2.067f, 1, 261645, status);
    EXPECT_NEAR(solved.value, 0.6056945, 1e-6);
    EXPECT_EQ(solved.iterations, 1u);
}

TEST(Expansion, ReportsInputsThatDescribeNoGasFlow)
{
    // The 1992 factor keeps its straight line even when flagged: 1 - 0.41 / 1.23 x 12 / 10 = 0.6.
    // With k at 0 the term falls back to 1, which gives 1 - 1 / 10 = 0.9. An upstream pressure of
    // 0 or NaN gives 1.
    const struct {
        PressureDrop drop;
        float k;
        float y1992;
    } cases[] = {{{1, 0}, 1.3f, 1}, {{1, NAN}, 1.3f, 1}, {{12, 10}, 1.23f, 0.6f}, {{1, 10}, 0, 0.9f}};
    for (const auto& [drop, k, y1992] : cases) {
        CalcStatus linear{}, later{}, iso{};
        // A beta to the fourth of 0 leaves 0.41 / k as the term. Both calls share one status, as
        // either may be the one that finds the fault.
        EXPECT_FLOAT_EQ(expansionFactor1992(expansionFactorTerm(0, k, linear), drop, linear), y1992);
        EXPECT_EQ(expansionFactor2012(0, drop, k, later), 1);
        EXPECT_EQ(calcIso5167Expansibility(0, drop, k, iso), 1);
        for (const CalcStatus status : {linear, later, iso})
            EXPECT_EQ(status, CalcStatusBit::InvalidExpansionInputs);
    }
}

TEST(Aga3Factors1985, MatchAnIndependentCalculation)
{
    // At 50 inH2O, 100 psia and 68 deg F; between them the plates reach every conditional term of Fb.
    const struct {
        Orifice1985 orifice;
        double fb, fr, yUpstream, yDownstream;
    } cases[] = {
        {{1, 2.067f, false}, 210.22563, 1.0007638, 0.99404241, 1.0030781},
        {{0.375f, 2.067f, false}, 28.428125, 1.0010767, 0.99430331, 1.0033367},
        {{3, 4.026f, false}, 2195.0062, 1.0009992, 0.99281063, 1.0018573},
        {{0.75f, 4.026f, true}, 115.72936, 1.0008936, 0.99482336, 1.0038521},
        {{2.5f, 4.026f, true}, 1792.3423, 1.0006446, 0.98783212, 0.99692309},
    };
    for (const auto& [orifice, fb, fr, yUpstream, yDownstream] : cases) {
        // Relative, since Fb runs from 28 to 2195; the factors below are near 1 and are compared
        // by difference.
        EXPECT_NEAR(basicOrificeFactor1985(orifice) / fb, 1, 1e-6);
        EXPECT_NEAR(reynoldsFactor1985(reynoldsTerm1985(orifice, 0.010268f), 0.6f, 50, 100, 68), fr, 3e-7);
        // The last argument says where the static pressure is taken: true for upstream, false for
        // downstream. Downstream factors may pass 1, so they must not be capped there.
        EXPECT_NEAR(expansionFactor1985(expansionCoefficient1985(orifice), 50, 100, 1.3f, true), yUpstream, 3e-7);
        EXPECT_NEAR(expansionFactor1985(expansionCoefficient1985(orifice), 50, 100, 1.3f, false), yDownstream, 3e-7);
    }
}

TEST(WaterVapour, TakesTheWaterBeyondTheBiasOutOfTheFlow)
{
    EXPECT_NEAR(calcSaturatedWaterContent(1000, 100), 60.32, 0.005);
    // Water equal to the bias takes nothing out of the flow.
    EXPECT_EQ(waterVapourFactor(7, 7, 14.73f), 1);
    // 1000 lbm of water are 55.5 moles, or 21 065 SCF at 14.696 psia.
    EXPECT_NEAR(waterVapourFactor(1007, 7, 14.696f), 1 - 0.021065, 1e-6);
}

} // namespace
} // namespace qd
