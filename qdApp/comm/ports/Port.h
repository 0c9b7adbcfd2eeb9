#pragma once

#include "comm/ports/PortSettings.h"
#include "platform/Sockets.h"

#include <string>

namespace qd {

/// How long a transmitter is keyed around a message.
struct Keying {
    u16 beforeMs = 0;
    u16 afterMs = 0;
    u8 padCharacters = 0; ///< so many character times longer
};

/// A way to one peer, or to one line of them. Once it is open it stays so: it connects when it is used, and again
/// after its device or its peer was gone. Time-outs are in real time. It belongs to one thread.
class CPort {
public:
    virtual ~CPort() = default;

    /// Takes the name. False when it can never lead anywhere.
    virtual bool Open(std::string_view name) = 0;
    virtual void Close() { stream_.close(); }
    virtual void Configure(const PortSettings& settings) { SetReadTimeout(settings.timeoutMs); }
    virtual void SetReadTimeout(Milliseconds timeout) { readTimeout_ = timeout; }
    Milliseconds ReadTimeout() const { return readTimeout_; }

    /// True when the port is connected afterwards.
    bool Connect();
    bool IsConnected() const { return static_cast<bool>(stream_); }

    /// All of the data, and its size; or 0.
    size_t Write(ConstBytes data, const Keying& keying = {});
    size_t WriteString(std::string_view text) { return Write(bytesOfText(text)); }

    /// What arrives first. 0 after the time-out, without a connection, and when the thread is asked to stop.
    size_t Read(Bytes into, Milliseconds timeout, HostWait wait) { return stream_.read(into, timeout, wait); }
    /// The next byte, or -1 when none arrives within the read time-out.
    int ReadByte();
    /// Throws away what has arrived, such as the late reply to an earlier request.
    void DiscardInput();
    /// Tells the port that its peer failed to answer.
    virtual void GiveUp() {}

    /// How long that many bytes are under way.
    virtual Milliseconds TransmitTime(size_t /*bytes*/) const { return 0; }

protected:
    virtual Stream Dial() = 0;
    virtual bool Transmit(ConstBytes data, const Keying&) { return stream_.write(data, readTimeout_); }

    Stream stream_;

private:
    Milliseconds readTimeout_ = 1000;
};

class CSerialPort : public CPort {
public:
    /// "COM1:"
    bool Open(std::string_view name) override;
    void Close() override;
    void Configure(const PortSettings& settings) override;
    Milliseconds TransmitTime(size_t bytes) const override { return format_.transmitTime(bytes); }

private:
    Stream Dial() override;
    bool Transmit(ConstBytes data, const Keying& keying) override;

    std::string name_;
    LineFormat format_;
    bool halfDuplex_ = false;
};

/// A TCP client.
class CTcpPort : public CPort {
public:
    static constexpr Milliseconds shortestTimeout = 1000;

    /// Dotted numbers or a host name, "/" and the port: "127.0.0.1/80".
    bool Open(std::string_view name) override;
    void Close() override;
    void SetReadTimeout(Milliseconds timeout) override;
    /// Disconnects: the connection may be dead without a word.
    void GiveUp() override { stream_.close(); }

private:
    Stream Dial() override;

    std::optional<Endpoint> peer_;
};

/// The number at the end of "502" or "10.0.0.5/502"; 0 when there is none.
u16 tcpPortNumber(std::string_view portName);

} // namespace qd
