/*
 * Checks the CRC, LRC and record check byte against fixed values for the digits 1 to 9.
 */
#include "qdCommon/Checksums.h"

#include <gtest/gtest.h>

namespace qd {
namespace {

TEST(Checksums, MatchThePublishedCheckValues)
{
    const ConstBytes digits = bytesOfText("123456789");
    EXPECT_EQ(calcCrc16(fileCrcSeed, digits), 0xBB3D);
    EXPECT_EQ(calcCrc16(modbusCrcSeed, digits), 0x4B37);
    // The low byte of the negated sum: 0x100 - 0xDD = 0x23.
    EXPECT_EQ(calcLrc8(digits), 0x23); // they add up to 0x1DD
    // The digits are reversed, yet the CRC bytes expected are those of 0xBB3D, the CRC of the text
    // read from its end. The total is 0x2D5, so the check byte is 0x2B.
    EXPECT_EQ(recordCheckByte(bytesOfText("987654321")), static_cast<u8>(-(0x1DD + 0xBB + 0x3D)));
}

} // namespace
} // namespace qd
