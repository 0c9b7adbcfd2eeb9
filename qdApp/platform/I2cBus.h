#pragma once

#include "platform/Bytes.h"

#include <memory>

namespace qd {

/// Where a device sits: the channel of the bus multiplexer and the device's 8-bit address.
struct I2cAddress {
    u8 channel;
    u8 device;

    constexpr bool operator==(const I2cAddress&) const = default;
};

/// The devices that are soldered to the board.
namespace OnBoardI2c {
/// 8 KiB, kept in board/nvram.bin. A transfer starts with two address bytes, the high one first.
constexpr I2cAddress nonVolatileMemory{3, 160};
/// Sixteen registers; a transfer starts with a register number.
constexpr I2cAddress clockChip{3, 208};
/// Read-only; a transfer starts with a register number.
constexpr I2cAddress identity{0, 172};
} // namespace OnBoardI2c

namespace ClockChip {
constexpr u8 statusRegister = 9;
constexpr u8 ranOnBackupCell = 0x40; ///< status: the supply failed since the register was last cleared
constexpr u8 controlRegister = 11;
} // namespace ClockChip

namespace IdentityChip {
constexpr u8 serialRegister = 32;
constexpr size_t serialSize = 16;
} // namespace IdentityChip

/// The board's I2C bus. Any thread; transfers take turns and never wait.
class I2cBus {
public:
    I2cBus();
    ~I2cBus();

    bool isOpen() const;
    /// Sends `sent` and then fills `received`, as one transfer. False when no device answers.
    bool transfer(I2cAddress address, ConstBytes sent, Bytes received = {});

private:
    struct Devices;
    std::unique_ptr<Devices> devices_;
};

I2cBus& i2cBus();

} // namespace qd
