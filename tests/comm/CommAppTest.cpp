/*
 * Checks the communications app mostly through its registers: what it shows with no protocol
 * chosen, what it keeps over a power cut, what it falls back to when its files are damaged, and
 * which port names it accepts. Each test gets the device that CommTest boots, and speak() sets up
 * the app in slot 1.
 */
#include "Peer.h"

#include "comm/CommApp.h"
#include "framework/AppTable.h"
#include "qdCommon/Files.h"
#include "qdCommon/NamedThreads.h"

namespace qd {
namespace {

using CommApp = test::CommTest;

TEST_F(CommApp, WithoutAProtocolItHasNoThreadAndNoProtocolRegisters)
{
    for (size_t i = 0; const auto thread = queryThreadInfo(i); ++i)
        EXPECT_FALSE(thread->name.starts_with("Protocol"));
    EXPECT_EQ(regString({1, 3, 3}), "None");
    EXPECT_EQ(regString({2, 3, 0}), "\\qdData\\Comm-2\\Modbus");
    EXPECT_FALSE(readRegisterAs<u8>({1, 0, 12}));
    EXPECT_EQ(writeRegU8({1, 0, 2}, 8), 0u);
    EXPECT_EQ(regU8({device.addApp(AppType::IpMultiplexer), 0, 6}), 17);
}

TEST_F(CommApp, SettingsSurviveAPowerCut)
{
    speak(ProtocolType::ModbusRtuSlave, "COM1:");
    writeRegU8({1, 0, 11}, 17);
    writeRegU8({1, 0, 6}, 9);
    writeRegU8({1, 0, 13}, 2);
    writeRegU8({1, 0, 37}, 1);
    setAppName(2, "Radio");
    setAppText2(2, "Pad 7");
    device.cutPower();
    device.boot();

    EXPECT_EQ(fileSizeOf("\\Comm-1\\Comm.cfg"), 163u);
    EXPECT_EQ(getAppNameString(2), "Radio");
    EXPECT_EQ(getAppText2(2), "Pad 7");
    EXPECT_EQ(regString({1, 3, 3}), "COM1:");
    EXPECT_EQ(regU8({1, 0, 13}), 2);
    EXPECT_EQ(regU8({1, 0, 37}), 1);
    // Register 11 got its 17 before the protocol was changed to 9. Under protocol 5 it must read
    // 17 again.
    writeRegU8({1, 0, 6}, 5);
    EXPECT_EQ(regU8({1, 0, 11}), 17);
}

TEST_F(CommApp, DamagedSettingsGiveTheDefaults)
{
    speak(ProtocolType::ModbusRtuSlave, "COM1:");
    writeRegU8({1, 0, 11}, 17);
    writeRegString({2, 3, 3}, "COM2:");
    device.shutDown();
    // The files are replaced while the device is down, so the next boot is what reads the damaged
    // bytes.
    fileReplace("\\Comm-1\\Mbs.cfg", test::hex("FFFFFFFFFFFFFFFF"));
    fileReplace("\\Comm-2\\Comm.cfg", test::hex("030100 4141"));
    device.boot();
    EXPECT_EQ(regU8({1, 0, 11}), 1);
    EXPECT_EQ(regU16({1, 1, 1}), 10);
    EXPECT_EQ(regU16({1, 1, 2}), 10);
    EXPECT_EQ(regU16({1, 1, 3}), 1000);
    EXPECT_EQ(regString({2, 3, 3}), "None");
}

TEST_F(CommApp, IsFoundByItsPortAndHasHoldingArrays)
{
    writeRegString({3, 3, 3}, "COM2:");
    EXPECT_EQ(findCommAppUsingPort("COM2:"), 3);
    EXPECT_EQ(findCommAppUsingPort("COM3:"), 0);
    EXPECT_EQ(findCommAppUsingPort("None"), 0);

    writeRegU16({3, 244, 255}, 1);
    writeRegU16({3, 244, 0}, 2);
    writeRegFloat({3, 200, 1}, 2.5f);
    // After the restart the float proves that the array and its content were both kept.
    device.restart();
    EXPECT_EQ(regFloat({3, 200, 1}), 2.5f);
}

TEST_F(CommApp, ATcpPortNeedsAnAddressAndANumber)
{
    // In turn: no slash, nothing after it, port 0, a port above 65535, a letter after the digit,
    // and no address.
    for (const char* name : {"127.0.0.1", "127.0.0.1/", "127.0.0.1/0", "127.0.0.1/70000", "127.0.0.1/8x", "502"})
        EXPECT_FALSE(CTcpPort().Open(name)) << name;

    CTcpPort port;
    ASSERT_TRUE(port.Open("127.0.0.1/502"));
    // Open() succeeds with nobody listening; the missing server shows only here, as 0 bytes
    // written and -1 read.
    EXPECT_EQ(port.WriteString("x"), 0u);
    EXPECT_EQ(port.ReadByte(), -1);

    speak(ProtocolType::ModbusTcpServer, "502");
    // The same port object reaches the server without a second Open(). The request is a 7-byte
    // header and 5 bytes of PDU, and the reply begins with its transaction number.
    EXPECT_EQ(port.Write(test::hex("7700 0000 0006 01 03 0000 0001")), 12u);
    EXPECT_EQ(port.ReadByte(), 0x77);
}

} // namespace
} // namespace qd
