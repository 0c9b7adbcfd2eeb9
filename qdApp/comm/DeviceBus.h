#pragma once

#include "comm/modbus/Values.h"

namespace qd {

/// The registers of this device, for the protocols.
///
/// A 32-bit integer passes bit for bit, into and out of a float register too: that is how a peer's floats are carried
/// without being touched. Otherwise a value is converted where the register's type differs from its kind.
class DeviceBus final : public modbus::RegisterBus {
public:
    std::optional<u32> readNumber(RegAddr address, ValueKind kind) override;
    /// Neighbours from one array that need no conversion are read under one lock, and so are of one instant.
    bool readNumbers(std::span<const RegAddr> addresses, ValueKind kind, std::span<u32> bits) override;
    bool writeNumber(RegAddr address, ValueKind kind, u32 bits) override;
    Element element(RegAddr address) override;
    size_t readBytes(RegAddr address, Bytes into) override;
    bool writeBytes(RegAddr address, ConstBytes value) override;
    /// Each app that the writes reached has saved them.
    bool keepWrites(const std::function<void()>& writes) override;
};

} // namespace qd
