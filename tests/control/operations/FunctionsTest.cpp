/*
 * Checks the arithmetic behind the operations by calling the functions directly, without a device.
 * Two tests walk tables of opcode, operands and expected result and print the opcode on failure.
 * The others pin down what happens with stored values that are not finite, oversized shifts, NaN
 * and an empty list.
 */
#include "control/operations/Functions.h"

#include <cmath>
#include <gtest/gtest.h>

namespace qd::operations {
namespace {

constexpr Opcode code(int number)
{
    return static_cast<Opcode>(number);
}

TEST(OperationFunctions, FloatMath)
{
    // Division by zero gives 0 (opcode 4), and so does the reciprocal of 0 (opcode 12), while
    // opcode 11 of 0 is negative infinity.
    const struct {
        int opcode;
        float a, b, result;
    } cases[] = {{2, 7, 2, 5},   {3, 7, 2, 14},    {4, 7, 2, 3.5f}, {4, 7, 0, 0},          {5, 2, 10, 1024},
                 {6, -4, 0, -2}, {8, 0, 0, 1},     {10, -3, 0, 3},  {11, 0, 0, -INFINITY}, {11, -10, 0, -2.3025851f},
                 {12, 0, 0, 0},  {12, 4, 0, .25f}, {15, 1, 1, 0}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(floatMath(code(c.opcode), c.a, c.b), c.result) << c.opcode;
}

TEST(OperationFunctions, LagAndPidRecoverFromValuesThatAreNotFinite)
{
    for (const float bad : {NAN, -INFINITY}) {
        // The outer call must give exactly 7: the new input replaces a spoilt average instead of
        // being blended into it.
        EXPECT_EQ(firstOrderLag(firstOrderLag(5, bad, 1, 10), 7, 1, 10), 7);

        PidOp pid{.setpoint = 20, .gain = 100, .lastValue = bad, .output = 3};
        stepPid(pid, bad);
        EXPECT_EQ(pid.output, 3);
        // The filter starts again from 0: 12 / 6 = 2, so the output is 20 - 2 = 18.
        stepPid(pid, 12);
        EXPECT_FLOAT_EQ(pid.output, 20 - 12.0f / 6);
    }
}

TEST(OperationFunctions, IntegersWrap)
{
    // 65536 x 65537 is 2^32 + 65536, of which the low 32 bits remain.
    const struct {
        int opcode;
        s32 a, b, result;
    } cases[] = {{60, INT32_MAX, 1, INT32_MIN},  {61, INT32_MIN, 1, INT32_MAX},
                 {62, 65536, 65537, 65536},      {63, -7, 2, -3},
                 {63, INT32_MIN, -1, INT32_MIN}, {63, 1, 0, 0},
                 {64, INT32_MIN, 0, INT32_MIN}};
    for (const auto& c : cases)
        EXPECT_EQ(integerMath(code(c.opcode), c.a, c.b), c.result) << c.opcode;
}

TEST(OperationFunctions, BitsComparisonsAndStatistics)
{
    // The shift count is taken modulo 256, not 32: 257 shifts by 1, while 32 shifts the bit out.
    EXPECT_EQ(bitLogic(code(24), 1, 32), 0u);
    EXPECT_EQ(bitLogic(code(24), 1, 257), 2u);
    EXPECT_EQ(bitLogic(code(25), 0x80000000, 31), 1u);
    EXPECT_FALSE(compareBits(code(31), 2, 1));
    EXPECT_TRUE(compareBits(code(33), 2, 1));
    for (int opcode = 40; opcode <= 49; ++opcode)
        EXPECT_EQ(compareFloats(code(opcode), NAN, 1), opcode == 41 || opcode == 47) << opcode;

    const float values[] = {4, 16};
    // Opcodes 70 to 75 in turn; the 9 equals the squared mean of the roots, ((2 + 4) / 2)^2.
    for (int opcode = 70; const float result : {20, 10, 9, 4, 16, 0})
        EXPECT_EQ(statistic(code(opcode++), values), result);
    EXPECT_EQ(statistic(code(73), {}), 3.4028235e38f);
}

} // namespace
} // namespace qd::operations
