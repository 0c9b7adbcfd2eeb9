/*
 * Checks the answering side of Modbus and the stored form of its register maps. A request PDU in
 * hex goes through ask() to the Responder, which finds the registers in the maps and reads or
 * writes them on the FakeBus; the tests compare the reply and often the bus contents too. Later
 * tests change the register format, the archive callback or the maps on the same responder, so the
 * order of steps within a test matters.
 */
#include "comm/modbus/Responder.h"

#include "FakeBus.h"

#include <gtest/gtest.h>
#include <random>

namespace qd::modbus {
namespace {

using namespace test;

struct ResponderTest : testing::Test {
    FakeBus bus;
    // The Bit map and the first UInt16 map both start at 0 without clashing, because coils and
    // registers are looked up separately. A float takes two registers, so the second map covers 2
    // to 5.
    std::vector<ModbusMap> maps{
        {MapDataType::UInt16, 0, {bus.number(0), bus.number(1)}},
        {MapDataType::Float, 2, {bus.number(2), bus.number(3)}},
        {MapDataType::UInt16, 0x10, {bus.number(99)}},
        {MapDataType::Bit, 0, std::vector(10, bus.number(4))},
        {MapDataType::Structure, 0x20, {bus.record(0)}},
        {MapDataType::Structure, 0x30, {bus.text(1)}},
        {MapDataType::Archive, 0x40, {bus.record(2), bus.record(9)}},
        {MapDataType::Event, 0x50, {bus.record(4)}},
    };
    Responder slave{bus, maps};

