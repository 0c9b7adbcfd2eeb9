/*
 * Checks the NX-19 method in two steps: calcNx19AdjustFactors picks a method and yields the
 * factors Fp and Ft, which calcNx19Fpv then applies to pressure and temperature. Accuracy is
 * judged against the detail method's table and a list of independent values, and failures have to
 * return neutral numbers.
 */
#include "gasprops/Nx19.h"

#include "gasprops/ReferenceGases.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qd::test {
namespace {

TEST(Nx19, ChoosesItsAdjustmentMethod)
{
    float Fp = 0, Ft = 0;
    EXPECT_EQ(calcNx19AdjustFactors(Nx19Method::Automatic, 0, 0, 0.6f, 90, Fp, Ft), Nx19Method::Gcn);
    EXPECT_NEAR(Fp, 1, 2e-5); // the gas of the manual's tables
    EXPECT_NEAR(Ft, 1, 1e-6);
    // Just inside the limits: 14.9 % of each inert at 0.74 still gives Gcn. Below, 15 % nitrogen
    // changes the choice, and so does a relative density of 0.75 with only 10 % CO2 and 5 % N2.
    EXPECT_EQ(calcNx19AdjustFactors(Nx19Method::Automatic, 14.9f, 14.9f, 0.74f, 70, Fp, Ft), Nx19Method::Gcn);
    EXPECT_EQ(calcNx19AdjustFactors(Nx19Method::Automatic, 0, 15, 0.65f, 80, Fp, Ft), Nx19Method::Gcnm);
    EXPECT_EQ(calcNx19AdjustFactors(Nx19Method::Automatic, 10, 5, 0.75f, 70, Fp, Ft), Nx19Method::Gcnm);
    EXPECT_NEAR(Fp, 671.4 / 708.6185, 1e-6);
    EXPECT_NEAR(Ft, 359.46 / 386.551, 1e-6);

    for (const int method : {0, int{Nx19Method::Gcn}}) { // no method; no positive denominator
        // Cleared first, so that the 1s checked below must have been written by the call.
        Fp = Ft = 0;
        EXPECT_EQ(calcNx19AdjustFactors(method, 0, 100, 0.1f, 0, Fp, Ft), method);
        EXPECT_TRUE(Fp == 1 && Ft == 1);
    }
}

TEST(Nx19, AgreesWithAga8OnALeanGas)
{
    for (const CsvRow& row : readReferenceTable("gas/aga8_detail.csv")) {
        if (row.text("gas") != "gulf_coast")
            continue;
        float Fp = 0, Ft = 0;
        u32 status = 0;
        calcNx19AdjustFactors(Nx19Method::Gcn, single(row, "CO2"), single(row, "N2"), 0.581078f, 0, Fp, Ft);
        const float Fpv =
            calcNx19Fpv(Fp, Ft, single(row, "pressure_psia"), single(row, "temperature_degF"), nullptr, status);
        EXPECT_EQ(status, 0u);
        // This compares two different methods, so 4e-3 measures their agreement, not rounding.
        EXPECT_NEAR(Fpv / std::sqrt(row.number("z_base") / row.number("z")), 1, 4e-3);
        EXPECT_NEAR(calcNx19BaseTerm(Ft, 60), row.number("z_base"), 1e-4);
    }
}

TEST(Nx19, MatchesAnIndependentCalculationInEveryRange)
{
    const struct {
        float psia, degF;
        double Fpv;
    } cases[]{{1000, 120, 1.051284}, {800, 40, 1.078215},   {1600, 20, 1.196553}, {1600, -30, 1.368454},
              {3000, 60, 1.134689},  {4000, 220, 1.011967}, {500, -80, 1.091906}};
    for (const auto [psia, degF, expected] : cases) {
        u32 status = 0;
        // Factors of 0 count as unset, so these cases depend on pressure and temperature alone.
        EXPECT_NEAR(calcNx19Fpv(0, 0, psia, degF, nullptr, status), expected, 3e-6) << psia << ' ' << degF;
        EXPECT_EQ(status, 0u);
    }
}

TEST(Nx19, HostileInputsGiveAStatusAndANeutralResult)
{
    const auto expectFailure = [](float Fp, float Ft, float psia, float degF) {
        u32 status = 0;
        // Starts at the neutral value, so the check holds whether a failing call writes 1 or
        // leaves Z alone.
        float Z = 1;
        EXPECT_EQ(calcNx19Fpv(Fp, Ft, psia, degF, &Z, status), 1);
        EXPECT_TRUE(status == 1 && Z == 1);
    };
    for (const float bad : hostileValues) {
        SCOPED_TRACE(bad);
        expectFailure(1, 1, bad, 60);
        expectFailure(1, 1, 500, bad - 460);
        // Written as a negation so that NaN, for which every ordered comparison is false, still
        // reaches the checks.
        if (!(bad <= 0)) { // a factor that is not positive counts as unset
            expectFailure(bad, 1, 500, 60);
            expectFailure(1, bad, 500, 60);
        }
    }
}

} // namespace
} // namespace qd::test
