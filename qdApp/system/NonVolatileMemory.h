#pragma once

#include "comm/iic/IicPort.h"
#include "platform/Clock.h"

namespace qd {

/// The system app's areas in the board's non-volatile memory. Each holds two checked copies, so that one survives a
/// write that the power cuts short. While the port is not attached every operation fails quietly.
class NonVolatileMemory {
public:
    enum class Area : u16 { LastAlive = 0x0000, BatteryAge = 0x0170, LithiumCell = 0x01B8 };

    bool Attach() { return port_.Attach(OnBoardI2c::nonVolatileMemory); }

    /// 0 when neither copy is valid.
    LocalSeconds ReadLastAliveTime() const;
    bool WriteLastAliveTime(LocalSeconds time) const;

    /// A payload has at most 32 bytes. False, with the payload untouched, when neither copy is valid.
    bool ReadEepromRecord(Area area, Bytes payload) const;
    bool WriteEepromRecord(Area area, ConstBytes payload) const;

private:
    template <class Block>
    std::optional<Block> Read(Area area) const;
    template <class Block>
    bool Write(Area area, const Block& block) const;

    CIicPort port_;
};

} // namespace qd
