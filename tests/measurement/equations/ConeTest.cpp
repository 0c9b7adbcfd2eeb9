/*
 * Checks that a cone meter's coefficient is interpolated over the Reynolds number, solved together
 * with the flow that depends on it, and replaced by the caller's own where the table is empty or
 * the iteration does not settle.
 */
#include "measurement/equations/Cone.h"

#include <gtest/gtest.h>

namespace qd {
namespace {

TEST(ConeTable, ExtendsALineButHoldsTheEndsOfACurve)
{
    // Two points make a line that runs on past them: at 50 it gives 0.7 - 50 x 0.001 = 0.65. With
    // the third point that end is held at 0.7.
    const ConeCoefficientPoint curve[] = {{100, 0.7f}, {200, 0.8f}, {400, 0.9f}};
    const struct {
        size_t points;
        float reynolds;
        float coefficient;
    } cases[] = {{0, 150, 0.5f}, {1, 50, 0.7f},   {1, 150, 0.7f}, {2, 50, 0.65f},  {2, 300, 0.9f},
                 {3, 50, 0.7f},  {3, 150, 0.75f}, {3, 200, 0.8f}, {3, 300, 0.85f}, {3, 900, 0.9f}};
    for (const auto& [points, reynolds, coefficient] : cases)
        EXPECT_FLOAT_EQ(lookupConeCoefficient({curve, points}, reynolds, 0.5f), coefficient)
            << points << ' ' << reynolds;

    // A second point that has been counted but not entered yet.
    EXPECT_EQ(lookupConeCoefficient({ConeCoefficientTable::defaults().points, 2}, 1e5f, 0.5f), 0.7f);
}

TEST(Cone, SolvesItsCoefficientAgainstTheFlow)
{
    const MeterGeometry geometry = calcConeGeometry(3, 4.026f);
    const ConeFlowConditions flow{50, calcGasFlowingDensity(0.6f, 100, 527.67f, 0.99f), 0.010268f};
    EXPECT_NEAR(geometry.beta, 0.66688966, 1e-6);
    EXPECT_NEAR(flow.poundsPerCubicFoot, 0.30997335, 1e-6);

    CalcStatus status{};
    const auto solved =
        calcConeFlowCoefficient({ConeType::Precision, 2, {{1e5f, 0.78f}, {2e6f, 0.84f}}}, geometry, flow, 0.6f, status);
    // 1427394 lies 0.69863 of the way from 1e5 to 2e6, so the coefficient is 0.78 + 0.69863 x 0.06
    // = 0.82192.
    EXPECT_NEAR(solved.value, 0.8219177, 1e-5);
    EXPECT_NEAR(solved.reynoldsNumber / 1427394, 1, 1e-4);
    EXPECT_FALSE(status.any());

    // So steep a curve throws the iteration from one end to the other.
    const ConeCoefficientTable cliff{ConeType::Precision, 3, {{1.2e6f, 0.9f}, {1.25e6f, 0.7f}, {1.3e6f, 0.5f}}};
    // At 0.9 the Reynolds number is about 1.56e6, which gives 0.5; at 0.5 it is about 0.87e6,
    // which gives 0.9 again.
    EXPECT_EQ(calcConeFlowCoefficient(cliff, geometry, flow, 0.6f, status).value, 0.6f);
    EXPECT_EQ(status, CalcStatusBit::CoefficientNotSettled);
}

TEST(Cone, ExpansibilityFollowsItsType)
{
    constexpr double x = 50 * 0.036092 / (1.3 * 100);
    EXPECT_NEAR(calcConeExpansibility(ConeType::Precision, 0.0625f, 50, 100, 1.3f), 1 - 0.6925 * x, 1e-7);
    EXPECT_NEAR(calcConeExpansibility(ConeType::Wafer, 0.0625f, 50, 100, 1.3f), 1 - 0.78151172 * x, 1e-7);
    // No static pressure gives 1 instead of a division by zero.
    EXPECT_EQ(calcConeExpansibility(ConeType::Wafer, 0.0625f, 50, 0, 1.3f), 1);
}

} // namespace
} // namespace qd
