/*
 * Plays the outside world for the device under test: a pseudo-terminal in place of a serial
 * adapter, a TCP client on the loopback network, and a thread that answers from a script. CommTest
 * joins them to a device, leads COM1 to the line and sets up the holding arrays that the tests use
 * as sources and targets.
 */
#include "Peer.h"

#include "qdCommon/Files.h"
#include "support/HttpClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

namespace qd::test {
namespace {

sockaddr loopback(u16 port, u32 address = INADDR_LOOPBACK)
{
    return std::bit_cast<sockaddr>(sockaddr_in{AF_INET, htons(port), {htonl(address)}, {}});
}

} // namespace

Peer Peer::onLine(const std::string& path)
{
    termios raw{};
    cfmakeraw(&raw);
    cfsetspeed(&raw, B9600);
    int near = -1;
    int far = -1;
    char name[64];
    // symlink() fails on a path that exists, so a link left from an earlier line has to go first.
    unlink(path.c_str());
    EXPECT_TRUE(openpty(&near, &far, name, &raw, nullptr) == 0 && symlink(name, path.c_str()) == 0);
    Peer peer;
    peer.descriptor_ = Descriptor(near);
    peer.farEnd_ = Descriptor(far);
    return peer;
}

Peer Peer::connectedTo(u16 hostPort, u32 fromAddress)
{
    Peer peer;
    peer.descriptor_ = Descriptor(socket(AF_INET, SOCK_STREAM, 0));
    // Binding before connecting sets the address that the host sees as the caller; port 0 lets the
    // system choose one. If either call fails, the peer is left closed and receive() gives
    // nothing.
    const sockaddr from = loopback(0, fromAddress);
    const sockaddr address = loopback(hostPort);
    if (bind(peer.descriptor_.number(), &from, sizeof from) != 0 ||
        connect(peer.descriptor_.number(), &address, sizeof address) != 0)
        peer.hangUp();
    return peer;
}

void Peer::send(ConstBytes bytes) const
{
    // A line is no socket and needs write(). On a socket, MSG_NOSIGNAL keeps a closed connection
    // from raising SIGPIPE, which would end the test program.
    const ssize_t sent = farEnd_ ? write(descriptor_.number(), bytes.data(), bytes.size())
                                 : ::send(descriptor_.number(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    static_cast<void>(sent); // a failure shows as a missing reply
}

std::vector<u8> Peer::receive(size_t count) const
{
    std::vector<u8> bytes;
    pollfd watched{descriptor_.number(), POLLIN, 0};
    // The ten seconds apply to each byte, not to the whole reply.
    for (u8 byte = 0;
         descriptor_ && bytes.size() < count && poll(&watched, 1, 10'000) > 0 && read(watched.fd, &byte, 1) == 1;)
        bytes.push_back(byte);
    return bytes;
}

std::vector<u8> Peer::ask(ConstBytes request, size_t replySize) const
{
    send(request);
    return receive(replySize);
}

// The thread keeps a reference to the peer, so the peer must outlive this object, whose
// destruction waits for the script to end.
ScriptedDevice::ScriptedDevice(const Peer& peer, std::vector<Exchange> script)
    : thread_([&peer, script = std::move(script)] {
          for (const Exchange& exchange : script) {
              // A wrong question leaves the lambda, so the rest of the script is not played.
              ASSERT_EQ(hexEncode(peer.receive(exchange.question.size())), hexEncode(exchange.question));
              peer.send(exchange.answer);
          }
      })
{
}

CommTest::CommTest(TestDevice::Library library)
    : hostPortOf502(static_cast<u16>(HttpClient::freePortOffset() + 502)), device({library}, TestDevice::Power::Off)
{
    // The options are set while the device is off, and restart() boots with them. An offset of
    // 1000 would put its port 502 at 1502 on the host.
    device.options().serialLines["COM1"] = linePath;
    device.options().portOffset = hostPortOf502 - 502;
    device.restart();

    holding = device.addApp(AppType::HoldingRegisters);
    // The number of arrays comes first, because a type written for an array beyond it is refused.
    writeRegU16({holding, 255, 255}, 3);
    for (const unsigned array : {0, 1, 2}) {
        writeRegU8({holding, 253, array}, std::array{RegTypeFLOAT, RegTypeUINT, RegTypeUCHAR}[array]);
        writeRegU16({holding, 255, array}, 10);
    }
}

void CommTest::speak(ProtocolType protocol, std::string_view portName)
{
    writeRegU8({1, 0, 2}, 7);
    writeRegU16({1, 1, 0}, 5000);
    writeRegString({1, 3, 3}, portName);
    // Written last, so the protocol starts with its port and timeout already set.
    writeRegU8({1, 0, 6}, static_cast<u8>(protocol));
    settle();
}

std::string CommTest::textOf(std::string_view file)
{
    std::string text = fileReadText(file).value_or("");
    std::erase(text, '\0');
    return text;
}

bool CommTest::eventually(const std::function<bool()>& done)
{
    // Each try is a second of board time but only about 10 ms of real time, so giving up takes
    // some ten real seconds.
    for (int tries = 0; tries < 1000; ++tries) {
        if (done())
            return true;
        device.step();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace qd::test
