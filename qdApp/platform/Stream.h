#pragma once

#include "platform/Threads.h"

#include <optional>
#include <utility>

namespace qd {

/// Owns a descriptor of the host.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int number) : number_(number) {}
    Descriptor(Descriptor&& other) noexcept : number_(std::exchange(other.number_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(number_, other.number_);
        return *this;
    }
    ~Descriptor() { close(); }

    explicit operator bool() const { return number_ >= 0; }
    int number() const { return number_; }
    void close();

private:
    int number_ = -1;
};

/// An open serial line or TCP connection, or none. It becomes none when the other end is gone, and then every
/// operation fails at once. Time-outs are in real time. One thread at a time.
class Stream : public Descriptor {
public:
    enum class Kind : u8 { Line, Socket };

    Stream() = default;
    Stream(int number, Kind kind) : Descriptor(number), kind_(kind) {}

    /// What has arrived, without waiting.
    size_t readNow(Bytes into);
    /// Reads without waiting, again and again, for up to the board's `spinAfterReplyUs` of real time, and returns
    /// what arrived: 0 once that time is up. None when it may not spin now: it is off, time is not the host's, another
    /// thread of the board spins, or a whole second, when the measurements are due, is less than a few milliseconds
    /// away or behind. Never takes a lock.
    std::optional<size_t> readSpinning(Bytes into);
    /// Waits for the first byte. 0 after the time-out, and when the thread is asked to stop.
    size_t read(Bytes into, Milliseconds timeout, HostWait wait);
    /// Waits until bytes have arrived or the stream is gone, for `readNow`. False after the time-out, and when the
    /// thread is asked to stop.
    bool await(Milliseconds timeout, HostWait wait);
    /// All of the data. A stream that does not take it in time is closed: its peer would see half a message.
    bool write(ConstBytes data, Milliseconds timeout);

private:
    Kind kind_ = Kind::Line;
};

} // namespace qd
