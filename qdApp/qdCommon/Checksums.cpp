/*
 * Computes the CRC-16, the LRC and the record check byte by folding bytes one at a time; the CRC
 * takes each byte through a table built at compile time.
 */
#include "qdCommon/Checksums.h"

#include <array>
#include <numeric>

namespace qd {

namespace {

constexpr u16 crcPolynomial = 0xA001;

constexpr auto crcTable = [] {
    std::array<u16, 256> table{};
    for (unsigned byte = 0; byte < table.size(); ++byte) {
        unsigned crc = byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? (crc >> 1) ^ crcPolynomial : crc >> 1;
        table[byte] = static_cast<u16>(crc);
    }
    return table;
}();

u16 crcStep(u16 crc, u8 byte)
{
    return static_cast<u16>((crc >> 8) ^ crcTable[static_cast<u8>(crc ^ byte)]);
}

} // namespace

u16 calcCrc16(u16 seed, ConstBytes data)
{
    return std::accumulate(data.begin(), data.end(), seed, crcStep);
}

u8 calcLrc8(ConstBytes data)
{
    // Bytes 0x01 and 0x02 sum to 3, which gives 0xFD.
    return static_cast<u8>(0u - std::accumulate(data.begin(), data.end(), 0u));
}

u8 recordCheckByte(ConstBytes record)
{
    const u16 crc = std::accumulate(record.rbegin(), record.rend(), fileCrcSeed, crcStep);
    // Adding two negated sums negates the sum of all the bytes, modulo 256.
    return static_cast<u8>(calcLrc8(record) + calcLrc8(bytesOf(crc)));
}

} // namespace qd
