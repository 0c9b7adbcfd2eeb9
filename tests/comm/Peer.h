#pragma once

#include "Hex.h"
#include "comm/CommApps.h"
#include "comm/ports/Port.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <thread>

namespace qd::test {

/// The other end of a line or a connection. It waits in real time, outside the board.
class Peer {
public:
    /// A pseudo-terminal whose device appears as the link `path`, as when an adapter is plugged in.
    static Peer onLine(const std::string& path);
    /// From `fromAddress` of the loopback network (host byte order), as from another host.
    static Peer connectedTo(u16 hostPort, u32 fromAddress = 0x7F000001);

    void send(ConstBytes bytes) const;
    /// So many bytes; fewer when the connection ends or they take seconds.
    std::vector<u8> receive(size_t count) const;
    std::vector<u8> ask(ConstBytes request, size_t replySize) const;
    void hangUp() { descriptor_.close(); }

private:
    Descriptor descriptor_;
    Descriptor farEnd_; ///< keeps a line from hanging up while the device has not opened it
};

/// Plays a field device on a thread: hears each question in turn and gives its answer, which may be empty.
class ScriptedDevice {
public:
    struct Exchange {
        std::vector<u8> question;
        std::vector<u8> answer;
    };
    ScriptedDevice(const Peer& peer, std::vector<Exchange> script);

private:
    std::jthread thread_;
};

/// A device whose line "COM1:" leads to `line`, with a holding-registers app of floats, words and bytes.
struct CommTest : testing::Test {
    explicit CommTest(TestDevice::Library library = addCommApps);

    RegAddr floatAt(unsigned index) const { return {holding, 0, index}; }
    RegAddr wordAt(unsigned index) const { return {holding, 1, index}; }
    RegAddr byteAt(unsigned index) const { return {holding, 2, index}; }

    /// Sets up the communications app of slot 1.
    void speak(ProtocolType protocol, std::string_view portName);
    static std::string modbusFile(std::string_view name) { return "\\qdData\\Comm-1\\Modbus\\" + std::string(name); }
    /// A log without its padding.
    static std::string textOf(std::string_view file);
    /// Lets board time and real time pass until `done` holds: for what the board learns from the host.
    bool eventually(const std::function<bool()>& done);

    TempFolder devices;
    const std::string linePath = devices.path() + "/ttyUSB0";
    Peer line = Peer::onLine(linePath);
    u16 hostPortOf502;
    TestDevice device;
    u8 holding;
};

} // namespace qd::test
