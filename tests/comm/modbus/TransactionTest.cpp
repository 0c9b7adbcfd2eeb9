/*
 * Checks the asking side of Modbus and the stored form of its poll requests. A PollRequest holds
 * the function, first register, value kind and a list of addresses or data; a Transaction joins it
 * to a ValueCodec on the FakeBus. pdu() takes the values to write from the bus, and accept()
 * stores a reply there and returns the status.
 */
#include "comm/modbus/Transaction.h"

#include "FakeBus.h"

#include <gtest/gtest.h>

namespace qd::modbus {
namespace {

using namespace test;
using enum Function;

struct TransactionTest : testing::Test {
    FakeBus bus;

    TransactionTest() { bus.numbers = {{0, 0x11223344}, {1, 0}, {2, 0x55667788}}; }

    // The run starts at number 0, and the fixture defines numbers 0 to 2, so a fourth value has no
    // register behind it. First register 21 is 0015 on the wire.
    static PollRequest request(Function function, ValueKind kind, unsigned values)
    {
        PollRequest made{{.station = 1, .function = function, .firstRegister = 21, .kind = kind}, {}};
        made.addRun(FakeBus::number(0), values);
        return made;
    }
    Transaction of(const PollRequest& made, u8 format = 1) { return {made, ValueCodec(bus, {format})}; }
};

TEST_F(TransactionTest, BuildsEachFunctionOrRefuses)
{
    // An empty PDU stands for a refusal. Format bit 0x40 sends register 21 as 0014 but leaves the
    // Diagnostics field at 0015. Bit 1 counts in 16-bit registers, so three UInt32 values have
    // quantity 6 under 0x41 and 3 under 0x40. WriteCoils turns the three numbers into bits 1, 0,
    // 1, which pack to 05.
    const struct {
        Function function;
        ValueKind kind;
        unsigned values;
        u8 format;
        const char* pdu;
    } cases[] = {
        {ReadCoils, ValueKind::Bit, 3, 1, "01 0015 0003"},
        {ReadInputRegisters, ValueKind::UInt32, 3, 0x40, "04 0014 0003"},
        {ReadInputRegisters, ValueKind::UInt32, 3, 0x41, "04 0014 0006"},
        {ReadHoldingRegisters, ValueKind::UInt16, 125, 1, "03 0015 007D"},
        {WriteCoil, ValueKind::Bit, 1, 1, "05 0015 FF00"},
        {WriteRegister, ValueKind::UInt16, 1, 1, "06 0015 3344"},
        {WriteRegister, ValueKind::Float, 1, 0, "06 0015 11223344"},
        {Diagnostics, ValueKind::UInt16, 1, 0x41, "08 0015 3344"},
        {WriteCoils, ValueKind::Bit, 3, 1, "0F 0015 0003 01 05"},
        {WriteRegisters, ValueKind::Float, 1, 2, "10 0015 0002 04 3344 1122"},
        {WriteRegisters, ValueKind::Float, 2, 0, "10 0015 0002 08 11223344 00000000"},
        {ReadHoldingRegisters, ValueKind::UInt16, 0, 1, ""},
        {ReadHoldingRegisters, ValueKind::UInt16, 126, 1, ""},
        {ReadHoldingRegisters, ValueKind::Float, 63, 0, ""},
        {ReadHoldingRegisters, ValueKind{5}, 1, 1, ""},
        {WriteRegister, ValueKind::Float, 1, 1, ""},
        {WriteRegisters, ValueKind::UInt16, 4, 1, ""}, // the fourth source does not exist
        {Function{7}, ValueKind::UInt16, 1, 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_HEX(of(request(c.function, c.kind, c.values), c.format).pdu(), c.pdu) << &c - cases;
}

TEST_F(TransactionTest, WritesTheListItselfWhenItHoldsData)
{
    PollRequest write = request(WriteRegisters, ValueKind::UInt16, 0);
    // List entries are 32 bits wide, and a UInt16 write sends the low half: ABCD0102 goes out as
    // 0102.
    write.addData(0xABCD0102);
    write.addData(7);
    EXPECT_HEX(of(write).pdu(), "10 0015 0002 04 0102 0007");
    EXPECT_EQ(of(write).accept(hex("10 0015 0002")), PollStatus::success);
    EXPECT_FALSE(of(write).isAnsweredBy(hex("10 0016 0002")));
}

TEST_F(TransactionTest, StoresRepliesAndARefusedStoreIsNoFailure)
{
    const PollRequest words = request(ReadHoldingRegisters, ValueKind::UInt32, 4);
    // Format 2 puts the low word first, so 0001 0002 is stored as 0x00020001. The fourth value has
    // no register to go to, yet the poll still succeeds and the other three are kept.
    EXPECT_EQ(of(words, 2).accept(hex("03 10 00010002 00030004 00050006 00070008")), PollStatus::success);
    EXPECT_EQ(bus.numbers, (std::map<unsigned, u32>{{0, 0x20001}, {1, 0x40003}, {2, 0x60005}}));

    const PollRequest bits = request(ReadDiscreteInputs, ValueKind::Bit, 3);
    EXPECT_EQ(of(bits).accept(hex("02 01 06")), PollStatus::success);
    EXPECT_EQ(bus.numbers, (std::map<unsigned, u32>{{0, 0}, {1, 1}, {2, 1}}));

    // The record needs its size before the request is built: its 8 bytes give the quantity of 4
    // registers.
    bus.records[0].resize(sizeof(double));
    PollRequest wide = request(ReadHoldingRegisters, ValueKind::Structure, 0);
    wide.add(bus.record(0));
    EXPECT_HEX(of(wide).pdu(), "03 0015 0004");
    of(wide).accept(hex("03 08 3FF8000000000000"));
    EXPECT_EQ(load<double>(bus.records[0]), 1.5);
}

TEST_F(TransactionTest, StoresNothingFromAnExceptionOrAReplyOfAnotherShape)
{
    const PollRequest read = request(ReadHoldingRegisters, ValueKind::UInt16, 2);
    EXPECT_EQ(of(read).accept(hex("83 02")), 2);
    // These are, in order: no byte count, exception code 0, an exception to another function, a
    // reply to another function, too little data, a count larger than the data, and too much data.
    for (const char* wrong :
         {"03", "83 00", "84 02", "04 04 00010002", "03 02 0001", "03 04 0001", "03 06 000100020003"})
        EXPECT_EQ(of(read).accept(hex(wrong)), PollStatus::noReply) << wrong;
    EXPECT_EQ(bus.numbers[0], 0x11223344u);
}

TEST(RequestFile, HasItsStoredFormAndDamageIsNoticed)
{
    EXPECT_HEX(encodeRequestFile(PollRequest::fetchedFrom({12, 254, 0})),
               "03 0201 02 0CFE0000 00000000 00 00 FF 0000 0000 00");

    // The interval is little-endian, so 3C000000 is 60 seconds. The same head with one address
    // instead of two is refused below, as is a file cut off within its head.
    const std::string head = " 00 3C000000 07000100 00 05 04 1500 0200 02 ";
    const auto request = parseRequestFile(hex("03 0001" + head + "07010000 07010100"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->intervalSeconds(), 60u);
    EXPECT_EQ(request->list, (std::vector<RegAddr>{{7, 1, 0}, {7, 1, 1}}));

    EXPECT_FALSE(parseRequestFile(hex("03 0001" + head + "07010000")));
    EXPECT_FALSE(parseRequestFile(hex("03 0301" + head + "07010000 07010100")));
    EXPECT_FALSE(parseRequestFile(hex("03 0201 02 0CFE0000 00000000 00 00 FF")));
}

} // namespace
} // namespace qd::modbus
