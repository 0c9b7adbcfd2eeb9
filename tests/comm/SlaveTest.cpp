#include "Peer.h"

#include "comm/ModbusSlave.h"
#include "qdCommon/Files.h"

#include <gmock/gmock.h>

namespace qd {
namespace {

using namespace test;
using testing::HasSubstr;

struct Slave : CommTest {
    const std::vector<u8> tcpRead = hex("0001 0000 0006 01 03 0000 0001");
    const std::string tcpReply = "0001 0000 0005 01 03 02 0007";

    Slave()
    {
        writeMapFile(modbusFile("Words.MRM"), {MapDataType::UInt16, 0, {wordAt(0), floatAt(0), {1, 0, 6}}});
        writeRegU16(wordAt(0), 7);
    }
    Peer client() const { return Peer::connectedTo(hostPortOf502); }

    /// A server with as many clients as it takes, each of which has asked once.
    std::vector<Peer> fillEveryPlace()
    {
        speak(ProtocolType::ModbusTcpServer, "502");
        std::vector<Peer> peers;
        for (size_t i = 0; i < CmbServerProtocol::mostClients; ++i)
            peers.push_back(client());
        for (const Peer& peer : peers)
            EXPECT_HEX(peer.ask(tcpRead, 11), tcpReply);
        return peers;
    }
};

TEST_F(Slave, ConvertsByTheRegistersTypeButPassesLongIntegersBitForBit)
{
    writeMapFile(modbusFile("Floats.mrm"), {MapDataType::Float, 10, {wordAt(0), floatAt(1)}});
    writeMapFile(modbusFile("Longs.MRM"), {MapDataType::UInt32, 14, {floatAt(1), wordAt(0)}});
    speak(ProtocolType::ModbusTcpServer, "502");
    const Peer peer = client();

    peer.ask(hex("0001 0000 0006 01 06 0001 0064"), 12);
    EXPECT_EQ(regFloat(floatAt(0)), 100.0f);
    peer.ask(hex("0002 0000 0013 01 10 000A 0006 0C 41480000 00000000 3FC00000"), 12);
    EXPECT_EQ(regU16(wordAt(0)), 12);
    EXPECT_EQ(regFloat(floatAt(1)), 1.5f);
    EXPECT_HEX(peer.ask(hex("0003 0000 0006 01 04 000A 0008"), 25),
               "0003 0000 0013 01 04 10 41400000 3FC00000 3FC00000 0000000C");
}

TEST_F(Slave, NoticesMapFilesAndSkipsADamagedOne)
{
    fileReplace(modbusFile("Bad.MRM"), hex("03 00 02 00 00 0000 FFFF 01 07"));
    speak(ProtocolType::ModbusTcpServer, "502");
    const Peer peer = client();
    const auto read50 = hex("0001 0000 0006 01 03 0032 0001");

    EXPECT_HEX(peer.ask(read50, 9), "0001 0000 0003 01 83 02");
    writeMapFile(modbusFile("More.MRM"), {MapDataType::UInt16, 50, {wordAt(0)}});
    EXPECT_HEX(peer.ask(read50, 11), tcpReply);
    EXPECT_THAT(textOf("System.log"), HasSubstr("Skipped damaged file \\qdData\\Comm-1\\Modbus\\Bad.MRM"));

    fileDelete(modbusFile("More.MRM"));
    EXPECT_TRUE(eventually([&] { return client().ask(read50, 9)[7] == 0x83; }));
}

TEST_F(Slave, ClientsThatStallOrVanishHoldUpNobody)
{
    std::vector<Peer> peers = fillEveryPlace();
    // Each is in the middle of a request, so a newcomer finds no room until one hangs up.
    for (const Peer& peer : peers)
        peer.send(ConstBytes(tcpRead).first(9));
    EXPECT_TRUE(client().ask(tcpRead, 11).empty());
    peers[3].hangUp();
    peers.push_back(client());
    EXPECT_HEX(peers.back().ask(joined(tcpRead, tcpRead), 22), tcpReply + tcpReply);
    EXPECT_HEX(peers[4].ask(ConstBytes(tcpRead).subspan(9), 11), tcpReply);
}

TEST_F(Slave, AClientThatPollsKeepsItsPlaceHoweverSlowlyAndANewcomerIsTurnedAway)
{
    const RegAddr receiveTimeoutMs{1, 1, 3};
    std::vector<Peer> peers = fillEveryPlace();

    // Every one is quiet for longer than an unfinished request may take, as a poller is between its polls.
    writeRegU16(receiveTimeoutMs, 1);
    EXPECT_TRUE(client().ask(tcpRead, 11).empty());
    for (const Peer& peer : peers)
        EXPECT_HEX(peer.ask(tcpRead, 11), tcpReply);

    peers[3].hangUp();
    EXPECT_HEX(client().ask(tcpRead, 11), tcpReply);
}

// Every client of one address polls once a minute, so none gives its place up; a host from another address must
// still get in, or whoever opens 64 connections shuts out the host that reads the totals.
TEST_F(Slave, AnAddressThatHoldsEveryPlaceGivesOneUpToANewcomerFromAnother)
{
    constexpr u32 otherHost = 0x7F000002;
    std::vector<Peer> peers = fillEveryPlace();
    EXPECT_TRUE(client().ask(tcpRead, 11).empty()) << "its own address has all the places";

    const Peer newcomer = Peer::connectedTo(hostPortOf502, otherHost);
    EXPECT_HEX(newcomer.ask(tcpRead, 11), tcpReply);
    EXPECT_TRUE(peers[0].ask(tcpRead, 11).empty()) << "the one quiet the longest has gone";
    for (size_t i = 1; i < peers.size(); ++i)
        EXPECT_HEX(peers[i].ask(tcpRead, 11), tcpReply);

    // The two hosts share out the places as they come, and the newcomer's keeps its own.
    const Peer second = Peer::connectedTo(hostPortOf502, otherHost);
    EXPECT_HEX(second.ask(tcpRead, 11), tcpReply);
    EXPECT_HEX(newcomer.ask(tcpRead, 11), tcpReply);
}

TEST(ModbusServerPlaces, ANewcomerTakesTheLongestQuietPlaceOfTheAddressThatHoldsMost)
{
    using Place = CmbServerProtocol::Place;
    constexpr u32 a = 1, b = 2, c = 3;
    struct Case {
        std::vector<Place> places;
        u32 newcomer;
        std::optional<size_t> taken;
    };
    const Case cases[] = {
        {{{a, 50, true}, {a, 20, true}, {a, 30, true}}, b, 1},
        {{{a, 50, true}, {a, 20, false}, {a, 30, true}}, b, 2}, // one in the middle of a request keeps its place
        {{{a, 50, true}, {a, 20, true}, {a, 30, true}}, a, std::nullopt},
        {{{a, 50, true}, {b, 20, true}}, c, std::nullopt}, // one each: no address holds more than its share
        {{{a, 50, true}, {b, 20, true}, {b, 60, true}}, a, std::nullopt},
        {{{a, 50, true}, {b, 20, true}, {b, 60, true}}, c, 1},
        {{{a, 10, true}, {b, 20, true}, {b, 60, true}, {b, 70, true}, {a, 5, true}}, c, 1},
        {{{a, 10, false}, {a, 20, false}, {b, 60, true}, {b, 70, true}}, c, 2}, // the most hold only busy places
    };
    for (const auto& [places, newcomer, taken] : cases)
        EXPECT_EQ(CmbServerProtocol::PlaceToShare(places, newcomer), taken) << places.size() << " " << newcomer;
}

TEST(ModbusServerPlaces, OnlyAClientNeverAnsweredOrQuietForAMinuteGivesItsPlaceUp)
{
    constexpr u64 now = 1'000'000, minute = CmbServerProtocol::quietAfter;
    struct Case {
        bool answered;
        u64 heardMs;
        bool maySpare;
    };
    const Case cases[] = {
        {false, now, true},              // opened, and never asked anything
        {true, now - minute, true},      // quiet for a minute
        {true, now - minute + 1, false}, // a slow poller
        {true, now, false},
        {true, now + 500, false}, // heard by its thread after the look began
    };
    for (const auto& [answered, heardMs, maySpare] : cases)
        EXPECT_EQ(CmbServerProtocol::MaySpare(answered, heardMs, now), maySpare) << answered << " " << heardMs;
}

TEST_F(Slave, APollerKeepsItsPlaceUnderAFloodOfIdleConnections)
{
    speak(ProtocolType::ModbusTcpServer, "502");
    const Peer poller = client();
    const Peer halfway = client();
    EXPECT_HEX(poller.ask(tcpRead, 11), tcpReply);
    halfway.send(ConstBytes(tcpRead).first(5));

    std::vector<Peer> flood;
    for (int i = 0; i < 100; ++i)
        flood.push_back(client());
    // Connections are taken in turn, so the last one's reply means that all before it were let in.
    EXPECT_HEX(client().ask(tcpRead, 11), tcpReply);

    EXPECT_HEX(poller.ask(tcpRead, 11), tcpReply);
    EXPECT_HEX(halfway.ask(ConstBytes(tcpRead).subspan(5), 11), tcpReply);
}

TEST_F(Slave, ClosesAConnectionThatBreaksItsFramingWithoutActingOnWhatFollows)
{
    speak(ProtocolType::ModbusTcpServer, "502");
    const Peer peer = client();
    EXPECT_HEX(peer.ask(tcpRead, 11), tcpReply);

    // A header of another protocol, then a write of 4242 that a search for the next header would find.
    peer.send(joined(hex("0002 0001 0006"), hex("0003 0000 0006 01 06 0000 4242")));
    EXPECT_TRUE(peer.receive(1).empty());
    EXPECT_EQ(regU16(wordAt(0)), 7);
    EXPECT_HEX(client().ask(tcpRead, 11), tcpReply);
}

TEST_F(Slave, WaitsForItsPortAndCanBeToldThroughItToSpeakSomethingElse)
{
    {
        const Listener rival(502);
        speak(ProtocolType::ModbusTcpServer, "502");
        device.step(3);
        EXPECT_THAT(textOf("System.log"), HasSubstr("\\Comm-1: cannot use port 502"));
    }
    device.step();
    const Peer peer = client();
    EXPECT_HEX(peer.ask(hex("0001 0000 0006 01 06 0002 0000"), 12), "0001 0000 0006 01 06 0002 0000");
    EXPECT_TRUE(peer.receive(1).empty());
    EXPECT_EQ(regU8({1, 0, 6}), 0);
}

TEST_F(Slave, OnALineItAnswersOnlyGoodRequestsForItselfAndLogsThem)
{
    writeRegU8({1, 0, 19}, 10);
    speak(ProtocolType::ModbusRtuSlave, "COM1:");
    line.send(hex("02 03 0000 0001 8439"));
    line.send(hex("01 06 0000 0001 0000"));
    EXPECT_HEX(line.ask(hex("01 03 0000 0001 840A"), 7), "01 03 02 0007 F986");

    EXPECT_EQ(regU32({1, 2, 0}), 2u);
    EXPECT_EQ(regU32({1, 2, 1}), 1u);
    EXPECT_EQ(regU32({1, 2, 2}), 1u);
    const std::string log = textOf("\\Comm-1\\Packet.log");
    EXPECT_EQ(fileSizeOf("\\Comm-1\\Packet.log"), 1010u);
    EXPECT_THAT(log, testing::AllOf(HasSubstr("--> 010300000001840A"), HasSubstr("<-- 0103020007F986")));
}

TEST_F(Slave, UsesALineAgainThatWasUnplugged)
{
    speak(ProtocolType::ModbusAsciiSlave, "COM1:");
    line.hangUp();
    ASSERT_TRUE(eventually([&] { return textOf("System.log").find("cannot use port COM1:") != std::string::npos; }));
    line = Peer::onLine(linePath);
    device.step(2);
    EXPECT_EQ(line.ask(ascii(":010300000001FB\r\n"), 15), ascii(":0103020007F3\r\n"));
}

} // namespace
} // namespace qd
