#include "sumeters/liquid/SuLiquidFixture.h"

namespace qd::test {
namespace {

TEST_F(SuLiquid, Starts)
{
    device.step(3);
    EXPECT_EQ(get(0, 9), 6);
}

} // namespace
} // namespace qd::test
