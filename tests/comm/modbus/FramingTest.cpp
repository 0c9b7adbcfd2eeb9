/*
 * Exercises the encoding of Modbus frames and their recovery from a byte stream in RTU, ASCII and
 * TCP framing. The parametrised tests run once per entry of the wires table and feed its bytes to
 * a Receiver, which owns a deframer and a simulated clock and gathers the finished frames. The
 * plain tests below them cover rules of a single framing: a TCP stream stays broken after a bad
 * header, while RTU falls back on silence.
 */
#include "comm/modbus/Framing.h"

#include "../Hex.h"

#include <gtest/gtest.h>
#include <random>

namespace qd::modbus {
namespace {

using namespace test;
using Frames = std::vector<Frame>;

/// The standard's example, a read of three holding registers at station 17.
const Frame example{.station = 0x11, .pdu = hex("03 006B 0003")};

struct Wire {
    std::string name;
    Framing framing;
    std::vector<u8> good;
    std::vector<u8> damaged;
};
const Wire wires[] = {
    {"Rtu", Framing::Rtu, hex("11 03 006B 0003 7687"), hex("11 03 006B 0003 7688")},
    {"Ascii", Framing::Ascii, ascii(":1103006B00037E\r\n"), ascii(":1103006B00037F\r\n")},
    {"Tcp", Framing::Tcp, hex("0000 0000 0006 11 03 006B 0003"), hex("0102 0909 0106 11 03 016B 0103")},
};

// Time moves only through waits(), so the timeouts are tested without sleeping. Frames pile up
// over the receiver's whole life, so a later check counts the earlier ones too.
struct Receiver {
    Deframer deframer;
    u64 now = 5000;
    Frames frames;

