#include "measurement/MeterResults.h"
#include "measurement/TubeRegisters.h"
#include "sumeters/SuRecords.h"
#include "sumeters/SuUnitFactors.h"
#include "sumeters/nozzle/SuNozzleFixture.h"
#include "units/UnitsRegisters.h"

#include <cmath>

namespace qd::test {
namespace {

constexpr AppRegister energyRate{3, 73};               ///< f32, units row 30
constexpr AppRegister accumulatedVolume{7, 6};         ///< f32, as stored
constexpr AppRegister todayVolume{7, 7};               ///< f32
constexpr AppRegister expansionFactor{7, 30};          ///< f32, Y
constexpr AppRegister baseDensity{7, 40};              ///< f32
constexpr AppRegister dischargeCoefficient{7, 42};     ///< f32, Cd
constexpr AppRegister diameterRatio{7, 58};            ///< f32, beta
constexpr AppRegister heatingValueByMass{31, 0};       ///< u8
constexpr AppRegister volumeAtBase{31, 3};             ///< u8, 1 the volume at base conditions, 0 at flowing ones
constexpr AppRegister fluidType{31, 4};                ///< u8, 0 natural gas, 1 water or steam
constexpr AppRegister useFixedWaterDensity{31, 5};     ///< u8
constexpr AppRegister fixedWaterDensityOnError{31, 6}; ///< u8
constexpr AppRegister calculatedWaterViscosity{31, 7}; ///< u8
constexpr AppRegister shownMassRate{32, 0};            ///< f32, units row 15
constexpr AppRegister accumulatedMass{32, 8};          ///< f32, units row 13
constexpr AppRegister accumulatedEnergy{32, 9};        ///< f32, units row 28
constexpr AppRegister reynoldsNumber{32, 18};          ///< f32, of the last period
constexpr AppRegister flowingDensity{32, 19};          ///< f32, of the last period

TEST_F(SuNozzle, MeasuresGasThroughANozzleAndAnOrificePlate)
{
    const struct {
        double method, beta, cd, y, lbmPerHour, reynolds;
    } cases[] = {// beta: 2 (1 - 8 x 9.25e-6) / (4.026 (1 - 8 x 6.2e-6)) at 60 deg F
                 {2, 0.4967588, 0.9947448, 0.9954706, 18320.16, 2790484},
                 {10, 0.4967588, 0.6026929, 0.9979437, 11127.34, 1694890}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        set(TubeRegister::calcMethod, c.method);
        device.step(2);
        EXPECT_NEAR(get(diameterRatio), c.beta, 1e-5);
        EXPECT_NEAR(get(dischargeCoefficient), c.cd, 1e-5);
        EXPECT_NEAR(get(expansionFactor), c.y, 1e-5);
        EXPECT_THAT(get(OrificeRegister::periodMassRate), WithinPpm(c.lbmPerHour, 20));
        EXPECT_THAT(get(reynoldsNumber), WithinPpm(c.reynolds, 20));
        EXPECT_THAT(get(DifferentialResults::flowRate), WithinPpm(get(OrificeRegister::periodVolumeRate), 10))
            << "the second's estimate";
        EXPECT_EQ(get(TubeRegister::calcMethod), c.method);
    }
}

constexpr double poundsPerTon = 2000;
constexpr double hoursPerDay = 24;

/// Water through the 3.068 by 1.5 inch nozzle of the reference figures, at 100 inH2O.
struct SuNozzleOnWater : SuNozzle {
    SuNozzleOnWater()
    {
        set(fluidType, 1);
        set(volumeAtBase, 0);
        set(calculatedWaterViscosity, 1);
        set(DpRegister::pipeDiameter, 3.068);
        set(DpRegister::orificeDiameter, 1.5);
        set(TubeRegister::fixedTemperature, 150);
        set(TubeRegister::fixedPressure, 500);
    }
};

struct WaterCase {
    const char* what;
    double degF, psia, kgPerM3, cd, lbmPerHour, reynolds;
};

TEST_F(SuNozzleOnWater, MeasuresWaterAndSteamWithTheTableDensityAndViscosity)
{
    const WaterCase cases[] = {{"water", 150, 500, 981.5935, 0.9892723, 64532.96, 308045.8},
                               {"steam", 500, 200, 5.881111, 0.9914002, 5038.951, 561045.1}};
    for (const WaterCase& c : cases) {
        SCOPED_TRACE(c.what);
        set(TubeRegister::fixedTemperature, c.degF);
        set(TubeRegister::fixedPressure, c.psia);
        device.step(2);
        EXPECT_THAT(get(flowingDensity), WithinPpm(c.kgPerM3, 100));
        EXPECT_THAT(get(dischargeCoefficient), WithinPpm(c.cd, 100));
        EXPECT_THAT(get(OrificeRegister::periodMassRate), WithinPpm(c.lbmPerHour, 100));
        EXPECT_THAT(get(reynoldsNumber), WithinPpm(c.reynolds, 100));
        EXPECT_EQ(get(expansionFactor), 1);
        EXPECT_THAT(get(DifferentialResults::flowRate), WithinPpm(get(OrificeRegister::periodVolumeRate), 10))
            << "the second's estimate";
        EXPECT_THAT(get(baseDensity), WithinPpm(999.0156, 100)); // at 60 deg F and 14.73 psia
        if (c.degF == 150) {
            EXPECT_THAT(get(OrificeRegister::periodVolumeRate),
                        WithinPpm(1053.103, 100)); // CF/h, at flowing conditions
        }
    }
}

/// 32.0 and an energy rate by mass turn the volume rate back into the mass that it was found from, by the density of
/// the conditions that the volume is at: the table's water at base or at flowing conditions, or the gas as it flows.
TEST_F(SuNozzleOnWater, ShowsTheMassRateOfTheVolumeAtEitherConditions)
{
    const struct {
        const char* what;
        double fluid, volumeAtBase, lbmPerHour;
    } cases[] = {{"water, flowing", 1, 0, 64532.96}, {"water, base", 1, 1, 64532.96}, {"gas, flowing", 0, 0, 18320.16}};
    set(heatingValueByMass, 1);
    set(TubeRegister::heatingValue, 23000); // Btu/lbm
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set(fluidType, c.fluid);
        set(volumeAtBase, c.volumeAtBase);
        if (c.fluid == 0) { // the gas of the reference nozzle
            set(DpRegister::pipeDiameter, 4.026);
            set(DpRegister::orificeDiameter, 2.0);
            set(TubeRegister::fixedTemperature, 60);
        } else {
            set(DpRegister::pipeDiameter, 3.068);
            set(DpRegister::orificeDiameter, 1.5);
            set(TubeRegister::fixedTemperature, 150);
        }
        device.step(2);
        const double lbmPerDay = c.lbmPerHour * hoursPerDay;
        EXPECT_THAT(get(shownMassRate), WithinPpm(lbmPerDay / poundsPerTon, 100));
        EXPECT_THAT(get(energyRate), WithinPpm(23000 * lbmPerDay / 1000, 100)); // MBtu/d
    }
}

TEST_F(SuNozzleOnWater, LogsTheWaterDensitiesInTheirOwnUnits)
{
    set(TubeRegister::logPeriod, 60);
    device.step(130);
    EXPECT_THAT(get(SuArray::LogFlowingDensityByAge, 0), WithinPpm(981.5935, 100)); // kg/m3
    EXPECT_THAT(get(SuArray::LogBaseDensityByAge, 0), WithinPpm(999.0156, 100));
    EXPECT_THAT(get(SuArray::DayFlowingDensityByAge, 0), WithinPpm(981.5935, 100));
}

TEST_F(SuNozzleOnWater, TakesTheDensityAtTheTableEdgeForWaterBelowIt)
{
    set(TubeRegister::fixedTemperature, 32.0533); // deg F, just inside the table
    device.step(2);
    const double atEdge = get(flowingDensity);
    // IF97 near 0 deg C and 34.5 bar: 999.84 kg/m3 at 1 bar, compressed by 5.09e-5 a bar.
    EXPECT_THAT(atEdge, WithinPpm(1001.55, 300));
    const double volume = get(accumulatedVolume);

    set(TubeRegister::fixedTemperature, 20);
    device.step(2);
    EXPECT_FLOAT_EQ(get(flowingDensity), atEdge);
    EXPECT_GT(get(accumulatedVolume), volume);
    EXPECT_TRUE(std::isfinite(get(OrificeRegister::periodMassRate)));
}

/// The fixed density, 32.3663 in the units of row 8: always, or for a point outside the table, which is flagged
/// either way, also where the viscosity is calculated and in range.
TEST_F(SuNozzleOnWater, TakesTheFixedWaterDensityAlwaysOrOnError)
{
    set(useFixedWaterDensity, 1);
    device.step(2);
    EXPECT_THAT(get(flowingDensity), WithinPpm(32.3663, 10));
    EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));

    set(useFixedWaterDensity, 0);
    set(fixedWaterDensityOnError, 1);
    device.step(2);
    EXPECT_THAT(get(flowingDensity), WithinPpm(981.5935, 100));
    set(TubeRegister::fixedPressure, 4); // psia, below the table
    device.step(2);
    EXPECT_THAT(get(flowingDensity), WithinPpm(32.3663, 10));
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
}

