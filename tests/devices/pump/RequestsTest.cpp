/*
 * Checks the Modbus blocks that pumpReadBlock and pumpWriteBlock make from a row of driveTables.
 * No port or drive takes part: a test picks a row, passes it with a row number and a target, and
 * compares the fields of the resulting PollRequest. Variant targets are copies of secondPump with
 * one flag set, so slot, pump and station stay the same.
 */
#include "devices/pump/PumpRequests.h"

#include <gtest/gtest.h>

namespace qd::pump {
namespace {

constexpr RequestTarget secondPump{.slot = 7, .pump = 1, .station = 12};

TEST(PumpRequests, AReadListsTheRawWordsOfItsPump)
{
    const PumpRequestEntry& status = *driveTables(6).request(2);
    const PollRequest block = pumpReadBlock(status, 2, secondPump);
    EXPECT_EQ(block.function, ModbusFunction::ReadHoldingRegisters);
    EXPECT_EQ(block.station, 12);
    EXPECT_EQ(block.firstRegister, 101);
    // The status index follows the row number passed as the second argument, not the entry: 2
    // gives 1002 here, while the coil write below passes 1 with the entry of row 6 and gets 1001.
    EXPECT_EQ(block.status, (RegAddr{7, 108, 1002}));
    ASSERT_EQ(block.count, 6);
    EXPECT_EQ(block.list.front(), (RegAddr{7, 107, 1009}));
    EXPECT_EQ(block.list.back(), (RegAddr{7, 107, 1014}));
    EXPECT_FALSE(block.flags.has(RequestFlag::ListHoldsData));

    // Answers that reach past the hundred raw words wrap within the pump's own words.
    const PumpRequestEntry& last = *driveTables(6).request(16);
    const PollRequest wrapped = pumpReadBlock(last, 16, secondPump);
    ASSERT_EQ(wrapped.count, 7);
    EXPECT_EQ(wrapped.list.front(), (RegAddr{7, 107, 1017}));
    EXPECT_EQ(wrapped.list.back(), (RegAddr{7, 107, 1023}));
}

TEST(PumpRequests, LoopbackAndOneBasedNumbers)
{
    RequestTarget target = secondPump;
    target.countedFromOne = true;
    const PollRequest loopback = pumpReadBlock(*driveTables(2).request(9), 9, target);
    EXPECT_EQ(loopback.function, ModbusFunction::Diagnostics);
    EXPECT_EQ(loopback.firstRegister, 13261);
    ASSERT_EQ(loopback.list.size(), 1u);
    // With ListHoldsData set, the entry is a 32-bit data word instead of an address, so bit_cast
    // reads its bytes back whole.
    EXPECT_EQ(std::bit_cast<u32>(loopback.list[0]), 0x55AAu);
    EXPECT_TRUE(loopback.flags.has(RequestFlag::ListHoldsData));
    // A read and a write of one register name the same number on the wire.
    const PumpRequestEntry& row = *driveTables(0).request(1);
    const u16 words[] = {170};
    EXPECT_EQ(pumpReadBlock(row, 1, target).firstRegister, pumpWriteBlock(row, 1, target, 100, words).firstRegister);
}

TEST(PumpRequests, WriteFunctionsAndTheBroadcastStation)
{
    const u16 words[] = {1, 2, 3};
    const PollRequest coils = pumpWriteBlock(*driveTables(6).request(6), 1, secondPump, 4, words);
    EXPECT_EQ(coils.function, ModbusFunction::WriteCoils);
    EXPECT_EQ(coils.firstRegister, 4);
    EXPECT_EQ(coils.count, 3);
    EXPECT_EQ(coils.status, (RegAddr{7, 108, 1001}));

    RequestTarget byteWide = secondPump;
    byteWide.byteWide = true;
    // Three words are offered, but a byte-wide target takes one register a block, so only one is
    // counted.
    const PollRequest single = pumpWriteBlock(*driveTables(0).request(1), 1, byteWide, 100, words);
    EXPECT_EQ(single.function, ModbusFunction::WriteRegister);
    EXPECT_EQ(single.count, 1);

    // Drive type 7's command register goes to every drive of the line.
    const PollRequest broadcast = pumpWriteBlock(*driveTables(7).request(1), 1, secondPump, 1, words);
    // The row overrides the target here: station 12 becomes 0, the Modbus broadcast address.
    EXPECT_EQ(broadcast.station, 0);
    EXPECT_EQ(broadcast.function, ModbusFunction::WriteRegisters);
}

} // namespace
} // namespace qd::pump
