/*
 * Checks the gross method, which describes a gas by relative density, CO2 and either nitrogen or
 * heating value. Characterizing fills an Aga8GrossState and the base Z; aga8GrossFpv then uses
 * that state at flowing conditions. Besides table comparisons, a seeded random sweep puts each
 * answer back into the virial equation, and unusable inputs have to yield a status with neutral
 * results.
 */
#include "gasprops/Aga8Gross.h"

#include "gasprops/GasState.h"
#include "gasprops/ReferenceGases.h"

#include <gtest/gtest.h>

#include <random>

namespace qd::test {
namespace {

void expectReferenceZ(Aga8GrossState& state, float Zb, const CsvRow& row, double tolerance)
{
    SCOPED_TRACE(row.text("gas") + " at " + row.text("pressure_psia"));
    float Zf = 0;
    // Starts at 9 so that the check below proves the call itself writes 0 on success.
    u32 status = 9;
    const float Fpv = aga8GrossFpv(state, single(row, "temperature_degF"), single(row, "pressure_psia"), &Zf, status);
    EXPECT_EQ(status, 0u);
    EXPECT_NEAR(Zb / row.number("z_base"), 1, 1e-5);
    EXPECT_NEAR(Zf / row.number("z"), 1, tolerance);
    EXPECT_FLOAT_EQ(Fpv, std::sqrt(Zb / Zf));
}

TEST(Aga8Gross, Method2MatchesThePublishedTable)
{
    for (const CsvRow& row : readReferenceTable("gas/aga8_gross.csv")) {
        Aga8GrossState state{};
        float Zb = 0;
        EXPECT_EQ(aga8GrossCharacterize(state, single(row, "relative_density"), single(row, "CO2"), single(row, "N2"),
                                        60, 14.73f, &Zb),
                  0u);
        expectReferenceZ(state, Zb, row, 2e-4);
    }
}

TEST(Aga8Gross, Method1FindsTheNitrogenFromTheHeatingValue)
{
    // The heating values sit in another table and are joined by gas name; at() throws for a gas
    // without one, where operator[] would quietly supply 0.
    std::map<std::string, float> heatingValues;
    for (const CsvRow& row : readReferenceTable("gas/gas_quality.csv"))
        heatingValues[row.text("gas")] = single(row, "real_gross_btu_ft3");

    for (const CsvRow& row : readReferenceTable("gas/aga8_gross.csv")) {
        Aga8GrossState state{};
        float Zb = 0;
        EXPECT_EQ(suSgergCompute(state, single(row, "relative_density"), single(row, "CO2"),
                                 heatingValues.at(row.text("gas")), 60, 14.73f, &Zb),
                  0u);
        // xN2 is a fraction and the column a percentage, so 0.03 means percentage points of
        // nitrogen.
        EXPECT_NEAR(state.xN2 * 100, row.number("N2"), 0.03);
        expectReferenceZ(state, Zb, row, 4e-4); // the table is of method 2
    }
}

TEST(Aga8Gross, AGasFarOutsideTheRangeDoesNotSettle)
{
    // Relative density 6: the molar mass is near 174, so the first pass moves the hydrocarbon's B from -0.065 to
    // about -1.4 m3/kmol, a change greater than 1.
    Aga8GrossState state{};
    float Zb = 0;
    EXPECT_EQ(aga8GrossCharacterize(state, 6, 0, 0, 60, 14.73f, &Zb), 1u);
    EXPECT_TRUE(std::isfinite(Zb));
}

TEST(Aga8Gross, AMillionStatesGiveARootWheneverOneIsBracketed)
{
    std::mt19937 random(1992);
    const auto between = [&](float low, float high) { return std::uniform_real_distribution(low, high)(random); };
    int solved = 0;
    for (int gas = 0; gas < 1000; ++gas) {
        const float co2 = between(0, 15), n2 = between(0, 15);
        // Starts near the relative density of methane and adds what each percent of inert gas
        // contributes, so the hydrocarbon part stays at least about as heavy as methane. With 10 %
        // CO2 and 5 % N2 the base is 0.555 + 0.097 + 0.021 = 0.673, plus up to 0.11.
        const float G = 0.555f + 0.0097f * co2 + 0.0042f * n2 + between(0, 0.11f);
        Aga8GrossState state{};
        ASSERT_EQ(aga8GrossCharacterize(state, G, co2, n2, 60, 14.73f, nullptr), 0u);
        for (int i = 0; i < 1000; ++i) {
            const float degF = between(17, 143), psia = between(1, 1750);
            u32 status = 0;
            aga8GrossFpv(state, degF, psia, nullptr, status);

            const double RT = gasConstantMPa * kelvinFromDegF(degF), MPa = megapascalFromPsia(psia);
            // Captures the state by reference, so it uses the Bmix and Cmix that the call above
            // left for this temperature.
            const auto Z = [&](double rho) { return 1 + (state.Bmix + state.Cmix * rho) * rho; };
            // On success the density P / (Zf RT), put back into the equation, has to return Zf. On
            // failure the pressure at 8 kmol/m3 has to lie below the one asked for, give or take
            // 1e-5 MPa, so that no root is bracketed up to that density.
            const bool right =
                status == 0 ? std::abs(Z(MPa / (state.Zf * RT)) - state.Zf) < 2e-6 : Z(8) * 8 * RT < MPa + 1e-5;
            // FAIL returns from the test, so the first wrong state is reported once with its
            // inputs.
            if (!right)
                FAIL() << G << ' ' << co2 << ' ' << n2 << ' ' << degF << ' ' << psia << ": " << status;
            solved += status == 0;
        }
    }
    EXPECT_GT(solved, 990'000);
}

TEST(Aga8Gross, HostileInputsGiveAStatusAndANeutralResult)
{
    // Both lambdas share this state, so the order of calls matters: expectNoGas leaves a refused
    // gas behind and expectNoFpv then finds it unusable.
    Aga8GrossState state{};
    const auto expectNoFpv = [&](float degF, float psia) {
        u32 status = 0;
        EXPECT_EQ(aga8GrossFpv(state, degF, psia, nullptr, status), 1);
        EXPECT_EQ(status, Aga8GrossStatus::NoDensity);
    };
    // The third quantity is nitrogen for aga8GrossCharacterize and heating value for
    // suSgergCompute.
    const auto expectNoGas = [&](auto method, float G, float co2, float third, float degF, float psia) {
        float Zb = 0;
        EXPECT_EQ(method(state, G, co2, third, degF, psia, &Zb), 1u);
        EXPECT_EQ(Zb, 1);
        expectNoFpv(60, 500);
    };
    // A molar mass of 0.6 x 28.96 = 17.4 less 13.2 for the CO2 leaves 4.2 for the other 70 %,
    // about 6 kg/kmol, where methane has 16.
    expectNoGas(aga8GrossCharacterize, 0.6f, 30, 0, 60, 14.73f);
    for (const float bad : hostileValues) {
        SCOPED_TRACE(bad);
        expectNoGas(aga8GrossCharacterize, bad, 1, 1, 60, 14.73f);
        // Subtracting 1 turns 0, an acceptable percentage, into -1.
        expectNoGas(aga8GrossCharacterize, 0.6f, bad - 1, 1, 60, 14.73f);
        expectNoGas(aga8GrossCharacterize, 0.6f, 1, bad - 1, 60, 14.73f);
        expectNoGas(aga8GrossCharacterize, 0.6f, 1, 1, bad - 460, 14.73f);
        expectNoGas(aga8GrossCharacterize, 0.6f, 1, 1, 60, bad);
        expectNoGas(suSgergCompute, bad, 1, 1030, 60, 14.73f);
        expectNoGas(suSgergCompute, 0.6f, 1, bad, 60, 14.73f);

        // Restores a good gas, so that the next two failures come from the flowing conditions and
        // not from the refused gas.
        aga8GrossCharacterize(state, 0.6f, 1, 1, 60, 14.73f, nullptr);
        expectNoFpv(bad - 460, 500);
        expectNoFpv(60, bad);
    }
    expectNoFpv(60, 5000); // denser than the method reaches
}

} // namespace
} // namespace qd::test
