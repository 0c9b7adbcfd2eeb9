#pragma once

#include "control/operations/Records.h"

/// \file
/// The arithmetic of the operations, on plain values. An opcode of another family gives 0, and so does a division by 0.

namespace qd::operations {

/// These two mirror the function for negative values.
float SignedSqrt(float x);
float SignedLog(float x);

/// All but `Modulo` and `Random`.
float floatMath(Opcode opcode, float a, float b);
/// Wraps in 32 bits. All but `IntegerModulo` and `IntegerRandom`.
s32 integerMath(Opcode opcode, s32 a, s32 b);
constexpr u32 modulo(u32 a, u32 b)
{
    return b == 0 ? 0 : a % b;
}
u32 bitLogic(Opcode opcode, u32 a, u32 b);
bool compareBits(Opcode opcode, u32 a, u32 b);
bool compareFloats(Opcode opcode, float a, float b);
float statistic(Opcode opcode, std::span<const float> values);

/// After a value that was not finite it starts again from the input.
float firstOrderLag(float previous, float input, u32 elapsedSeconds, u32 timeConstantSeconds);
float ramp(float previous, float input, float step);
/// The input itself unless both ranges rise.
float scale(const ScaleOp& ranges, float input);
/// One second of a controller in auto. It passes over a process value that is not finite.
void stepPid(PidOp& pid, float processValue);

} // namespace qd::operations