    ResponderTest()
    {
        bus.numbers = {{0, 0x1234}, {1, 0xFFFE}, {2, 0x3FC00001}, {3, 0xC2F6E979}, {4, 1}, {5, 0}};
        bus.records = {{0, hex("0102030405060708")}, {1, ascii("Gas")}, {2, hex("0A0B0C")}, {4, hex("0E0F")}};
        // This runs after slave has been built, and Reads depends on it: the responder must see
        // the maps as they are now, not a copy from its construction. Coils 1 and 8 become 0 among
        // ones, which reads back as FD 02.
        maps[3].entries[1] = maps[3].entries[8] = bus.number(5);
    }
    Pdu ask(const std::string& request) { return slave.answer(hex(request)); }
};

TEST_F(ResponderTest, Reads)
{
    // Register 3 is the low half of 3FC00001 and register 4 the high half of C2F6E979, hence 0001
    // C2F6. Records 0 and 4 go out with their bytes reversed, but the text keeps its order and is
    // padded with a zero to a whole register.
    const char* cases[][2] = {
        {"03 0000 0002", "03 04 1234 FFFE"},
        {"04 0001 0005", "04 0A FFFE 3FC00001 C2F6E979"}, // across two maps
        {"03 0003 0002", "03 04 0001 C2F6"},              // halves of two values
        {"01 0000 000A", "01 02 FD 02"},
        {"02 0001 0002", "02 01 02"},
        {"03 0020 0004", "03 08 0807060504030201"},
        {"03 0030 0002", "03 04 47617300"},
        {"03 0050 0001", "03 02 0F0E"},
    };
    for (const auto& [request, reply] : cases)
        EXPECT_HEX(ask(request), reply) << request;
}

TEST_F(ResponderTest, RefusesWithTheRightExceptionAndChangesNothing)
{
    // Exception 1 answers an unknown function, 2 an address that cannot be served and 3 a
    // malformed quantity or value. 007E is 126 registers, one above the limit of 125, and 07D1 is
    // 2001 coils, one above 2000.
    const char* cases[][2] = {
        {"2B 0E01", "AB 01"},
        {"08 0000 1234", "88 01"},
        {"03 0000 0000", "83 03"},
        {"03 0000 007E", "83 03"},
        {"03 0000", "83 03"},
        {"03 0005 0002", "83 02"},
        {"03 0010 0001", "83 02"}, // mapped to a register that the device lacks
        {"03 FFFF 0002", "83 02"},
        {"03 0041 0001", "83 02"},
        {"01 0000 07D1", "81 03"},
        {"01 0009 0002", "81 02"},
        {"05 0000 1234", "85 03"},
        {"05 000A FF00", "85 02"},
        {"06 0002 0001", "86 02"}, // half a float
        {"06 0040 0001", "86 02"},
        {"0F 0000 0009 01 FF", "8F 03"},
        {"10 0000 0003 06 0001 0002 0003", "90 02"},
        {"10 0000 0002 02 0001", "90 03"},
        {"10 0000 0001 04 0001", "90 03"},
        {"10 0000 0000 00", "90 03"},
    };
    // The write of three registers from 0 ends in half a float. Comparing with this copy shows
    // that registers 0 and 1 were not written before the refusal.
    const FakeBus before = bus;
    for (const auto& [request, reply] : cases)
        EXPECT_HEX(ask(request), reply) << request;
    EXPECT_EQ(bus.numbers, before.numbers);
}

TEST_F(ResponderTest, Writes)
{
    EXPECT_HEX(ask("06 0000 ABCD"), "06 0000 ABCD");
    EXPECT_HEX(ask("10 0001 0003 06 0007 41200000"), "10 0001 0003");
    EXPECT_HEX(ask("0F 0000 0002 01 02"), "0F 0000 0002");
    EXPECT_EQ(bus.numbers,
              (std::map<unsigned, u32>{{0, 0xABCD}, {1, 7}, {2, 0x41200000}, {3, 0xC2F6E979}, {4, 0}, {5, 1}}));
    EXPECT_HEX(ask("05 0000 FF00"), "05 0000 FF00");
    EXPECT_EQ(bus.numbers[4], 1u);
    EXPECT_HEX(ask("10 0020 0004 08 1112131415161718"), "10 0020 0004");
    EXPECT_HEX(bus.records[0], "1817161514131211");
}

TEST_F(ResponderTest, FollowsTheRegisterFormat)
{
    // Counted from one, 1 on the wire means register 2, so the read gives the float 3FC00001 with
    // its low word first.
    slave.format = {RegisterFormat::lowWordFirst | RegisterFormat::countedFromOne};
    EXPECT_HEX(ask("03 0001 0002"), "03 04 0001 3FC0");
    EXPECT_HEX(ask("10 0003 0002 04 5678 1234"), "10 0003 0002");

    slave.format = {RegisterFormat::wholeValues};
    EXPECT_HEX(ask("06 0002 41200000"), "06 0002 41200000");
    EXPECT_HEX(ask("03 0002 0002"), "03 08 41200000 12345678");
    // 63 values of four bytes make 252 bytes, more than the 250 that 125 registers fill, so the
    // quantity is refused although every value is mapped.
    maps[1].entries.assign(63, bus.number(2));
    EXPECT_HEX(ask("03 0002 003F"), "83 03");
}

TEST_F(ResponderTest, ArchivesAreSelectedByQuantityAndEventsAcknowledgedByAWrite)
{
    // The record is read while it is still the selected one: another host's selection afterwards changes nothing.
    u16 selected = 0;
    // Overwriting the record straight after read() exposes a responder that fetches the bytes
    // later: it would answer FFFF. The quantity 0348 is the record number, 840.
    slave.readArchiveRecord = [&](u16 record, const std::function<void()>& read) {
        selected = record;
        read();
        bus.records[2] = hex("FFFF");
    };
    EXPECT_HEX(ask("03 0040 0348"), "03 03 0C0B0A");
    EXPECT_EQ(selected, 840);

    // The event is record 4, and FakeBus finds a written number by its index alone, so the
    // acknowledgement shows up in numbers[4].
    EXPECT_HEX(ask("05 0050 00FF"), "05 0050 00FF");
    EXPECT_EQ(bus.numbers[4], 0u);
    EXPECT_HEX(ask("06 0050 0100"), "06 0050 0100");
    EXPECT_EQ(bus.numbers[4], 1u);
}

TEST_F(ResponderTest, AnswersOnlyItsOwnStation)
{
    EXPECT_FALSE(slave.answer({0, 2, hex("06 0000 0002")}, Framing::Rtu));
    EXPECT_FALSE(slave.answer({0, 2, hex("06 0000 0002")}, Framing::Tcp));
    EXPECT_FALSE(slave.answer({0, 255, hex("06 0000 0002")}, Framing::Rtu));
    EXPECT_EQ(bus.numbers[0], 0x1234u);
    // Station 0 is a broadcast: it is carried out but gets no reply. The read below proves it by
    // returning 0003.
    EXPECT_FALSE(slave.answer({0, 0, hex("06 0000 0003")}, Framing::Rtu));
    EXPECT_EQ(slave.answer({77, 255, hex("03 0000 0001")}, Framing::Tcp), (Frame{77, 255, hex("03 02 0003")}));
}

TEST_F(ResponderTest, AnyRequestGetsAReplyThatFitsAFrame)
{
    std::mt19937 random(2);
    for (int i = 0; i < 20000; ++i) {
        // Addresses run up to 0x51, just past the last map, and the following bytes stay below 6,
        // so that many requests hit mapped registers. The fixed seed makes a failure repeatable.
        Pdu request{static_cast<u8>(random() % 17), 0, static_cast<u8>(random() % 0x52), 0};
        for (size_t more = random() % 8; more > 0; --more)
            request.push_back(static_cast<u8>(random() % 6));
        slave.format = {static_cast<u8>(random() % 3)};
        const Pdu reply = slave.answer(request);
        ASSERT_TRUE(reply.size() >= 2 && reply.size() <= longestPdu) << hexEncode(request);
    }
}

TEST(MapFile, HasItsStoredFormAndDamageIsNoticed)
{
    const ModbusMap map{MapDataType::Float, 2001, {{7, 100, 0}, {7, 100, 1}}};
    EXPECT_HEX(encodeMapFile(map), "03 00 02 00 02 D107 0200 01  07640000 07640100");
    EXPECT_EQ(parseMapFile(encodeMapFile(map)), map);
    // This form stores one address for a count of 2, and the second entry follows on from it.
    // Numbers are little-endian: D107 is 0x07D1, or 2001.
    EXPECT_EQ(parseMapFile(hex("03 01 00 01 02 D107 0200 01  07640000")), map);

    for (const char* damaged : {"", "03 00 02 00 02 D107 0200 01 07640000 0764", "04 00 02 00 02 D107 0100 01 07640000",
                                "03 02 02 00 02 D107 0100 01 07640000", "03 00 02 00 07 D107 0100 01 07640000",
                                "03 00 02 00 02 D107 0000 01"})
        EXPECT_FALSE(parseMapFile(hex(damaged))) << damaged;
}

} // namespace
} // namespace qd::modbus
