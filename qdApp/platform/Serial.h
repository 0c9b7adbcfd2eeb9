#pragma once

#include "platform/Stream.h"

/// \file
/// The board's serial lines: the host devices that were given with --serial. "COM1:" and "com1" name the same line.

namespace qd {

enum class Parity : u8 { None, Even, Odd };

struct LineFormat {
    u32 baud = 9600;
    u8 dataBits = 8;
    Parity parity = Parity::None;
    u8 stopBits = 1;

    bool operator==(const LineFormat&) const = default;

    /// How long that many characters take on the line, rounded up.
    Milliseconds transmitTime(size_t characters) const;
};

/// Whether the board was given such a line. Its device need not be plugged in.
bool hasSerialLine(std::string_view name);

/// Raw and without flow control. None while the device is unplugged or another port has the line.
Stream openSerialLine(std::string_view name, const LineFormat& format);

bool setLineFormat(const Stream& line, const LineFormat& format);

/// Drives RTS, which keys a radio or an RS-485 driver. Lines without the signal ignore it.
void keyTransmitter(const Stream& line, bool on);

} // namespace qd
