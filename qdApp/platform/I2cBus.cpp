#include "platform/I2cBus.h"

#include "platform/Board.h"
#include "platform/Inputs.h"
#include "platform/MappedFile.h"
#include "platform/Power.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace qd {
namespace {

/// All of the board's devices are cells behind an address pointer, which moves on with each byte and wraps.
struct Device {
    I2cAddress address;
    Bytes cells;
    size_t pointerSize;
    bool writable;

    bool transfer(ConstBytes sent, Bytes received) const
    {
        if (cells.empty() || sent.size() < pointerSize || (!writable && sent.size() > pointerSize))
            return false;
        size_t pointer = 0;
        for (const u8 byte : sent.first(pointerSize))
            pointer = pointer << 8 | byte;
        for (const u8 byte : sent.subspan(pointerSize))
            cells[pointer++ % cells.size()] = byte;
        for (u8& byte : received)
            byte = cells[pointer++ % cells.size()];
        return true;
    }
};

} // namespace

struct I2cBus::Devices {
    std::mutex mutex;
    host::MappedFile memory{board().boardFile("nvram.bin"), 8192};
    std::array<u8, 16> clockRegisters{};
    std::array<u8, 64> identityRegisters{};
    const std::array<Device, 3> all{{
        {OnBoardI2c::nonVolatileMemory, memory.bytes(), 2, true},
        {OnBoardI2c::clockChip, clockRegisters, 1, true},
        {OnBoardI2c::identity, identityRegisters, 1, false},
    }};
};

I2cBus::I2cBus() : devices_(std::make_unique<Devices>())
{
    if (power().resetReason() & (ResetReason::powerFail | ResetReason::brownOut))
        devices_->clockRegisters[ClockChip::statusRegister] = ClockChip::ranOnBackupCell;
    const std::string serial = inputs().text("board_identity").value_or("QD-SOFT-BOARD-01");
    copyBytes(Bytes(devices_->identityRegisters).subspan(IdentityChip::serialRegister),
              bytesOfText(serial.substr(0, IdentityChip::serialSize)));
}

I2cBus::~I2cBus() = default;

bool I2cBus::isOpen() const
{
    return !inputs().isOn("fault_i2c_bus", false);
}

bool I2cBus::transfer(I2cAddress address, ConstBytes sent, Bytes received)
{
    const auto device = std::ranges::find(devices_->all, address, &Device::address);
    if (device == devices_->all.end() || !isOpen())
        return false;
    const std::scoped_lock lock(devices_->mutex);
    return device->transfer(sent, received);
}

I2cBus& i2cBus()
{
    return board().part<I2cBus>();
}

} // namespace qd
