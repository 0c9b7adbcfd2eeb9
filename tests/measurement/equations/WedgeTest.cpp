/*
 * Checks a wedge meter's calculation against worked figures: geometry, expansion, mass flow and
 * Reynolds number, the choice of its coefficient Kd2, and the fallback for impossible dimensions.
 * The two helpers build the inputs in order, since gasAt reads the flowing temperature that wedge
 * has set. The tests then vary a field or two and compare the value together with its status bits,
 * because a doubtful result is still returned as a number.
 */
#include "measurement/equations/Wedge.h"
#include "measurement/equations/MassFlow.h"

#include <cmath>
#include <gtest/gtest.h>

namespace qd {
namespace {

/// A 4" wedge at H/D 0.5 with the usual steel coefficients, measured at 68 deg F.
WedgeFlowInputs wedge(float degF)
{
    WedgeFlowInputs in;
    in.wedge = {.pipe = {4.026f, 6.2f, 68},
                .segmentHeight = 2.013f,
                .heightRatio = 0.5f,
                .elementExpansion = 9.25f,
                .elementReferenceDegF = 68};
    in.coefficients.fixedKd2 = 3.56f;
    in.flowingDegF = degF;
    return in;
}

/// The gas of 0.6 at 500 psia and 100 inH2O.
void gasAt(WedgeFlowInputs& in)
{
    in.dropPsi = {100 * 0.036092f, 500};
    in.isentropicExponent = 1.3f;
    in.viscosityCp = 0.0103f;
    // At 60 deg F the extension is sqrt(50000 / 519.67), about 9.81. It takes the drop in inH2O,
    // while dropPsi above holds the same 100 in psi, about 3.609.
    const float extension = std::sqrt(500 * 100 / (in.flowingDegF + 459.67f));
    in.flowTerm = flowEquationFactor(28.9625f, 10.7316f, 0.99959f, extension, std::sqrt(0.6f), 1);
}

void expectRelative(double value, double expected, double tolerance, const char* what)
{
    EXPECT_NEAR(value / expected, 1, tolerance) << what << ": " << value << " for " << expected;
}

TEST(WedgeFlow, MeasuresGasWithTheFixedKd2)
{
    WedgeFlowInputs in = wedge(60);
    gasAt(in);
    const WedgeFlow flow = wedgeFlow(in);
    expectRelative(flow.geometry.beta, 0.7077081, 1e-5, "beta");
    expectRelative(flow.expansion, 0.9972360, 1e-5, "Y");
    expectRelative(flow.massLbmPerHour, 15914.09, 2e-5, "lbm/h");
    expectRelative(flow.reynoldsNumber, 2424000, 2e-5, "Re");
    EXPECT_EQ(flow.kd2.value, 3.56f);
    EXPECT_FALSE(flow.status.any());

    // At its reference temperature the wedge is as set: h = 0.5.
    const WedgeGeometry asSet = wedgeGeometryAt(wedge(68).wedge, 68);
    // Both expansions are counted from 68 deg F, so here nothing has grown; at 60 the pipe and the
    // wedge shrink at different rates and beta moves to 0.7077081.
    EXPECT_NEAR(asSet.beta, 0.707697f, 1e-6f);
    EXPECT_EQ(asSet.temperatureFactor, 1);

    in.useExpansion = false;
    EXPECT_EQ(wedgeFlow(in).expansion, 1);
    EXPECT_FALSE(wedgeFlow(in).status.any());
}

TEST(WedgeFlow, FindsKd2ByEachMethod)
{
    const ConeCoefficientPoint curve[] = {{1e5f, 3.0f}, {2e5f, 3.2f}, {4e5f, 3.6f}};
    const auto block = [&](u8 method, u8 points, float fixed) {
        WedgeCoefficientBlock b{};
        b.findMethod = static_cast<Kd2FindMethod>(method);
        b.fixedKd2 = fixed;
        b.pointCount = points;
        std::copy(std::begin(curve), std::end(curve), b.points);
        return b;
    };
    constexpr auto unsettled = CalcStatus(CalcStatusBit::CoefficientNotSettled);
    // Method 1 averages: (3.0 + 3.2 + 3.6) / 3 = 3.2666667. Without points it falls back on the
    // fixed value, and on 1 where that is 0 too. Method 2 without points gives 0 and reports it,
    // and the methods 3 and 255 report while using the fixed value.
    const struct {
        u8 method, points;
        float fixed, kd2;
        CalcStatus status;
    } cases[] = {
        {0, 3, 3.56f, 3.56f, {}}, {1, 0, 3.56f, 3.56f, {}},        {1, 0, 0, 1, {}},
        {1, 1, 3.56f, 3.0f, {}},  {1, 3, 3.56f, 3.2666667f, {}},   {2, 0, 3.56f, 0, unsettled},
        {2, 1, 3.56f, 3.0f, {}},  {3, 3, 3.56f, 3.56f, unsettled}, {255, 0, 2.5f, 2.5f, unsettled},
    };
    for (const auto& c : cases) {
        CalcStatus status{};
        EXPECT_FLOAT_EQ(findWedgeCoefficient(block(c.method, c.points, c.fixed), 1e5f, 3.56f, status).value, c.kd2)
            << int(c.method) << ' ' << int(c.points);
        EXPECT_EQ(status, c.status) << int(c.method) << ' ' << int(c.points);
    }

    // A count beyond the table's sixteen points is read as sixteen.
    WedgeCoefficientBlock full = block(1, 20, 0);
    for (auto& point : full.points)
        point = {1e5f, 3.0f};
    // (15 * 3.0 + 4.6) / 16 = 3.1 shows that the sixteenth point counts and that nothing beyond it
    // is read.
    full.points[15].coefficient = 4.6f;
    CalcStatus status{};
    EXPECT_FLOAT_EQ(findWedgeCoefficient(full, 1e5f, 3.56f, status).value, 3.1f);
}

TEST(WedgeFlow, SolvesKd2AgainstTheReynoldsNumberItGives)
{
    const ConeCoefficientPoint curve[] = {{1e6f, 3.4f}, {2e6f, 3.5f}, {3e6f, 3.6f}, {4e6f, 3.62f}};
    WedgeFlowInputs in = wedge(60);
    gasAt(in);
    in.coefficients.findMethod = Kd2FindMethod::TableAgainstReynolds;
    in.coefficients.pointCount = 4;
    std::copy(std::begin(curve), std::end(curve), in.coefficients.points);

    const WedgeFlow flow = wedgeFlow(in);
    EXPECT_FALSE(flow.status.any());
    // The solution lies on the curve at the Reynolds number of its own flow: 2,424,000 at 3.56.
    const float kd2 = flow.kd2.value;
    // Between 2e6 and 3e6 the curve rises by 0.1, and the flow's Reynolds number is 2424000 * kd2
    // / 3.56. Both hold at a Kd2 of about 3.5411 and a Reynolds number of about 2,411,000.
    EXPECT_NEAR(kd2, 3.5 + 0.1 * (flow.reynoldsNumber - 2e6) / 1e6, 1e-5);
    EXPECT_NEAR(flow.reynoldsNumber / (2424000 * kd2 / 3.56), 1, 2e-5);

    // Two points on so steep a line that each pass overshoots further: the mean of the ends, reported.
    CalcStatus status{};
    const ConeCoefficientPoint cliff[] = {{1e6f, 1}, {1.1e6f, 3}};
    const SolvedCoefficient thrown = solveWedgeCoefficient(cliff, 1e6f, 2, status);
    EXPECT_EQ(thrown.value, 2);
    EXPECT_EQ(status, CalcStatusBit::CoefficientNotSettled);
}

TEST(WedgeFlow, MeasuresAFallbackPipeWhereTheSettingsDescribeNone)
{
    // No segment, a negative one, one as high as the pipe is wide and one higher still: none of
    // them leaves an opening that could be measured.
    for (const float height : {0.f, -1.f, 4.026f, 5.f}) {
        WedgeGeometryInputs settings = wedge(68).wedge;
        settings.segmentHeight = height;
        const WedgeGeometry geometry = wedgeGeometryAt(settings, 68);
        EXPECT_EQ(geometry.status, CalcStatusBit::InvalidGeometry) << height;
        EXPECT_FLOAT_EQ(geometry.pipe, 4.026f) << height;
        EXPECT_FLOAT_EQ(geometry.segmentHeight, 2.013f) << height;
    }
}

} // namespace
} // namespace qd
