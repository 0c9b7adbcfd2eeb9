/*
 * Checks the table of water densities, the lookup that interpolates in it, the choice between
 * lookup and fixed density, and the viscosity formula. Rows of the table are temperatures in deg
 * F, columns are pressures in psia, and each column has its own point on the saturation line. The
 * table is tested first, because the lookup tests take its figures as their truth. Density jumps
 * at the saturation line, so the lookup tests either keep clear of it or probe each side on
 * purpose.
 */
#include "gasprops/steam/WaterProperties.h"
#include "gasprops/steam/SteamGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace qd::steam {
namespace {

// Multiplying a table density by this gives kg/m3, the unit of some expected figures below.
constexpr float kgPerM3 = 16.01846f; // in a lbm/ft3

size_t columnOf(float psia)
{
    // The pressure must equal a column's exactly. Any other value yields an index one past the
    // last column; the same goes for the temperature in gridAt.
    return static_cast<size_t>(std::find(gridPressuresPsia.begin(), gridPressuresPsia.end(), psia) -
                               gridPressuresPsia.begin());
}

float gridAt(float degF, float psia)
{
    const auto row = std::find(gridTemperaturesDegF.begin(), gridTemperaturesDegF.end(), degF);
    return gridDensitiesLbmPerFt3[static_cast<size_t>(row - gridTemperaturesDegF.begin())][columnOf(psia)];
}

TEST(SteamGrid, HoldsTheTellingFiguresOfTheTable)
{
    // Each tolerance is half a unit in the last figure given. At 210 deg F the table holds steam
    // at 5 psia and water at 15 psia, so swapped columns would be noticed at once.
    const struct {
        float degF, psia, lbmPerFt3, tolerance;
    } cases[] = {
        {32.05f, 5, 62.42f, 0.005f},  {32.05f, 3000, 63.06f, 0.005f}, {210, 5, 0.0126f, 0.00005f},
        {210, 15, 59.88f, 0.005f},    {710, 5, 0.00718f, 0.000005f},  {710, 2000, 3.908f, 0.0005f},
        {710, 3000, 8.769f, 0.0005f},
    };
    for (const auto& [degF, psia, lbmPerFt3, tolerance] : cases)
        EXPECT_NEAR(gridAt(degF, psia), lbmPerFt3, tolerance) << degF << " deg F, " << psia << " psia";
}

TEST(SteamGrid, EveryPointLiesOnItsSideOfTheSaturationLine)
{
    for (size_t row = 0; row < gridTemperatureCount; ++row)
        for (size_t column = 0; column < gridPressureCount; ++column) {
            const SaturationPoint& saturation = saturationLine[column];
            const float density = gridDensitiesLbmPerFt3[row][column];
            // Below its column's boiling temperature a point must be at least as dense as
            // saturated water, otherwise no denser than saturated steam. The margin of 0.1 percent
            // leaves room for rounded figures.
            if (gridTemperaturesDegF[row] < saturation.degF)
                EXPECT_GT(density, saturation.liquidLbmPerFt3 * 0.999f) << row << ' ' << column;
            else
                EXPECT_LT(density, saturation.vapourLbmPerFt3 * 1.001f) << row << ' ' << column;
        }
}

TEST(WaterDensity, InterpolatesWithinACell)
{
    // Cells that the saturation line misses, each way; then the grid's own points.
    EXPECT_NEAR(lookupWaterDensity(150, 500).lbmPerFt3 * kgPerM3, 981.5935f, 981.5935f * 1e-5f);
    EXPECT_NEAR(lookupWaterDensity(500, 200).lbmPerFt3 * kgPerM3, 5.881111f, 5.881111f * 1e-5f);
    EXPECT_NEAR(lookupWaterDensity(60, 14.73f).lbmPerFt3 * kgPerM3, 999.0156f, 999.0156f * 1e-5f);
    // On a grid point the interpolation must give back the stored value. None of these points, 710
    // deg F and 3000 psia among them, may be flagged as outside the table.
    for (const auto& [degF, psia] : {std::pair{110.f, 50.f}, {710.f, 2000.f}, {385.f, 150.f}, {35.001f, 3000.f}}) {
        const WaterDensity found = lookupWaterDensity(degF, psia);
        EXPECT_FLOAT_EQ(found.lbmPerFt3, gridAt(degF, psia)) << degF << ' ' << psia;
        EXPECT_EQ(found.rangeFlags, 0u);
    }
}

// A point less than half a degree from the line is moved to half a degree, without changing sides.
// So 212.5 deg F is read as 212.49, and 213.2 as 213.49. The two densities differ by some 1600
// times, which is why the side matters more than the distance.
TEST(WaterDensity, KeepsHalfADegreeFromTheSaturationLineOnTheSideOfThePoint)
{
    // 15 psia boils at 212.99 deg F.
    EXPECT_EQ(lookupWaterDensity(212.5f, 15).lbmPerFt3, lookupWaterDensity(212.49f, 15).lbmPerFt3);
    EXPECT_NEAR(lookupWaterDensity(212.49f, 15).lbmPerFt3, 59.816f, 0.01f);
    EXPECT_EQ(lookupWaterDensity(213.2f, 15).lbmPerFt3, lookupWaterDensity(213.49f, 15).lbmPerFt3);
    EXPECT_NEAR(lookupWaterDensity(213.49f, 15).lbmPerFt3, 0.0380f, 0.0001f);
}

TEST(WaterDensity, TakesEachPhaseFromItsOwnValuesWhereTheLineCrossesBothRows)
{
    // Between 5 and 15 psia the line runs from 162 to 213 deg F, across the whole cell of 185 to 210 deg F. The
    // figures are IAPWS-IF97's; a straight line between the phases would be wrong by 100 times. The line is the
    // table's, straight between its columns: 197.75 deg F at 12 psia.
    const struct {
        float degF, psia, lbmPerFt3, tolerance;
    } cases[] = {{200, 14, 60.121f, 0.05f},
                 {186, 12, 60.45f, 0.05f},
                 {200, 6, 0.015372f, 0.0002f},
                 {205, 12, 0.030712f, 0.0005f}};
    // The line lies near 208 deg F at 14 psia and near 167 deg F at 6 psia. The first two cases
    // are therefore water and the last two steam, though 200 deg F occurs on both sides.
    for (const auto& [degF, psia, lbmPerFt3, tolerance] : cases)
        EXPECT_NEAR(lookupWaterDensity(degF, psia).lbmPerFt3, lbmPerFt3, tolerance) << degF << ' ' << psia;
}

TEST(WaterDensity, GivesOneValueOnAnEdgeFromEitherCell)
{
    // Either side of every column and every row, away from the saturation line, where the density jumps.
    const float step = 1e-3f;
    // The first and last columns are left out, as they have a cell on one side only. A step of
    // 0.001 psi to either side lands in neighbouring cells, whose values must agree within 0.1
    // percent.
    for (size_t column = 1; column + 1 < gridPressureCount; ++column)
        for (float degF = 33; degF < 709; degF += 1.7f) {
            const float psia = gridPressuresPsia[column];
            if (std::abs(degF - saturationLine[column].degF) < 2)
                continue;
            const float below = lookupWaterDensity(degF, psia - step).lbmPerFt3;
            const float above = lookupWaterDensity(degF, psia + step).lbmPerFt3;
            EXPECT_NEAR(below, above, 1e-3f * below) << degF << " deg F, " << psia << " psia";
        }
    // The same across the rows, with the pressure midway between two columns so that only the row
    // edge is crossed.
    for (size_t row = 1; row + 1 < gridTemperatureCount; ++row)
        for (size_t column = 0; column + 1 < gridPressureCount; ++column) {
            const float degF = gridTemperaturesDegF[row];
            const float psia = (gridPressuresPsia[column] + gridPressuresPsia[column + 1]) / 2;
            // The line is straight between columns, so at the middle pressure it stands at the
            // mean of the two boiling temperatures.
            const float saturation = (saturationLine[column].degF + saturationLine[column + 1].degF) / 2;
            if (std::abs(degF - saturation) < 2)
                continue;
            const float below = lookupWaterDensity(degF - step, psia).lbmPerFt3;
            const float above = lookupWaterDensity(degF + step, psia).lbmPerFt3;
            EXPECT_NEAR(below, above, 1e-3f * below) << degF << " deg F, " << psia << " psia";
        }
}

TEST(WaterDensity, HoldsInputsOutsideTheTableAndSaysWhich)
{
    // An input outside is held at the table's edge: 4 psia gives the density found just inside 5
    // psia.
    const WaterDensity thin = lookupWaterDensity(100, 4);
    EXPECT_EQ(thin.rangeFlags, PressureBelowTable);
    EXPECT_EQ(thin.lbmPerFt3, lookupWaterDensity(100, 5.00015f).lbmPerFt3);
    // One flag for each input, so both can be reported together.
    EXPECT_EQ(lookupWaterDensity(20, 3500).rangeFlags, TemperatureBelowTable | PressureAboveTable);
    EXPECT_EQ(lookupWaterDensity(20, 3500).lbmPerFt3, lookupWaterDensity(32.0533f, 3000).lbmPerFt3);
    EXPECT_EQ(lookupWaterDensity(800, 100).rangeFlags, TemperatureAboveTable);
    // NaN is neither above nor below a limit, so it has to be given a side; it counts as below.
    EXPECT_EQ(lookupWaterDensity(std::nanf(""), std::nanf("")).rangeFlags, TemperatureBelowTable | PressureBelowTable);

    // The fixed density stands in only when the lookup leaves the table, and outOfTable is still
    // reported. Without this choice the density held at the edge is used.
    const WaterDensityChoice fallBack{.useFixedOnError = true, .fixedLbmPerFt3 = 62};
    EXPECT_EQ(flowingWaterDensity(100, 4, fallBack).lbmPerFt3, 62);
    EXPECT_TRUE(flowingWaterDensity(100, 4, fallBack).outOfTable);
    EXPECT_EQ(flowingWaterDensity(100, 4, {}).lbmPerFt3, thin.lbmPerFt3);
    EXPECT_TRUE(flowingWaterDensity(100, 4, {}).outOfTable);
    EXPECT_EQ(flowingWaterDensity(100, 50, fallBack).lbmPerFt3, lookupWaterDensity(100, 50).lbmPerFt3);
    // With useFixed the table has no say, so the same 4 psia is not reported as outside.
    const FlowingWaterDensity fixed = flowingWaterDensity(100, 4, {.useFixed = true, .fixedLbmPerFt3 = 61});
    EXPECT_EQ(fixed.lbmPerFt3, 61);
    EXPECT_FALSE(fixed.outOfTable);
}

TEST(WaterViscosity, FollowsTheFormulationWithinItsRange)
{
    // Water at 20 deg C and one atmosphere: 1.0016 mPa s.
    const WaterViscosity cold = waterViscosity(293.15f, 1.01325f, 998.21f);
    EXPECT_TRUE(cold.inRange);
    EXPECT_NEAR(cold.centipoise, 1.0016f, 0.002f);

    // Each pair breaks one limit: the upper temperature, the upper pressure, zero temperature,
    // zero pressure. The first two show that the upper limits themselves are already outside. The
    // result is then 1 centipoise, near that of cold water, and inRange tells it from a computed
    // one.
    for (const auto& [kelvin, bar] : {std::pair{1073.15f, 10.f}, {400.f, 1000.f}, {0.f, 10.f}, {400.f, 0.f}}) {
        const WaterViscosity out = waterViscosity(kelvin, bar, 900);
        EXPECT_FALSE(out.inRange) << kelvin << ' ' << bar;
        EXPECT_EQ(out.centipoise, 1);
    }
}

} // namespace
} // namespace qd::steam
