#pragma once

#include "comm/modbus/Pdu.h"
#include "platform/Clock.h"

#include <optional>

/// \file
/// Bytes and time in, frames out. Nothing here knows a port or a clock.

namespace qd::modbus {

enum class Framing : u8 { Rtu, Ascii, Tcp };

/// An RTU frame's length follows from its function code, but differs between the two.
enum class Direction : u8 { Requests, Replies };

struct Frame {
    u16 transaction = 0; ///< TCP only
    u8 station = 0;
    Pdu pdu; ///< never empty

    bool operator==(const Frame&) const = default;
};

/// With its check, as it goes on the wire.
std::vector<u8> encodeFrame(Framing framing, const Frame& frame);
/// The size of that, without making it.
size_t wireSize(Framing framing, const Frame& frame);

struct FrameTiming {
    /// The silence that ends an RTU frame whose length is not known. Longer than the standard's 3.5 characters,
    /// because a USB adapter delivers in bursts.
    Milliseconds gap = 20;
    /// The silence after which an unfinished frame is dropped.
    Milliseconds abandonAfter = 1000;
};

/// Finds the frames in what one peer or one line sends, however it is cut up and whatever lies between them.
class Deframer {
public:
    Deframer(Framing framing, Direction direction, FrameTiming timing = {});

    void setTiming(FrameTiming timing) { timing_ = timing; }

    /// Call `next` until it gives nothing before feeding more.
    void feed(ConstBytes bytes, u64 nowMs);
    std::optional<Frame> next(u64 nowMs);

    /// How long a silence it takes until `next` may find what it has not found so far; `forever` when none will.
    Milliseconds patience(u64 nowMs) const;

    /// How often bytes were thrown away since the last call: noise, bad checks, unfinished frames.
    u32 takeErrorCount();

    /// A TCP stream whose framing is lost cannot be trusted again: a request may hide in the bytes that follow a bad
    /// header. Once this is true nothing more is taken from it, and the connection is to be closed. A serial line
    /// never breaks: it finds the next frame.
    bool broken() const { return broken_; }
    /// Part of a request has come, and the silence since has not yet dropped it.
    bool midFrame(u64 nowMs) const { return !pending_.empty() && nowMs <= midFrameUntil(); }
    /// The last instant at which `midFrame` holds unless more comes; 0 when no part of a request has come.
    u64 midFrameUntil() const { return pending_.empty() ? 0 : lastByteMs_ + timing_.abandonAfter; }

private:
    std::optional<Frame> nextRtu(u64 nowMs);
    std::optional<Frame> nextAscii();
    std::optional<Frame> nextTcp();
    std::optional<Frame> takeRtu(size_t start, size_t length);
    void consume(size_t count);
    void reject(size_t count);

    Framing framing_;
    Direction direction_;
    FrameTiming timing_;
    std::vector<u8> pending_;
    u64 lastByteMs_ = 0;
    bool searched_ = false; ///< all of `pending_` was searched for an RTU frame, in vain
    bool broken_ = false;
    u32 errors_ = 0;
};

} // namespace qd::modbus
