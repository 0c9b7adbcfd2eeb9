#pragma once

#include "platform/I2cBus.h"

#include <optional>

namespace qd {

/// One device on the board's I2C bus. Attach it before threads share it; transfers may then come from any thread.
class CIicPort {
public:
    /// Channel 0 to 3 and the device's 8-bit address. An attached port stays attached. Returns `IsOpen`.
    bool Attach(u8 channel, u8 deviceAddress);
    bool Attach(I2cAddress address) { return Attach(address.channel, address.device); }
    bool IsOpen() const { return address_.has_value(); }

    /// One transfer, which starts with the register or memory address as the device expects it. Returns the bytes
    /// written: all, or 0.
    size_t Write(ConstBytes data) const;
    /// Sends, then reads, with no other transfer in between. Returns the bytes read: all, or 0.
    size_t WriteRead(ConstBytes sent, Bytes received) const;
    size_t Command8(u8 deviceRegister, Bytes received) const;
    /// The address goes out low byte first.
    size_t Command16(u16 address, Bytes received) const;

private:
    std::optional<I2cAddress> address_;
};

} // namespace qd
