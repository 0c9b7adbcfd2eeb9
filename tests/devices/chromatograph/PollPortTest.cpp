/*
 * Runs chromatograph apps against the outside world: a scripted device on a serial line, and TCP
 * peers that talk to a slave app. The fixture registers both the communication apps and the
 * chromatograph apps, since a chromatograph app is reached through a Modbus host or server. A test
 * sets registers first, lets the device settle or step, and then checks what arrived in registers,
 * files or reply bytes. The order matters, because the polling and the server work from the port
 * settings made before.
 */
#include "Chromatograph.h"

#include "comm/Peer.h"
#include "qdCommon/Files.h"
#include "support/Glossary.h"

#include <bit>

namespace qd::test {
namespace {

// A chromatograph on the line, as RTU frames with whole 32-bit registers: its status block announcing an analysis of
// stream 3 (the example of the assembly rules, 99.35 % in all), its values, and the acknowledgement.
const auto question1 = hex("01030BB9005897F1");
const auto answer1 = hex("0103B0000E00110000000100020003000400050006000800FF00FF00FF00FF00FF00FF00000000000000000000000"
                         "000000000000000000000000000000000000000000000000300000000000000000000000000000000000000000000"
                         "000000000000000000000000000000000000000000000000000200010000000000000000000000000000000000000"
                         "0000000000000000000000000000000000000000000000000000000000000000000000000000000A964");
const auto question2 = hex("01031B59001092F1");
const auto answer2 = hex("0103403FC000003F4CCCCD42AA000040E00000404000003F0000003F4CCCCD3E4CCCCD3E8000003E99999A0000000"
                         "000000000000000000000000000000000000000007F6D");
const auto question3 = hex("01031B6900189338");
const auto answer3 =
    hex("01036000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000447F2000000000003F19999A00000000000000000000000000000000000000004F29");
// A function-16 write of one register holding zero. Its address 0BF2 lies 57 past 0BB9, where
// question1 starts reading, and index 57 of array 101 is expected to be 0 at the end.
const auto question4 = hex("01100BF200010200000982");
const auto answer4 = hex("01100BF20001A21E");

struct PollPort : CommTest {
    PollPort()
        : CommTest([](AppCatalog& catalog) {
              addCommApps(catalog);
              addChromatographApps(catalog);
          })
    {
    }
};

TEST_F(PollPort, TheRequestFileGoesToTheHostOfThatPortAndNowhereElse)
{
    speak(ProtocolType::ModbusRtuHost, "COM1:");
    const u8 master = device.addApp(AppType::ThermsMaster);
    const std::string file = modbusFile(fmt::format("THERMSIFC{}-1.MRB", master));
    writeRegString({master, 127, 0}, "COM1:");
    EXPECT_EQ(regString({master, 127, 0}), "COM1:");
    // The slot byte followed by 7B (123) names register {master, 123, 0}, the one whose value
    // SlaveTest passes to TakeRequest to get the next request.
    EXPECT_HEX(fileReadAll(file).value(), fmt::format("03 0201 02 {:02X}7B0000 000000000000 FF 0000000000", master));

    // COM1: is the port that speak() set up; COM7: has no host here. The register then reads None
    // instead of the name written, and the file made for COM1: must be gone, or its host would go
    // on polling for this app.
    writeRegString({master, 127, 0}, "COM7:");
    EXPECT_EQ(regString({master, 127, 0}), "None");
    EXPECT_FALSE(fileExists(file));

    // The TCP form names its file with 0 in place of its slot.
    const u8 client = device.addApp(AppType::KroClient);
    EXPECT_EQ(regU8(glossary::commApp::protocol.in(client)), static_cast<u8>(ProtocolType::ModbusTcpClient));
    EXPECT_EQ(regU8(glossary::commApp::portType.in(client)), 1);
    writeRegString({client, 127, 0}, "COM1:");
    EXPECT_TRUE(fileExists(modbusFile("THERMSIFC0-1.MRB")));

    // The master's settings file is written even when it has no protocol of its own.
    writeRegU8(glossary::commApp::protocol.in(master), 1);
    writeRegU8({master, 119, 9}, 42);
    // Starts at 0 so that a read that brings nothing cannot pass for the 42 just written.
    u8 address = 0;
    fileReadFrom("\\qdData\\Therms-1\\Thermsdata.cfg", {&address, 1}, 147);
    EXPECT_EQ(address, 42);
}

TEST_F(PollPort, AChromatographOnALineGivesItsAnalysisOnceAndIsToldSo)
{
    speak(ProtocolType::ModbusRtuHost, "COM1:");
    writeRegU8(glossary::commApp::registerFormat.in(1), 0);
    const u8 master = device.addApp(AppType::ThermsMaster);
    // Bit 2 is the third from the bottom, matching the stream 3 that the scripted answers announce
    // and that index 42 of array 110 must show below.
    writeRegU16({master, 107, 0}, 0b0100);
    writeRegString({master, 127, 0}, "COM1:");
    {
        const ScriptedDevice chromatograph(
            line, {{question1, answer1}, {question2, answer2}, {question3, answer3}, {question4, answer4}});
        settle();
        device.step();
        // Lets real time pass while the scripted device still exists. It is destroyed at the
        // closing brace, so the exchanges have to be over by then; the checks after it read
        // registers alone.
        sleepMs(200);
    }
    EXPECT_EQ(regU32({master, 117, 2}), 1u);
    EXPECT_FLOAT_EQ(regFloat({master, 110, 5}), 85);
    EXPECT_FLOAT_EQ(regFloat({master, 110, 23}), 1020.5f);
    EXPECT_FLOAT_EQ(regFloat({master, 110, 42}), 3);
    EXPECT_EQ(regU32({master, 124, 2}), 4u) << "four requests, each answered";
    EXPECT_EQ(regU16({master, 101, 57}), 0);
}

// A record arrives as a master sends it, in one function-16 write of registers 2001 to 2044, and another host reads
// those registers back bit for bit; each 32-bit value is one register.
TEST_F(PollPort, TheSlaveTakesARecordOverTcpAndServesItByteForByte)
{
    const u8 slave = device.addApp(AppType::ThermsSlave);
    EXPECT_EQ(regU8(glossary::commApp::registerFormat.in(slave)), 0);
    writeRegU8(glossary::commApp::portType.in(slave), 7);
    writeRegString(glossary::commApp::portName.in(slave), "502");
    writeRegU8(glossary::commApp::protocol.in(slave), static_cast<u8>(ProtocolType::ModbusTcpServer));
    // The server has to be up with its new port and protocol before a peer connects.
    settle();

    std::vector<u8> values;
    for (u32 i = 0; i < 44; ++i) {
        // Gives words 0 to 41 distinct values that a float holds exactly, so a shifted or swapped
        // word shows up. Word 5 is 0.5 * 5 + 0.125 = 2.625. Word 42 is the stream and word 43 the
        // time.
        const float word = i == 42 ? 2.0f : i == 43 ? 1.7e9f : 0.5f * static_cast<float>(i) + 0.125f;
        const u32 bits = std::bit_cast<u32>(word);
        // Modbus sends the high byte first, whatever the byte order of the machine running the
        // test.
        values.insert(values.end(), {u8(bits >> 24), u8(bits >> 16), u8(bits >> 8), u8(bits)});
    }
    const Peer master = Peer::connectedTo(hostPortOf502);
    // 07D1 is 2001 and 002C is 44 registers; at four bytes each they make B0 (176) bytes. The
    // length 00B7 (183) counts those and the 7 bytes from the unit number to the byte count.
    const auto write = joined(hex("0001 0000 00B7 01 10 07D1 002C B0"), values);
    EXPECT_HEX(master.ask(write, 12), "0001 0000 0006 01 10 07D1 002C");
    EXPECT_EQ(regU32({slave, 102, 1}), 1u);
    // Stream 2 is kept in array 252, as the streams start at 251, and item 5 is word 5 of the
    // record.
    EXPECT_FLOAT_EQ(regFloat({slave, 252, 5}), 2.625f);

    const Peer other = Peer::connectedTo(hostPortOf502);
    // The reply has 9 bytes ahead of the 176 of data, 185 in all; its length field 00B3 (179)
    // leaves out the first 6.
    const auto reply = other.ask(hex("0002 0000 0006 01 03 07D1 002C"), 185);
    ASSERT_EQ(reply.size(), 185u);
    EXPECT_HEX(std::vector<u8>(reply.begin(), reply.begin() + 9), "0002 0000 00B3 01 03 B0");
    EXPECT_EQ(std::vector<u8>(reply.begin() + 9, reply.end()), values);
}

} // namespace
} // namespace qd::test
