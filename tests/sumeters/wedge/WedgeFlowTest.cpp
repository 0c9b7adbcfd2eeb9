#include "sumeters/wedge/SuWedgeFixture.h"

namespace qd::test {
namespace {

TEST_F(SuWedge, MeasuresTheWorkedFigures)
{
    device.step(2);
    EXPECT_EQ(get(0, 9), 12);
    EXPECT_NEAR(get(7, 8), 2.013, 1e-6);
    EXPECT_NEAR(get(7, 58), referenceBeta, 1e-5);
    EXPECT_NEAR(get(7, 30), referenceY, 1e-5);
    EXPECT_NEAR(get(32, 58), 3.56, 1e-6);
    EXPECT_THAT(get(7, 41), WithinPpm(referenceLbmPerHour, 20));
    EXPECT_THAT(get(32, 18), WithinPpm(referenceReynolds, 20));
    EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::OfCalculation));
}

} // namespace
} // namespace qd::test
