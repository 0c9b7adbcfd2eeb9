#include "sumeters/liquid/LiquidRunRegisters.h"
#include "sumeters/liquid/SuLiquidFixture.h"
#include "units/UnitsRegisters.h"

#include <cmath>

namespace qd::test {
namespace {

using namespace TubeRegister;
constexpr AppRegister product{35, 2};           ///< u8
constexpr AppRegister densityEnteredAs{35, 13}; ///< u8, the unit of 36.42
constexpr AppRegister enteredDensity{36, 42};   ///< f32, raw, as entered

TEST_F(SuLiquid, LimitsAnEnteredDensityToItsProductInTheUnitsOfEntry)
{
    const struct {
        u8 product, enteredAs;
        double written, stored;
        int unitCode; // of units row 70
    } cases[] = {
        {0, 0, 2000, 1201.8, 0},     // crude's upper limit
        {0, 0, 300, 470.5, 0},       // and its lower one
        {7, 0, 1005, 999.97, 0},     // water
        {8, 0, 150, 209.7, 0},       // NGL
        {0, 101, 5, 5, 10},          // API gravity within the range
        {0, 101, -20, -13.8758, 10}, // 1267.8 kg/m3, brought back to crude's limit in API gravity
        {0, 99, 60, 60, 1},          // lbm/ft3
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.product} << ", entered as " << int{c.enteredAs} << ": " << c.written);
        set(product, c.product);
        set(densityEnteredAs, c.enteredAs);
        EXPECT_EQ(get(UnitsRegister::code.next(70)), c.unitCode);
        EXPECT_EQ(get(densityEnteredAs), c.enteredAs);
        set(enteredDensity, c.written);
        EXPECT_NEAR(get(enteredDensity), c.stored, 1e-4 * std::abs(c.stored));
    }
}

TEST_F(SuLiquid, AnEnteredDensityKeepsItsMeaningWhenItsUnitChanges)
{
    // 850 kg/m3 of crude, entered in one way after another (35.13) or by the unit of row 70 itself (16.70); water
    // at 60 deg F is 999.016 kg/m3, and API gravity 141360.764 / (x + 131.5) kg/m3.
    set(product, 0);
    set(densityEnteredAs, 0);
    set(enteredDensity, 850);
    const struct {
        u32 array, index, value;
        double entered;
    } cases[] = {
        {35, 13, 1, 0.85},                       // g/cc
        {35, 13, 101, 141360.764 / 850 - 131.5}, // API gravity, 34.8068
        {35, 13, 100, 850 / 999.016},            // relative density
        {35, 13, 99, 850 / 16.018463},           // lbm/ft3
        {16, 70, UnitCode::kgPerM3, 850},        // the row by hand
        {16, 70, UnitCode::gPerCm3, 0.85},
        {35, 13, 0, 850},
    };
    for (const auto& [array, index, value, entered] : cases) {
        SCOPED_TRACE(testing::Message() << array << "." << index << " = " << value);
        set(array, index, value);
        EXPECT_THAT(get(enteredDensity), WithinPpm(entered, 5));
        EXPECT_THAT(get(36, 21), WithinPpm(850, 5)) << "in the kg/m3 of row 71";
    }
}

TEST_F(SuLiquid, ShowsDensitiesAsGravitiesWhereItsRowSaysSo)
{
    enter(0, 0, 865.0, false);
    const struct {
        u8 code;
        double expected; // of 865.0 kg/m3, with water at 60 deg F of 999.016 kg/m3
    } cases[] = {{UnitCode::apiGravity, 31.92285}, {UnitCode::relativeDensity, 0.865852}};
    for (const auto& [code, expected] : cases) {
        set(UnitsRegister::code.next(71), code);
        device.step(2);
        EXPECT_NEAR(get(36, 4), expected, 2e-4) << int{code};
        EXPECT_THAT(get(51, 39), WithinPpm(865.0, 1));
    }
}

TEST_F(SuLiquid, RecordsASerialNumberOnlyWhenItChanges)
{
    const auto write = [&](u32 index, std::string_view text) { EXPECT_EQ(writeRegString(at(50, index), text), 24u); };
    EXPECT_EQ(eventsOf([&] { write(0, "BODY-1"); }), std::vector<int>{703});
    EXPECT_TRUE(eventsOf([&] { write(0, "BODY-1"); }).empty());
    EXPECT_EQ(eventsOf([&] { write(1, "INSIDE-7"); }), std::vector<int>{716});
    EXPECT_EQ(regString(at(50, 0)), "BODY-1");
}

TEST_F(SuLiquid, ShowsTheFlowingPressureAsGaugeUnlessToldOtherwise)
{
    set(fixedPressure, 114.7);
    device.step();
    EXPECT_NEAR(get(LiquidRunRegister::flowingPressure), 100.0, 1e-4);
    set(logGaugePressure, 0);
    device.step();
    EXPECT_NEAR(get(LiquidRunRegister::flowingPressure), 114.7, 1e-4);
}

TEST_F(SuLiquid, ContinuesItsIndexOverARestartEarlyInTheDay)
{
    enter(0, 0, 865.0, false);
    set(logPeriod, 60);
    stepToEndOf(60);
    device.step(20);
    restart();
    stepToEndOf(60);
    const std::vector<u8> record = bytesAt(TubeArray::LogsByAge, 0);
    const auto f32 = [&](size_t at) { return static_cast<double>(load<float>(record, at)); };
    // The index ran on from where the period began, by all that the period measured, the seconds before the
    // restart among them.
    EXPECT_GT(f32(58), 20 * 50 / 42.0);
    EXPECT_THAT(f32(90) - f32(86), WithinPpm(f32(58), 5));
    EXPECT_THAT(f32(86), WithinPpm(load<float>(bytesAt(TubeArray::LogsByAge, 1), 90), 1));
}

TEST_F(SuLiquid, APowerCutCostsNoSecondThatWasMeasured)
{
    set(logPeriod, 60);
    expectCutsLoseNothing({{7, 8}, {7, 7}, {7, 12}, {7, 11}}, 60);
}

} // namespace
} // namespace qd::test
