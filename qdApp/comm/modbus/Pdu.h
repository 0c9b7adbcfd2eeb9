#pragma once

#include "platform/Bytes.h"

#include <string>
#include <vector>

/// \file
/// The words of the Modbus Application Protocol V1.1b3, and the Enron dialect's 32-bit registers.

namespace qd::modbus {

/// A function code and its data.
using Pdu = std::vector<u8>;

enum class Function : u8 {
    ReadCoils = 1,
    ReadDiscreteInputs = 2,
    ReadHoldingRegisters = 3,
    ReadInputRegisters = 4,
    WriteCoil = 5,
    WriteRegister = 6,
    Diagnostics = 8,
    WriteCoils = 15,
    WriteRegisters = 16,
    Fetch = 255, ///< never on the wire: the request is to be had from a register
};

enum class Exception : u8 { None = 0, IllegalFunction = 1, IllegalAddress = 2, IllegalValue = 3, DeviceFailure = 4 };

constexpr u8 exceptionFlag = 0x80;
constexpr u8 broadcastStation = 0;
constexpr u16 coilOn = 0xFF00;

constexpr size_t longestPdu = 253;
constexpr size_t mostBytesRead = 250;
constexpr size_t mostBytesWritten = 246;
constexpr size_t addressSpace = 65536;

/// Where things lie in a PDU.
namespace at {
constexpr size_t address = 1;
constexpr size_t quantity = 3;
constexpr size_t singleValue = 3;
constexpr size_t writtenByteCount = 5;
constexpr size_t writtenData = 6;
constexpr size_t readByteCount = 1;
constexpr size_t readData = 2;
constexpr size_t exceptionCode = 1;
} // namespace at

/// A function code, an address and one more word.
constexpr size_t shortPdu = 5;

/// The register format byte.
struct RegisterFormat {
    static constexpr u8 wholeValues = 0;   ///< a 32-bit value is one register
    static constexpr u8 highWordFirst = 1; ///< two registers
    static constexpr u8 lowWordFirst = 2;  ///< two registers
    static constexpr u8 countedFromOne = 0x40;

    u8 code;

    constexpr u8 layout() const { return code & ~countedFromOne; }
    constexpr bool splitsValues() const { return layout() != wholeValues; }
    /// What a register's number is above its address on the wire.
    constexpr unsigned numberOffset() const { return (code & countedFromOne) ? 1 : 0; }
    /// The registers that a value of that many bytes takes.
    constexpr size_t registersFor(size_t bytes) const { return splitsValues() ? (bytes + 1) / 2 : 1; }
};

inline void appendWord(Pdu& to, u16 word)
{
    to.push_back(static_cast<u8>(word >> 8));
    to.push_back(static_cast<u8>(word));
}

inline u16 wordAt(ConstBytes from, size_t offset)
{
    return static_cast<u16>(from[offset] << 8 | from[offset + 1]);
}

constexpr size_t bytesForBits(size_t bits)
{
    return (bits + 7) / 8;
}

inline bool bitAt(ConstBytes bits, size_t index)
{
    return (bits[index / 8] >> (index % 8) & 1) != 0;
}

/// Appends bit number `index` of a run that began on a whole byte.
inline void appendBit(Pdu& to, size_t index, bool on)
{
    if (index % 8 == 0)
        to.push_back(0);
    to.back() |= static_cast<u8>(on << (index % 8));
}

} // namespace qd::modbus

namespace qd {

/// The first bytes of `to` become those of `from`, last first.
void copyReversed(Bytes to, ConstBytes from);

/// Two upper-case digits a byte.
std::string hexEncode(ConstBytes bytes);

} // namespace qd
