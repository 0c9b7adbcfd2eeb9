#include "comm/CommApps.h"
#include "devices/enron/EnronApp.h"
#include "framework/Registers.h"
#include "sumeters/orifice/SuAga3App.h"
#include "support/Folders.h"
#include "support/Glossary.h"
#include "support/PseudoTerminal.h"
#include "support/TestDevice.h"
#include "system/SystemApps.h"

#include <chrono>
#include <fmt/core.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

namespace qd::test {
namespace {

using namespace std::chrono_literals;

/// The Modbus CRC, worked out bit by bit: polynomial 0xA001 reflected, from 0xFFFF, low byte first on the wire.
std::vector<u8> withCrc(std::vector<u8> frame)
{
    u16 crc = 0xFFFF;
    for (const u8 byte : frame) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<u16>((crc >> 1) ^ 0xA001) : static_cast<u16>(crc >> 1);
    }
    frame.push_back(static_cast<u8>(crc));
    frame.push_back(static_cast<u8>(crc >> 8));
    return frame;
}

std::vector<u8> ascii(const std::string& text)
{
    return {text.begin(), text.end()};
}

/// ":", the bytes and their LRC in hexadecimal, CR LF.
std::string asciiFrame(const std::vector<u8>& bytes)
{
    std::string frame = ":";
    u8 sum = 0;
    for (const u8 byte : bytes) {
        frame += fmt::format("{:02X}", byte);
        sum = static_cast<u8>(sum + byte);
    }
    return frame + fmt::format("{:02X}\r\n", static_cast<u8>(-sum));
}

/// An Enron interface that serves the orifice run on the serial line "COM1:", whose far end the test speaks on as
/// the host.
struct EnronLine : testing::Test {
    EnronLine()
    {
        device.options().serialLines["COM1"] = linePath;
        device.restart();
        orifice = device.addApp(AppType::OrificeRun);
        enron = device.addApp(AppType::EnronInterface);
        EXPECT_EQ(writeRegU8({enron, 104, 4}, orifice), 1u);
    }

    /// Sends the request and collects what comes back until the line has been quiet for a while.
    std::vector<u8> exchange(const std::vector<u8>& request, bool ascii)
    {
        const int fd = line.nearEnd();
        EXPECT_EQ(write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
        std::vector<u8> reply;
        const auto giveUp = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < giveUp) {
            pollfd watched{fd, POLLIN, 0};
            if (poll(&watched, 1, 200) <= 0) {
                if (!reply.empty() && !ascii)
                    break;
                continue;
            }
            u8 buffer[256];
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got > 0)
                reply.insert(reply.end(), buffer, buffer + got);
            if (ascii && reply.size() >= 2 && reply[reply.size() - 2] == '\r' && reply.back() == '\n')
                break;
        }
        return reply;
    }

    TempFolder lines;
    const std::string linePath = lines.path() + "/ttyS0";
    PseudoTerminal line{linePath};
    TestDevice device{{addCommApps, addSystemApps, addEnronApps, addOrificeApps}, TestDevice::Power::Off};
    u8 orifice = 0, enron = 0;
};

// Out of the box the line is Modbus ASCII with seven data bits and even parity; the host value 6000.0 sits at 7001.
TEST_F(EnronLine, AnAsciiHostReadsTheHostValueOverSevenEvenOne)
{
    ASSERT_NE(writeRegString(glossary::commApp::portName.in(enron), "COM1:"), 0u);
    device.step(2);
    const std::string request = asciiFrame({0x01, 0x03, 0x1B, 0x59, 0x00, 0x01});
    const std::vector<u8> reply = exchange({request.begin(), request.end()}, true);
    EXPECT_EQ(reply, ascii(asciiFrame({0x01, 0x03, 0x04, 0x45, 0xBB, 0x80, 0x00})));

    // The port's own settings at 3012 to 3015: baud code 3 (9600), 7 data bits, even parity, 1 stop bit. A
    // pseudo-terminal carries no parity, so the line's framing is read from the device.
    const std::string settings = asciiFrame({0x01, 0x03, 0x0B, 0xC4, 0x00, 0x04});
    EXPECT_EQ(exchange({settings.begin(), settings.end()}, true),
              ascii(asciiFrame({0x01, 0x03, 0x08, 0x00, 0x03, 0x00, 0x07, 0x00, 0x01, 0x00, 0x01})));
}

// The same read in RTU, and an event block that nothing fills answers with a byte count of 0.
TEST_F(EnronLine, AnRtuHostReadsValuesAndAnEmptyEventBlock)
{
    ASSERT_NE(writeRegU8(glossary::commApp::protocol.in(enron), static_cast<u8>(ProtocolType::ModbusRtuSlave)), 0u);
    ASSERT_NE(writeRegString(glossary::commApp::portName.in(enron), "COM1:"), 0u);
    device.step(2);
    EXPECT_EQ(exchange(withCrc({0x01, 0x03, 0x1B, 0x59, 0x00, 0x01}), false),
              withCrc({0x01, 0x03, 0x04, 0x45, 0xBB, 0x80, 0x00}));
    EXPECT_EQ(exchange(withCrc({0x01, 0x03, 0x00, 0x20, 0x00, 0x01}), false), withCrc({0x01, 0x03, 0x00}));
    EXPECT_EQ(exchange(withCrc({0x02, 0x03, 0x1B, 0x59, 0x00, 0x01}), false), std::vector<u8>{}) << "another station";
}

} // namespace
} // namespace qd::test
