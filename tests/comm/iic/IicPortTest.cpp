/*
 * Checks an I2C port against the simulated device: a transfer returns the number of bytes moved,
 * which is 0 before Attach or when nothing answers. One port is attached, written and read back,
 * then others meet an absent device and a failing bus.
 */
#include "comm/iic/IicPort.h"
#include "platform/Inputs.h"
#include "support/TestDevice.h"

#include <gmock/gmock.h>

namespace qd {
namespace {

using ::testing::ElementsAre;

TEST(IicPort, ReachesItsDeviceOnlyOnceAttachedAndSendsAnAddressLowByteFirst)
{
    test::TestDevice device{{}, test::TestDevice::Power::Off};
    // The memory takes its address high byte first, so Command16 of 0x7101 reads from 0x0171.
    const u8 written[] = {0x01, 0x71, 22, 33};
    u8 read[2] = {};
    CIicPort memory;
    EXPECT_EQ(memory.Write(written), 0u);
    ASSERT_TRUE(memory.Attach(OnBoardI2c::nonVolatileMemory));
    EXPECT_EQ(memory.Write(written), sizeof written);
    EXPECT_EQ(memory.Command16(0x7101, read), sizeof read);
    EXPECT_THAT(read, ElementsAre(22, 33));

    CIicPort absent;
    ASSERT_TRUE(absent.Attach(1, OnBoardI2c::nonVolatileMemory.device));
    EXPECT_EQ(absent.Command8(0, read), 0u);

    // The fault is set after memory has attached, so one fault shows both effects: a new Attach is
    // refused, and transfers on the port that stays open return 0.
    inputs().set("fault_i2c_bus", "yes");
    CIicPort late;
    EXPECT_FALSE(late.Attach(OnBoardI2c::clockChip));
    EXPECT_TRUE(memory.IsOpen()) << "an attached port stays attached";
    EXPECT_EQ(memory.WriteRead(bytesOf(u16{0x7101}), read), 0u);
}

} // namespace
} // namespace qd
