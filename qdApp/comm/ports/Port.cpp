#include "comm/ports/Port.h"

#include <algorithm>
#include <charconv>

namespace qd {

bool CPort::Connect()
{
    if (!stream_)
        stream_ = Dial();
    return IsConnected();
}

size_t CPort::Write(ConstBytes data, const Keying& keying)
{
    return Connect() && Transmit(data, keying) ? data.size() : 0;
}

int CPort::ReadByte()
{
    u8 byte = 0;
    if (Connect() && Read({&byte, 1}, readTimeout_, HostWait::ForReply) == 1)
        return byte;
    GiveUp();
    return -1;
}

void CPort::DiscardInput()
{
    constexpr int mostReads = 64; // a peer that never pauses must not keep us here
    u8 unwanted[1024];
    for (int i = 0; i < mostReads && stream_.readNow(unwanted) > 0; ++i) {
    }
}

bool CSerialPort::Open(std::string_view name)
{
    Close();
    name_ = name;
    return hasSerialLine(name);
}

void CSerialPort::Close()
{
    CPort::Close();
    name_.clear();
}

void CSerialPort::Configure(const PortSettings& settings)
{
    CPort::Configure(settings);
    halfDuplex_ = settings.lineInterface == LineInterface::Rs485;
    const LineFormat format = settings.lineFormat();
    if (std::exchange(format_, format) != format && stream_ && !setLineFormat(stream_, format))
        stream_.close();
}

Stream CSerialPort::Dial()
{
    Stream line = openSerialLine(name_, format_);
    if (line && halfDuplex_)
        keyTransmitter(line, false);
    return line;
}

bool CSerialPort::Transmit(ConstBytes data, const Keying& keying)
{
    // Modbus RTU parts its frames by 3.5 characters of silence, and by 1.75 ms at the higher speeds.
    const Milliseconds frameGap = std::max<Milliseconds>(TransmitTime(4), 2);
    const bool keyed = halfDuplex_ || keying.beforeMs != 0 || keying.afterMs != 0;

    if (keyed)
        keyTransmitter(stream_, true);
    pauseRealMs(std::max<Milliseconds>(keying.beforeMs, frameGap));
    const bool sent = CPort::Transmit(data, keying);
    if (sent)
        pauseRealMs(TransmitTime(data.size() + keying.padCharacters) + keying.afterMs);
    if (keyed)
        keyTransmitter(stream_, false);
    return sent;
}

bool CTcpPort::Open(std::string_view name)
{
    Close();
    const size_t slash = name.rfind('/');
    const u16 port = tcpPortNumber(name);
    if (slash != std::string_view::npos && port != 0)
        peer_ = resolveEndpoint(name.substr(0, slash), port);
    return peer_.has_value();
}

void CTcpPort::Close()
{
    CPort::Close();
    peer_.reset();
}

void CTcpPort::SetReadTimeout(Milliseconds timeout)
{
    CPort::SetReadTimeout(std::max(timeout, shortestTimeout));
}

Stream CTcpPort::Dial()
{
    return peer_ ? connectTcp(*peer_, ReadTimeout()) : Stream();
}

u16 tcpPortNumber(std::string_view portName)
{
    const std::string_view digits = portName.substr(portName.rfind('/') + 1);
    u16 port = 0;
    const auto [end, error] = std::from_chars(digits.begin(), digits.end(), port);
    return error == std::errc() && end == digits.end() ? port : 0;
}

} // namespace qd
