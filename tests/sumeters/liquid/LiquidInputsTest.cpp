#include "sumeters/liquid/SuLiquidFixture.h"

#include <cmath>

namespace qd::test {
namespace {

constexpr double litresPerUsGallon = 3.785411784, kgPerLbm = 0.45359237, kgPerUsTon = 907.18474;

/// Crude of 865.0 kg/m3 at base conditions, measured at base conditions too, so that CTL and CPL are 1.
struct CrudeAtBase : SuLiquid {
    CrudeAtBase()
    {
        enter(0, 0, 865.0, false);
        conditions(60.0, 14.7);
    }
};

TEST_F(CrudeAtBase, TakesPulsesOfMassAtTheFlowingDensity)
{
    set(35, 12, 1); // 5 kg a pulse, 50 kg a second
    set(1, 6, 60);
    set(7, 4, 10);
    device.step(130);
    const double gallonsPerSecond = 50 / 865.0 * 1000 / litresPerUsGallon;
    // Each flow period's rate is its own: six flow periods in a calculation period change nothing.
    EXPECT_THAT(get(36, 62), WithinPpm(gallonsPerSecond * 3600 / 42, 5));
    EXPECT_THAT(get(36, 6), WithinPpm(50.0 * 86400 / kgPerUsTon, 5));
    EXPECT_THAT(get(36, 0), WithinPpm(3000 / kgPerLbm, 5));
    EXPECT_THAT(get(36, 26), WithinPpm(gallonsPerSecond * 60, 5));
}

TEST_F(SuLiquid, MeasuresTheMassOfNglEnteredAtBaseConditions)
{
    set(35, 12, 1);
    set(36, 20, 150);
    enter(8, 100, 0.5070, false);
    conditions(90.0, 400.0);
    device.step(3);
    // Its flowing density is the base one times CTPL, through which the mass comes back whole.
    EXPECT_THAT(get(36, 5), WithinPpm(506.5011 * 0.948600 * 1.012560, 5));
    EXPECT_THAT(get(36, 0), WithinPpm(50 / kgPerLbm, 5));
}

TEST_F(SuLiquid, TakesRatesInTheUnitsOfTheirRows)
{
    enter(0, 0, 865.0, false);
    conditions(60.0, 14.7);
    set(35, 12, 2);
    connect(3, RegAddr{});
    ASSERT_EQ(writeRegister(at(39, 1), bytesOf(at(31, 1))), sizeof(RegAddr));
    set(31, 1, 600); // US gal a minute, row 24
    device.step(3);
    EXPECT_THAT(get(36, 26), WithinPpm(10.0, 2));
    EXPECT_THAT(get(36, 62), WithinPpm(600.0 * 60 / 42, 2));

    set(35, 12, 3);
    ASSERT_EQ(writeRegister(at(39, 2), bytesOf(at(31, 1))), sizeof(RegAddr));
    set(31, 1, 3600); // lbm an hour, row 14
    device.step(3);
    EXPECT_THAT(get(36, 0), WithinPpm(1.0, 5));
}

TEST_F(SuLiquid, KeepsStandardVolumesInTheirOwnRows)
{
    enter(0, 0, 865.0, false);
    conditions(104.0, 314.7);
    set(16, 16, UnitCode::barrel);
    set(16, 19, UnitCode::barrel); // per minute, as before
    device.step(3);
    EXPECT_NEAR(get(36, 26), 50, 5e-6);
    EXPECT_THAT(get(36, 27), WithinPpm(49.07213 / 42, 2));
    EXPECT_THAT(get(36, 63), WithinPpm(4206.182, 2));
    EXPECT_THAT(get(36, 50) + get(36, 51), WithinPpm(get(36, 49), 1));
}

TEST_F(SuLiquid, GivesNoVolumeForAnUnsoundCorrection)
{
    enter(0, 0, 865.0, false);
    conditions(60.0, 114.7);
    device.step(3);
    const double before[] = {get(36, 47), get(36, 49), get(36, 9)};
    ASSERT_GT(before[1], 0);

    conditions(60.0, 300000); // CPL turns negative beyond 1 / Fp
    device.step();
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
    EXPECT_EQ(get(36, 26), 0);
    EXPECT_EQ(get(36, 28), 0);
    EXPECT_EQ(get(36, 0), 0);
    const double after[] = {get(36, 47), get(36, 49), get(36, 9)};
    for (size_t i = 0; i < std::size(after); ++i)
        EXPECT_EQ(after[i], before[i]) << i;
}

TEST_F(SuLiquid, ConvergesWithEitherFactorLeftOut)
{
    enter(0, 0, 850.0, true);
    conditions(95.0, 514.7);
    for (const auto& [ctl, cpl] : {std::pair{1, 0}, {0, 1}}) {
        set(35, 10, ctl);
        set(35, 11, cpl);
        device.step(2);
        EXPECT_EQ(get(35, 15), 0) << ctl << cpl;
        EXPECT_THAT(get(36, 27), WithinPpm(50 * (ctl ? get(36, 33) : 1) * (cpl ? get(36, 34) : 1), 2));
    }
}

TEST_F(SuLiquid, TakesTheMeasuredSedimentAndWaterWithinItsRange)
{
    enter(0, 0, 865.0, false);
    set(35, 19, 0);
    ASSERT_EQ(writeRegister(at(39, 3), bytesOf(RegAddr{slot, 36, 73})), sizeof(RegAddr));
    set(36, 73, 150);
    device.step(2);
    EXPECT_EQ(get(36, 31), 0);
    EXPECT_EQ(get(36, 29), 0);
    EXPECT_EQ(get(36, 30), get(36, 28));
}

} // namespace
} // namespace qd::test
