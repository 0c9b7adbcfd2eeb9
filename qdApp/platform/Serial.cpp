#include "platform/Serial.h"

#include "platform/Board.h"
#include "platform/Console.h"
#include "platform/LetterCase.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fmt/core.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>

namespace qd {
namespace {

struct HostSpeed {
    u32 baud;
    speed_t code;
};
constexpr HostSpeed hostSpeeds[] = {{1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
                                    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};

std::string_view withoutColon(std::string_view name)
{
    return name.substr(0, name.find(':'));
}

const std::string* hostDevice(std::string_view name)
{
    for (const auto& [line, device] : board().options().serialLines) {
        if (equalsIgnoreCase(withoutColon(line), withoutColon(name)))
            return &device;
    }
    return nullptr;
}

} // namespace

Milliseconds LineFormat::transmitTime(size_t characters) const
{
    constexpr u32 startBits = 1;
    const u64 bits = characters * (startBits + dataBits + (parity != Parity::None) + stopBits);
    return static_cast<Milliseconds>((bits * 1000 + baud - 1) / baud);
}

bool hasSerialLine(std::string_view name)
{
    return hostDevice(name) != nullptr;
}

Stream openSerialLine(std::string_view name, const LineFormat& format)
{
    const std::string* device = hostDevice(name);
    if (!device)
        return {};
    Stream line(open(device->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC), Stream::Kind::Line);
    const int error = errno;
    const std::string port(withoutColon(name)), subject = "serial " + port;
    const auto fail = [&](std::string_view why) {
        tellConsoleOnce(subject, fmt::format("cannot open {} on {}: {}", port, *device, why));
        return Stream();
    };
    if (!line)
        return fail(hostErrorText(error));
    if (flock(line.number(), LOCK_EX | LOCK_NB) != 0)
        return fail("another program has it open");
    if (!setLineFormat(line, format))
        return fail(fmt::format("it takes no {} baud, {} data bits", format.baud, format.dataBits));
    if (clearConsoleSubject(subject))
        tellConsole(fmt::format("{} on {} is open now", port, *device));
    // A request that was sent while nobody listened must not be carried out now.
    tcflush(line.number(), TCIFLUSH);
    return line;
}

bool setLineFormat(const Stream& line, const LineFormat& format)
{
    const auto* speed = std::ranges::find(hostSpeeds, format.baud, &HostSpeed::baud);
    termios settings{};
    if (speed == std::end(hostSpeeds) || tcgetattr(line.number(), &settings) != 0)
        return false;

    cfmakeraw(&settings);
    cfsetspeed(&settings, speed->code);
    settings.c_iflag &= ~(IXOFF | IXANY | INPCK);
    settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    settings.c_cflag |= CLOCAL | CREAD | (format.dataBits == 7 ? CS7 : CS8);
    if (format.parity != Parity::None) {
        settings.c_cflag |= PARENB | (format.parity == Parity::Odd ? PARODD : 0);
        settings.c_iflag |= INPCK;
    }
    if (format.stopBits == 2)
        settings.c_cflag |= CSTOPB;
    // A pseudo-terminal takes all but parity and character size, which mean nothing to it, and reports those as
    // invalid.
    return tcsetattr(line.number(), TCSANOW, &settings) == 0 || errno == EINVAL;
}

void keyTransmitter(const Stream& line, bool on)
{
    int signal = TIOCM_RTS;
    ioctl(line.number(), on ? TIOCMBIS : TIOCMBIC, &signal);
}

} // namespace qd
