#pragma once

#include "comm/modbus/Pdu.h"
#include "qdCommon/RegAddr.h"

#include <functional>
#include <optional>

namespace qd {

/// What a value is on the wire.
enum class ValueKind : u8 {
    UInt16 = 0,
    UInt32 = 1,
    Float = 2,
    Bit = 3,       ///< a coil; in a register, one byte
    Structure = 4, ///< the device register's own bytes
};

} // namespace qd

namespace qd::modbus {

/// The device's registers, as host and slave need them. A call may wait for an app's lock.
class RegisterBus {
public:
    struct Element {
        size_t size = 0; ///< 0 when there is no such array
        bool isText = false;
    };

    virtual ~RegisterBus() = default;

    /// A number of any kind but Structure, as its bits.
    virtual std::optional<u32> readNumber(RegAddr address, ValueKind kind) = 0;
    /// The same for many, which a bus may know a faster way to do. False unless all were read.
    virtual bool readNumbers(std::span<const RegAddr> addresses, ValueKind kind, std::span<u32> bits);
    virtual bool writeNumber(RegAddr address, ValueKind kind, u32 bits) = 0;

    virtual Element element(RegAddr address) = 0;
    /// The register's bytes, and how many they are.
    virtual size_t readBytes(RegAddr address, Bytes into) = 0;
    virtual bool writeBytes(RegAddr address, ConstBytes value) = 0;
    /// Runs the writes of one request. True once what they changed is kept, so that the request may be answered.
    virtual bool keepWrites(const std::function<void()>& writes)
    {
        writes();
        return true;
    }
};

/// Moves values between device registers and their form on the wire: big-endian, in whole 16-bit words.
class ValueCodec {
public:
    ValueCodec(RegisterBus& bus, RegisterFormat format) : bus_(bus), format_(format) {}

    RegisterBus& bus() const { return bus_; }
    RegisterFormat format() const { return format_; }

    /// 0 for a structure that does not exist.
    size_t wireSize(ValueKind kind, RegAddr address) const;

    /// Appends the registers' values. False when one cannot be read.
    bool append(Pdu& to, ValueKind kind, std::span<const RegAddr> sources) const;
    void appendNumbers(Pdu& to, ValueKind kind, std::span<const u32> values) const;
    /// `wire` holds `wireSize` bytes. False when the register refuses.
    bool store(ConstBytes wire, ValueKind kind, RegAddr target) const;

private:
    bool appendStructure(Pdu& to, RegAddr source) const;
    u32 inWordOrder(u32 bits) const;

    RegisterBus& bus_;
    RegisterFormat format_;
};

} // namespace qd::modbus
