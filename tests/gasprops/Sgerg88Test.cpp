/*
 * Checks the SGERG-88 method, where a Base call stores Zb in the coefficient block and a Flowing
 * call then uses it to form Fpv. The standard's examples, heating values at several reference
 * conditions, and one gas or state for each refusal are run through sgerg88Fpv. A refusal has to
 * carry its own status and leave the factors at 1.
 */
#include "gasprops/Sgerg88.h"

#include "gasprops/ReferenceGases.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qd::test {
namespace {

// Sets Zb to 1 by hand, so a flowing state can be tried without a Base call first. The default
// 6.85 deg C is 280 K.
SgergResult flowing(const SgergGas& gas, float degC = 6.85f, float bar = 60)
{
    auto block = defaultFpvCoefficients;
    block.Zb = 1;
    return sgerg88Fpv(block, gas, degC, bar, SgergCall::Flowing);
}

TEST(Sgerg88, MatchesTheExamplesOfTheStandard)
{
    for (const CsvRow& row : readReferenceTable("gas/sgerg88.csv")) {
        const SgergGas gas{single(row, "CO2"),
                           single(row, "H2"),
                           single(row, "heating_value_MJ_m3"),
                           single(row, "relative_density"),
                           0,
                           1.01325f};
        auto block = defaultFpvCoefficients;
        // Has to come before the Flowing call, which takes its base Z from this block; a Base call
        // itself returns an Fpv of 1.
        EXPECT_EQ(sgerg88Fpv(block, gas, 0, 1.01325f, SgergCall::Base).Fpv, 1);
        EXPECT_NEAR(block.Zb / row.number("z_normal"), 1, 6e-6);

        const auto result =
            sgerg88Fpv(block, gas, single(row, "temperature_degC"), single(row, "pressure_bar"), SgergCall::Flowing);
        EXPECT_EQ(result.status, 0u);
        EXPECT_NEAR(result.Z / row.number("z"), 1, 6e-6);
        EXPECT_NEAR(result.n2Fraction, row.number("n2_fraction"), 2e-6);
        EXPECT_NEAR(result.Fpv, std::sqrt(row.number("z_normal") / row.number("z")), 1e-5);
    }
}

TEST(Sgerg88, ConvertsFromEachReferenceCondition)
{
    // The gas stays the same while its heating value is restated: 40.66 / 1.0543 = 38.57 MJ/m3 at
    // 15 deg C. If the conversion back is right, each row gives the same Z. The two rows at
    // 15.555555 deg C differ only in pressure, and that selects another factor.
    const struct {
        float degC, bar, factor;
    } cases[]{{15, 1.01325f, 1.0543f},
              {15, 1.013254f, 1.0543f},
              {15.555555f, 1.01592f, 1.0535f},
              {15.555555f, 1.015598f, 1.0539f}};
    for (const auto [degC, bar, factor] : cases)
        EXPECT_NEAR(flowing({0.6f, 0, 40.66f / factor, 0.581f / 1.0002f, degC, bar}).Z, 0.86202, 6e-6) << bar;
}

TEST(Sgerg88, NamesWhatItRefuses)
{
    // The last gas joins 15.555555 deg C with 1.013254 bar. The conversion test above accepts each
    // of these values, but never the two together.
    const std::pair<SgergGas, u32> cases[]{
        {{0, 0, 40, 0.95f, 0, 1.01325f}, SgergStatus::RelativeDensityRange},
        {{31, 0, 30, 0.89f, 0, 1.01325f}, SgergStatus::Co2Range},
        {{30, 0, 50, 0.95f, 0, 1.01325f}, SgergStatus::HeatingValueRange},
        {{0, 0, 50, 0.5f, 0, 1.01325f}, SgergStatus::InputsConflict},
        {{0, 0, 47, 0.58f, 0, 1.01325f}, SgergStatus::NitrogenRange},
        {{0, 0, 30, 0.6f, 0, 1.01325f}, SgergStatus::NitrogenConflicts},
        {{0.6f, 0, 38, 0.58f, 15.555555f, 1.013254f}, SgergStatus::ReferenceConditions},
    };
    for (const auto& [gas, status] : cases) {
        auto block = defaultFpvCoefficients;
        EXPECT_EQ(sgerg88Fpv(block, gas, 0, 1.01325f, SgergCall::Base).status, status);
        EXPECT_EQ(block.Zb, 1);
    }

    // The last two rows share one ordinary gas, so their refusals come from 250 deg C and 600 bar,
    // not from the analysis.
    const struct {
        SgergGas gas;
        float degC, bar;
        u32 status;
    } flowingCases[]{
        {{5, 0, 20, 0.8f, 0, 1.01325f}, 10, 60, SgergStatus::InertsRange},             // about 46 % nitrogen
        {{0.6f, 0, 40.66f, 0.581f, 0, 1.01325f}, 250, 60, SgergStatus::NoThirdVirial}, // C of CO2 below 0 over 196 C
        {{0.6f, 0, 40.66f, 0.581f, 0, 1.01325f}, 10, 600, SgergStatus::NoMolarVolume},
    };
    for (const auto& [gas, degC, bar, status] : flowingCases) {
        const auto result = flowing(gas, degC, bar);
        EXPECT_EQ(result.status, status) << degC << ' ' << bar;
        EXPECT_TRUE(result.Z == 1 && result.Fpv == 1);
    }
}

TEST(Sgerg88, HostileInputsGiveAStatusAndANeutralResult)
{
    const SgergGas gas{0.6f, 0, 40.66f, 0.581f, 0, 1.01325f};
    for (const float bad : hostileValues) {
        std::vector results{flowing(gas, bad - 274), flowing(gas, 10, bad)};
        // Pointers to members let one loop spoil each field in turn; the fresh copy keeps the
        // other fields good.
        for (const auto input : {&SgergGas::co2Percent, &SgergGas::h2Percent, &SgergGas::heatingValueMJPerM3,
                                 &SgergGas::relativeDensity, &SgergGas::referenceDegC, &SgergGas::referenceBar}) {
            SgergGas broken = gas;
            // Subtracting 1 makes 0 negative, since 0 is a normal value for CO2, hydrogen and the
            // reference temperature.
            broken.*input = bad - 1;
            results.push_back(flowing(broken));
        }
        // Any status other than 0 will do, as the spoiled fields are refused for different
        // reasons.
        for (const SgergResult& result : results)
            EXPECT_TRUE(result.status != 0 && result.Z == 1 && result.Fpv == 1) << bad;
    }
}

} // namespace
} // namespace qd::test
