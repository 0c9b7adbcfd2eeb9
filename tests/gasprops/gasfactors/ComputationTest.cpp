/*
 * Runs whole gas quality calculations through the GasFactors fixture: a test writes settings,
 * calls calculate with an analysis, and reads the results from the structure or by point index.
 * Expected numbers are mostly worked out by hand from methane's table values, so each setting
 * shows up as a known factor. Other tests follow the values onward to the meter run, through unit
 * changes and restarts, and into failures.
 */
#include "GasFactorsFixture.h"
#include "gasprops/gasfactors/WetDryComposition.h"

#include <cmath>

namespace qd::test {
namespace {

using Code = GasComponentCode;
const GasComposition methane = mixtureOf({{Code::C1, 100}});
// Carries a table value from 14.696 to 14.73 psia: 1010 becomes 1012.34 Btu/ft3.
constexpr double ratio = 14.73 / 14.696;

TEST_F(GasFactors, TheDefaultTableGivesTheReferenceQuality)
{
    // Method 5 is held to the detail method's z_base within 2e-6. Methods 1 and 0 reach Z by
    // another route, so their tolerances are wider.
    for (const u8 method : {5, 1, 0}) {
        writeByte(compressibilityMethod, method);
        for (const CsvRow& row : readReferenceTable("gas/gas_quality.csv")) {
            SCOPED_TRACE(row.text("gas") + " by method " + std::to_string(method));
            const CsvRow detail = referenceRow(row.text("gas"));
            ASSERT_EQ(calculate(compositionOf(detail)), 0);
            EXPECT_NEAR(read<float>(8, 15), row.number("real_gross_btu_ft3"), method == 5 ? 0.05 : 0.15);
            EXPECT_NEAR(read<float>(8, 11), row.number("real_relative_density"), method == 5 ? 1e-4 : 1.5e-4);
            EXPECT_NEAR(read<float>(8, 13), detail.number("z_base"), method == 5 ? 2e-6 : 1.5e-4);
        }
    }
}

TEST_F(GasFactors, EachMethodAndBasisHasItsOwnRealValue)
{
    // Three values of Z for methane. With the pressure in the formula, 1 - 14.73 x 0.0116^2 =
    // 0.998018, close to the 0.998033 of the detail method; without it the result is 0.999865.
    const double aga8 = 0.99803277, byPressure = 1 - 14.73 * 0.0116 * 0.0116, plain = 1 - 0.0116 * 0.0116;
    // Ideal gas molar density P / (R T) in kmol/m3 at 14.73 psia and 60 deg F, about 0.0423.
    const double molarDensity = 14.73 * 0.006894757 / (288.705556 * 0.00831451);
    const struct {
        u8 method, basis;
        double real;
    } cases[]{
        {0, 0, 1010 * ratio / byPressure},
        {3, 3, 1010 * ratio / byPressure},
        {2, 0, 1010 / aga8},
        {4, 0, 1010 * molarDensity / plain},
        {4, 3, 1010 / plain},
        {5, 2, 1010 * molarDensity * ratio / aga8},
        {5, 1, 1010 / (0.5539 * 28.9625) * 0.002326},
        {5, 4, 0},
        {6, 0, 1010},
        {7, 0, 1010 / plain},
    };
    for (const auto [method, basis, real] : cases) {
        writeByte(compressibilityMethod, method);
        writeByte(heatingValueBasis, basis);
        EXPECT_EQ(calculate(methane), 0);
        // The unary plus prints the two bytes as numbers; a u8 would be streamed as a character.
        EXPECT_NEAR(results().realHeatingValue, real, real * 1e-6) << +method << ' ' << +basis;
        // The comparison works both ways: the Wobbe index is 0 for bases 1 and 4 and has to differ
        // from 0 for the others.
        EXPECT_EQ(results().wobbeIndex == 0, basis == 1 || basis == 4);
    }
}

TEST_F(GasFactors, ReportsInTheMeterRunsUnits)
{
    run.rows[9] = gasunits::MJPerM3;
    run.rows[64] = gasunits::litrePerM3;
    calculate(methane);
    const double Z = 0.99803277, real = 1010 * ratio / Z * 0.03725895;
    // The selected value here is the net one, hence the ratio of methane's net 909.4 to its gross
    // 1010.
    EXPECT_NEAR(results().selectedHeatingValue, real * 909.4 / 1010, 1e-4);
    // The Wobbe index uses the gross value over the root of the real relative density, in which
    // 0.99959 is the Z of air.
    EXPECT_NEAR(results().wobbeIndex, real / std::sqrt(0.5539 * 0.99959 / Z), 1e-4);
    // The last factor turns US gallons per thousand cubic feet into litres per cubic metre.
    EXPECT_NEAR(results().liquidYield, 16.91 * ratio / Z * 0.1336806, 1e-5);
    EXPECT_NEAR(results().baseDensity, 0.68007, 1e-4);
    EXPECT_NEAR(results().methaneNumber, 108.42, 0.01);
}

TEST_F(GasFactors, WaterIsCountedOnceWhetherAddedOrAnalysed)
{
    // Method 6 leaves the ideal values uncorrected, so the water balance can be checked without a
    // gas Z.
    writeByte(compressibilityMethod, 6);
    writeByte(selectedHeatingValue, 1);
    // The water fraction at saturation is its vapour pressure over the total, 0.2564 / 14.73 =
    // 0.0174, which lowers 1010 to 992.42.
    const double w = 0.2564 / 14.73;
    const double G = (0.5539 * (1 - w) + 0.62202 * w) * 0.99959;
    calculate(methane);
    EXPECT_NEAR(results().selectedHeatingValue, 1010 * (1 - w), 1e-3);
    EXPECT_NEAR(results().selectedWobbeIndex, 1010 * (1 - w) / std::sqrt(G), 1e-3);

    calculate(mixtureOf({{Code::C1, static_cast<float>(100 * (1 - w))}, {Code::H2O, static_cast<float>(100 * w)}}));
    // Water in the analysis also brings its own 50.31 x 0.0174 = 0.88, which added water does not.
    // The relative density G is the same either way, so a second helping of water would show in
    // the Wobbe index.
    const double wet = 1010 * (1 - w) + 50.31 * w;
    EXPECT_NEAR(results().selectedHeatingValue, wet, 1e-3);
    EXPECT_NEAR(results().selectedWobbeIndex, wet / std::sqrt(G), 1e-3);
    EXPECT_NEAR(results().idealHeatingValue, 1010 * (1 - w), 1e-3);
}

TEST(WetDryComposition, FoldsHeavyComponentsIntoThoseOfAga8)
{
    PerSlot<u8> codes;
    codes.fill(Code::Unused);
    std::ranges::copy(std::array<u8, 5>{Code::C1, Code::neoC5, Code::iC5, Code::HexanesPlus, Code::nC12},
                      codes.begin());
    // The fractions run parallel to the codes. neoC5 joins iC5, 0.01 + 0.03 = 0.04, and half of
    // the 0.06 of HexanesPlus goes to nC7.
    const auto split = WetDryComposition::Prepare(codes, {0.9, 0.01, 0.03, 0.06, 0}, 0)->dry21;
    EXPECT_FLOAT_EQ(split[Aga8Order::iC5], 0.04f);
    EXPECT_FLOAT_EQ(split[Aga8Order::nC7], 0.03f);

    // With 0.04 of nC12 analysed, HexanesPlus no longer puts a share into nC7, and the nC12 itself
    // is carried as nC10.
    const auto analysed = WetDryComposition::Prepare(codes, {0.9, 0, 0, 0.06, 0.04}, 0)->dry21;
    EXPECT_EQ(analysed[Aga8Order::nC7], 0);
    EXPECT_FLOAT_EQ(analysed[Aga8Order::nC10], 0.04f);
}

TEST_F(GasFactors, TheMeterRunTakesOnlyWhatCanBeTrusted)
{
    calculate(methane);
    EXPECT_FALSE(factors->HeatingValueForMeterRun() || factors->RelativeDensityForMeterRun());
    // Each source names the result it hands to the meter run; index 15, for example, is the real
    // gross heating value.
    for (const auto& [source, index] : {std::pair<u8, u16>{1, 15}, {2, 14}, {3, 18}}) {
        writeByte(heatingValueSource, source);
        EXPECT_EQ(factors->HeatingValueForMeterRun(), read<float>(8, index));
    }

    // The loop left source 3 selected, which reads index 18. Suppression puts -9999 there, and the
    // meter run must be told that there is no value instead of receiving that number. The
    // calculation still succeeds and the relative density stays available.
    editConfig([](GasFactorSettings& edited) { edited.suppressIdealHeatingValue = 1; });
    EXPECT_EQ(calculate(methane), 0);
    EXPECT_EQ(read<float>(8, 18), -9999);
    EXPECT_FALSE(factors->HeatingValueForMeterRun());
    EXPECT_TRUE(factors->RelativeDensityForMeterRun());

    editConfig([](GasFactorSettings& edited) {
        edited.tableName = "missing";
        edited.codes.fill(Code::Unused);
    });
    EXPECT_EQ(calculate(methane), GasFactorStatus::NoTable);
    EXPECT_FALSE(factors->RelativeDensityForMeterRun());
}

TEST_F(GasFactors, ImpossibleSaturationGivesAStatus)
{
    for (const float pressure : {0.1f, 0.0f}) { // below the vapour pressure of water at 60 deg F, and none
        editConfig([&](GasFactorSettings& edited) { edited.saturationPressure = pressure; });
        EXPECT_EQ(calculate(methane), GasFactorStatus::BadSaturation) << pressure;
    }
    // Switches saturation off, so the pressure of 0 left by the loop no longer matters.
    writeFloat(saturation, 0);
    EXPECT_EQ(calculate(methane), 0);
}

TEST_F(GasFactors, SaturationConditionsFollowTheRunsUnits)
{
    const auto wetHeatingValue = [&](float basePressure, float baseTemperature) {
        writeByte(selectedHeatingValue, 1);
        EXPECT_EQ(factors->Calculate(methane, 0, 0, basePressure, baseTemperature, 0.99959f), 0);
        return read<float>(8, 14);
    };
    const float customary = wetHeatingValue(14.73f, 60);
    // The same base conditions as above, 14.73 psia and 60 deg F, written in kPa and deg C.
    const auto inMetricUnits = [&] { return wetHeatingValue(101.55977f, 15.555556f); };

    run.rows[2].code = 0; // kPa
    run.rows[5].code = 0; // deg C
    // Converts the stored saturation conditions to the new units; the restart shows that the
    // converted settings were saved.
    factors->FollowOwnerUnits();
    restart();
    EXPECT_NEAR(inMetricUnits(), customary, customary * 1e-6);

    // Without the file the restart has to build its defaults, this time directly in metric units.
    ASSERT_TRUE(fileDelete("\\Run1\\GasFactor.cfg")); // a run that was metric from the start
    restart();
    EXPECT_NEAR(read<float>(8, 0), 101.55977f, 1e-4);
    EXPECT_NEAR(inMetricUnits(), customary, customary * 1e-6);
}

TEST_F(GasFactors, HostileInputsGiveAStatusAndNoResultThatIsNotFinite)
{
    // With saturation off, a failure below comes from the bad argument itself and not from the
    // water calculation.
    writeFloat(saturation, 0);
    for (const float bad : hostileValues) {
        SCOPED_TRACE(bad);
        EXPECT_NE(calculate(mixtureOf({{Code::C1, bad}})), 0);
        EXPECT_NE(factors->Calculate(methane, 0, 0, bad, 60, 1), 0);
        EXPECT_NE(factors->Calculate(methane, 0, 0, 14.73f, bad - 460, 1), 0);
        EXPECT_NE(factors->Calculate(methane, 0, 0, 14.73f, 60, bad), 0);
        // Results have to stay finite even after the failed calls above, since other code can read
        // these points at any time.
        for (u16 index = 9; index <= 18; ++index)
            EXPECT_TRUE(std::isfinite(read<float>(8, index))) << index;
        EXPECT_EQ(factors->SpeedOfSound(60, 14.73f, 60, bad, methane), 0);
    }
}

TEST_F(GasFactors, SpeedOfSoundIsInTheRunsUnitOrZero)
{
    const auto speed = [&] { return factors->SpeedOfSound(60, 14.73f, 60, 1000, methane); };
    EXPECT_NEAR(speed(), 427.51371, 2e-4);
    run.rows[34].code = 2;
    EXPECT_NEAR(speed(), 427.51371 * 3.28084, 1e-3);
    // Back to code 0, so that the application type alone is what selects feet per second here.
    run.rows[34].code = 0;
    run.identity.appType = 4;
    EXPECT_NEAR(speed(), 427.51371 * 3.28084, 1e-3);
    // Dense propane at this state has no usable answer, and the call returns 0 instead of a speed.
    EXPECT_EQ(factors->SpeedOfSound(60, 14.73f, 170.33f, 4351, mixtureOf({{Code::C3, 100}})), 0);
}

} // namespace
} // namespace qd::test