    explicit Receiver(Framing framing, Direction direction = Direction::Requests) : deframer(framing, direction) {}
    Receiver& hears(ConstBytes bytes)
    {
        deframer.feed(bytes, now);
        // One feed may complete several frames, so next() is called until it has none left.
        while (auto frame = deframer.next(now))
            frames.push_back(*frame);
        return *this;
    }
    Receiver& waits(Milliseconds silence)
    {
        now += silence;
        // Hearing no bytes still calls next() with the later time, which lets a frame that ends by
        // silence come out.
        return hears({});
    }
};

std::string nameOf(const testing::TestParamInfo<Wire>& wire)
{
    return wire.param.name;
}

class FramingTest : public testing::TestWithParam<Wire> {};
INSTANTIATE_TEST_SUITE_P(, FramingTest, testing::ValuesIn(wires), nameOf);

TEST_P(FramingTest, EncodesTheStandardsExample)
{
    EXPECT_EQ(encodeFrame(GetParam().framing, example), GetParam().good);
}

TEST_P(FramingTest, TakesAFrameByteByByteAtAnyPace)
{
    for (const Milliseconds pause : {0, 100}) {
        Receiver receiver(GetParam().framing);
        for (const u8 byte : GetParam().good)
            receiver.waits(pause).hears({&byte, 1});
        EXPECT_EQ(receiver.frames, Frames{example});
        EXPECT_EQ(receiver.deframer.takeErrorCount(), 0u);
    }
}

TEST_P(FramingTest, TakesTwoFramesAtOnce)
{
    EXPECT_EQ(Receiver(GetParam().framing).hears(joined(GetParam().good, GetParam().good)).frames, Frames(2, example));
}

TEST_P(FramingTest, OnALineFindsTheFrameBehindNoiseOrADamagedOne)
{
    if (GetParam().framing == Framing::Tcp)
        GTEST_SKIP() << "a connection is closed instead";
    // The second case starts like a write request whose byte count C0 promises 192 data bytes, so
    // an RTU receiver must give up on it to find the good frame behind. 3A is the colon that opens
    // an ASCII frame, and the last case repeats it 3000 times.
    for (const auto& before :
         {hex("FF FE 3A"), hex("11 10 0101 0160 C0"), GetParam().damaged, std::vector<u8>(3000, ':')}) {
        Receiver receiver(GetParam().framing);
        EXPECT_EQ(receiver.hears(joined(before, GetParam().good)).waits(20).frames, Frames{example});
        EXPECT_GT(receiver.deframer.takeErrorCount(), 0u);
        EXPECT_EQ(receiver.hears(GetParam().good).frames.size(), 2u);
    }
}

TEST_P(FramingTest, ForgetsAFrameThatWasNeverFinished)
{
    const ConstBytes whole = GetParam().good;
    Receiver receiver(GetParam().framing);
    // The frame lacks its last byte when 1001 ms of silence pass. The whole frame that follows
    // must not be taken as the missing end.
    EXPECT_EQ(receiver.hears(whole.first(whole.size() - 1)).waits(1001).hears(whole).frames, Frames{example});
}

TEST_P(FramingTest, CarriesEveryLengthOfRandomData)
{
    std::mt19937 random(1);
    for (u8 bytes = 1; bytes <= mostBytesRead; ++bytes) {
        Frame reply{.station = 1, .pdu = {3, bytes}};
        // The PDU is the function, the byte count and then the data, hence the 2 added to the
        // count.
        while (reply.pdu.size() < 2u + bytes)
            reply.pdu.push_back(static_cast<u8>(random()));
        EXPECT_EQ(Receiver(GetParam().framing, Direction::Replies).hears(encodeFrame(GetParam().framing, reply)).frames,
                  Frames{reply});
    }
}

TEST(TcpFraming, TakesNothingMoreAfterABadHeader)
{
    // A write of 4242 to register 1000 behind a header of another protocol, which a byte-by-byte search would find.
    const auto hidden = hex("0007 0000 0006 01 06 03E8 4242");
    // The headers carry protocol 1, length 0 and length 256. The lone FF shifts the hidden header
    // by one byte, so its protocol field reads 0700 instead of 0.
    for (const auto& before : {hex("0001 0001 0006"), hex("0001 0000 0000"), hex("0001 0000 0100"), hex("FF")}) {
        Receiver receiver(Framing::Tcp);
        receiver.hears(joined(wires[2].good, before)).hears(hidden).hears(wires[2].good);
        EXPECT_EQ(receiver.frames, Frames{example});
        EXPECT_TRUE(receiver.deframer.broken());
        EXPECT_EQ(receiver.deframer.takeErrorCount(), 1u);
    }
}

TEST(RtuFraming, OnlySilenceEndsAFrameOfAnUnknownFunction)
{
    Receiver receiver(Framing::Rtu);
    EXPECT_TRUE(receiver.hears(hex("11 11 CDEC")).waits(5).frames.empty());
    // Of the 20 ms of silence that end such a frame, 5 have passed and 15 remain. The next wait of
    // 15 completes it.
    EXPECT_EQ(receiver.deframer.patience(receiver.now), 15u);
    EXPECT_EQ(receiver.waits(15).frames, (Frames{{.station = 0x11, .pdu = {0x11}}}));
    EXPECT_EQ(receiver.deframer.patience(receiver.now), forever);
}

TEST(RtuFraming, AFrameInsideAFramesDataIsData)
{
    // The inner frame is a complete RTU request with a valid checksum, and its 8 bytes exactly
    // fill the 4 registers written. Bytes arrive 1 ms apart, so the deframer sees the inner frame
    // end before the outer one does.
    const Frame outer{.station = 0x11, .pdu = joined(hex("10 0000 0004 08"), wires[0].good)};
    Receiver receiver(Framing::Rtu);
    for (const u8 byte : encodeFrame(Framing::Rtu, outer))
        receiver.waits(1).hears({&byte, 1});
    EXPECT_EQ(receiver.frames, Frames{outer});
}

} // namespace
} // namespace qd::modbus