TEST_F(SuNozzleOnWater, TheFixedWaterDensityFollowsItsRow)
{
    set(useFixedWaterDensity, 1);
    set(UnitsArray::codes, SuRow::density, UnitCode::lbmPerFt3);
    device.step(2);
    EXPECT_THAT(get(flowingDensity), WithinPpm(32.3663 / 16.01846, 10)); // the same water, in lbm/ft3
}

TEST_F(SuNozzle, FlagsANozzleOnGasMeasuredWithoutItsExpansionFactor)
{
    device.step(2);
    EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::OfCalculation));
    set(TubeRegister::factors1992, 0);
    device.step(2);
    EXPECT_EQ(get(expansionFactor), 1);
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::OfCalculation));
    set(TubeRegister::calcMethod, 10); // the orifice plate's form does not flag it
    device.step(2);
    EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::OfCalculation));
}

TEST_F(SuNozzle, RefusesChoicesThatNothingCalculates)
{
    for (const u32 index : {3u, 4u}) {
        EXPECT_EQ(writeRegDouble(at(31, index), 2), 0u);
        set(31, index, 1);
    }
    EXPECT_EQ(get(volumeAtBase), 1);
    EXPECT_EQ(get(fluidType), 1);
}

TEST_F(SuNozzle, ADifferentialAboveTheStaticPressureMeasuresWithoutExpansion)
{
    device.step(2);
    const AppRegister totals[] = {todayVolume, accumulatedVolume, accumulatedMass, accumulatedEnergy};
    std::vector<double> before;
    for (const AppRegister total : totals)
        before.push_back(get(total));
    set(OrificeRegister::fixedDp, 20000); // inH2O, above 500 psia
    device.step(2);
    EXPECT_EQ(get(expansionFactor), 1);
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::OfCalculation));
    for (size_t i = 0; i < before.size(); ++i) {
        const double now = get(totals[i]);
        EXPECT_TRUE(std::isfinite(now) && now >= before[i]) << int{totals[i].array} << "." << totals[i].index;
    }
}

TEST_F(SuNozzle, APowerCutCostsNoSecondThatWasMeasured)
{
    startWorkedGas();
    set(TubeRegister::logPeriod, 60);
    expectCutsLoseNothing({{7, 6}, {7, 7}}, 60);
}

TEST_F(SuNozzle, ALongPeriodBillsItsIntegralValueTimesTheMultiplierOfItsAverages)
{
    expectALongPeriodIntegrates(300, 20, 180);
}

} // namespace
} // namespace qd::test
