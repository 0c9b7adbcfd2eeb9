#include "sumeters/nozzle/SuNozzleFixture.h"

namespace qd::test {
namespace {

TEST_F(SuNozzle, MeasuresGasThroughANozzleAndAnOrificePlate)
{
    device.step(2);
    EXPECT_NEAR(get(7, 42), 0.9947448, 1e-5);
    EXPECT_NEAR(get(7, 30), 0.9954706, 1e-5);
    EXPECT_THAT(get(7, 41), WithinPpm(18320.16, 20));
    EXPECT_THAT(get(32, 18), WithinPpm(2790484, 20));
}

} // namespace
} // namespace qd::test
