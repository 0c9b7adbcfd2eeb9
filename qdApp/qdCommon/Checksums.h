#pragma once

#include "platform/Bytes.h"

namespace qd {

constexpr u16 modbusCrcSeed = 0xFFFF;
constexpr u16 fileCrcSeed = 0;

/// CRC-16 with the reflected polynomial 0xA001 and no final inversion. A result may seed the next call.
u16 calcCrc16(u16 seed, ConstBytes data);

/// The two's complement of the bytes' sum: Modbus ASCII's longitudinal redundancy check.
u8 calcLrc8(ConstBytes data);

/// The check byte of log and event records, given the bytes before it: the two's complement of their sum plus both
/// bytes of their CRC-16, which runs from the last byte to the first.
u8 recordCheckByte(ConstBytes record);

} // namespace qd
