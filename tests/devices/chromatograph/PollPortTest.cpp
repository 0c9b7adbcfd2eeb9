#include "Chromatograph.h"

#include "comm/Peer.h"
#include "qdCommon/Files.h"
#include "support/Glossary.h"

namespace qd::test {
namespace {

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
    EXPECT_HEX(fileReadAll(file).value(), fmt::format("03 0201 02 {:02X}7B0000 000000000000 FF 0000000000", master));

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
    u8 address = 0;
    fileReadFrom("\\qdData\\Therms-1\\Thermsdata.cfg", {&address, 1}, 147);
    EXPECT_EQ(address, 42);
}

} // namespace
} // namespace qd::test
