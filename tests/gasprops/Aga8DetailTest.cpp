/*
 * Checks the detail method in its calling order: DetailCharacterize fills an Aga8DetailState for
 * one gas, then DetailFpv solves that state at a flowing temperature and pressure and reports
 * through a status. Results are held against a reference table and a double-precision density
 * solver. The other tests cover what the calls do to the caller's arguments and how they answer
 * unusable input.
 */
#include "gasprops/Aga8Detail.h"

#include "gasprops/Aga8Equation.h"
#include "gasprops/GasState.h"
#include "gasprops/ReferenceGases.h"

#include <gtest/gtest.h>

#include <random>

namespace qd::test {
namespace {

// Takes the analysis by value because DetailCharacterize rescales the composition it is given; the
// caller's copy stays as it was.
Aga8DetailState characterized(GasComposition percent)
{
    Aga8DetailState state{};
    EXPECT_EQ(CAGA8::DetailCharacterize(60, 14.73f, percent, state), 0u);
    return state;
}

TEST(Aga8Detail, MatchesTheReferenceCode)
{
    for (const CsvRow& row : readReferenceTable("gas/aga8_detail.csv")) {
        SCOPED_TRACE(row.text("gas") + " at " + row.text("pressure_psia"));
        auto state = characterized(compositionOf(row));
        // The table has two base columns; a gas with more than 50 % methane is compared with the
        // virial one.
        EXPECT_NEAR(state.Zb / row.number(row.number("C1") > 50 ? "z_base_virial" : "z_base"), 1, 5e-7);

        u32 status = 0;
        const float degF = single(row, "temperature_degF"), psia = single(row, "pressure_psia");
        const float Fpv = CAGA8::DetailFpvMass(degF, psia, state, status, compositionOf(row));
        EXPECT_EQ(status, 0u);
        EXPECT_NEAR(state.Z / row.number("z"), 1, 5e-6);
        EXPECT_NEAR(Fpv / std::sqrt(row.number("z_base") / row.number("z")), 1, 2e-5);
        // Density from the real gas law, P M / (Z R T), with R in psia ft3/(lbmol deg R) and
        // 459.67 taking deg F to deg R.
        const double lbPerFt3 = psia * row.number("molar_mass") / (row.number("z") * 10.73164 * (degF + 459.67));
        EXPECT_NEAR(state.mass / lbPerFt3, 1, 1e-5);
    }
}

TEST(Aga8Detail, SinglePrecisionHoldsOverThePipelineRange)
{
    std::mt19937 random(8);
    std::uniform_real_distribution<float> degF(32, 260), psia(5, 7000);
    for (const char* gas :
         {"gulf_coast", "ekofisk", "high_co2", "all_21", "hydrogen_blend", "sour_wet", "co2_rich", "nitrogen"}) {
        auto state = characterized(referenceGas(gas));
        const auto mixture = aga8::characterize(toAga8Fractions<double>(referenceGas(gas)));
        for (int i = 0; i < 5000; ++i) {
            u32 status = 0;
            CAGA8::DetailFpv(degF(random), psia(random), state, status);
            // T and P come back from the state, so the double solver starts from the same rounded
            // kelvin and megapascal and the comparison leaves out unit conversion.
            const double T = state.T, P = state.P;
            const auto exact = solveDensity(mixture, {mixture, T}, T, P, aga8::Stride::DoublesBelowLimit);
            ASSERT_EQ(status, 0u) << gas << ' ' << T << ' ' << P;
            // The exact Z is P / (density R T), so this product is the single-precision Z divided
            // by the exact one.
            ASSERT_NEAR(state.Z * exact.value * gasConstantMPa * T / P, 1, 5e-6) << gas << ' ' << T << ' ' << P;
        }
    }
}

TEST(Aga8Detail, NormalisesTheCallersAnalysisAndKeepsAnEarlierStatus)
{
    // The parts add up to 50, so scaling to 100 doubles them: 45 becomes 90 and 5 becomes 10.
    auto percent = mixtureOf({{GasComponentCode::C1, 45}, {GasComponentCode::iC4, 5}});
    Aga8DetailState state{};
    CAGA8::DetailCharacterize(60, 14.73f, percent, state);
    EXPECT_FLOAT_EQ(percent[GasComponentCode::C1], 90);
    EXPECT_FLOAT_EQ(percent[GasComponentCode::iC4], 10);

    // A successful call leaves status untouched, so a caller has to clear it before relying on 0.
    u32 status = 77;
    EXPECT_GT(CAGA8::DetailFpv(60, 500, state, status), 1);
    EXPECT_EQ(status, 77u);
}

TEST(Aga8Detail, ReportsAStateThatIsNoGas)
{
    auto state = characterized(mixtureOf({{GasComponentCode::C3, 100}}));
    u32 status = 0;
    CAGA8::DetailFpv(60, 250, state, status);
    EXPECT_EQ(status, Aga8DetailStatus::PressureNotRising);
}

TEST(Aga8Detail, HostileInputsGiveAStatusAndANeutralResult)
{
    const auto expectNoFpv = [](Aga8DetailState state, float degF, float psia) {
        u32 status = 0;
        EXPECT_EQ(CAGA8::DetailFpv(degF, psia, state, status), 1);
        EXPECT_EQ(status, Aga8DetailStatus::NoDensity);
    };
    // The state first holds a good gas, so this shows that a refused characterization replaces it
    // and leaves nothing DetailFpv can solve.
    const auto expectNoGas = [&](GasComposition percent, float degF, float psia) {
        auto state = characterized(referenceGas("amarillo"));
        EXPECT_NE(CAGA8::DetailCharacterize(degF, psia, percent, state), 0u);
        EXPECT_EQ(state.Zb, 1);
        expectNoFpv(state, 60, 500);
    };
    const auto gas = referenceGas("amarillo");
    for (const float bad : hostileValues) {
        SCOPED_TRACE(bad);
        // The bad value stands for an absolute temperature: 0 becomes -460 deg F, just below
        // absolute zero.
        expectNoFpv(characterized(gas), bad - 460, 500);
        expectNoFpv(characterized(gas), 60, bad);
        expectNoGas(gas, bad - 460, 14.73f);
        expectNoGas(gas, 60, bad);
        expectNoGas(mixtureOf({{GasComponentCode::C1, bad}}), 60, 14.73f);
    }
}

} // namespace
} // namespace qd::test
