#include "control/operations/Functions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qd::operations {

using enum Opcode;

float SignedSqrt(float x)
{
    return static_cast<float>(x >= 0 ? std::sqrt(double{x}) : -std::sqrt(double{-x}));
}

float SignedLog(float x)
{
    return static_cast<float>(x >= 0 ? std::log(double{x}) : -std::log(double{-x}));
}

// clang-format off
float floatMath(Opcode opcode, float a, float b)
{
    switch (opcode) {
    case Add:        return a + b;
    case Subtract:   return a - b;
    case Multiply:   return a * b;
    case Divide:     return b == 0 ? 0 : a / b;
    case Power:      return static_cast<float>(std::pow(double{a}, double{b}));
    case SquareRoot: return SignedSqrt(a);
    case Sine:       return static_cast<float>(std::sin(double{a}));
    case Cosine:     return static_cast<float>(std::cos(double{a}));
    case Tangent:    return static_cast<float>(std::tan(double{a}));
    case Absolute:   return std::abs(a);
    case Logarithm:  return SignedLog(a);
    case Reciprocal: return a == 0 ? 0 : 1 / a;
    default:         return 0;
    }
}

s32 integerMath(Opcode opcode, s32 a, s32 b)
{
    const s64 wide = a;
    switch (opcode) {
    case IntegerAdd:      return static_cast<s32>(wide + b);
    case IntegerSubtract: return static_cast<s32>(wide - b);
    case IntegerMultiply: return static_cast<s32>(wide * b);
    case IntegerDivide:   return b == 0 ? 0 : static_cast<s32>(wide / b);
    case IntegerAbsolute: return static_cast<s32>(std::abs(wide));
    default:              return 0;
    }
}

u32 bitLogic(Opcode opcode, u32 a, u32 b)
{
    const auto shift = static_cast<u8>(b);
    const bool shiftedOut = shift >= std::numeric_limits<u32>::digits;
    switch (opcode) {
    case And:        return a & b;
    case Or:         return a | b;
    case Xor:        return a ^ b;
    case Invert:     return ~a;
    case ShiftLeft:  return shiftedOut ? 0 : a << shift;
    case ShiftRight: return shiftedOut ? 0 : a >> shift;
    case Not:        return a == 0;
    default:         return 0;
    }
}

bool compareBits(Opcode opcode, u32 a, u32 b)
{
    switch (opcode) {
    case NoCommonBit: return (a & b) == 0;
    case CommonBit:   return (a & b) != 0;
    case BothZero:    return (a | b) == 0;
    case EitherSet:   return (a | b) != 0;
    case SameBits:    return a == b;
    case OtherBits:   return a != b;
    default:          return false;
    }
}

bool compareFloats(Opcode opcode, float a, float b)
{
    switch (opcode) {
    case Equal:          return a == b;
    case Unequal:        return a != b;
    case Greater:        return a > b;
    case GreaterOrEqual: return a >= b;
    case Less:           return a < b;
    case LessOrEqual:    return a <= b;
    case Zero:           return a == 0;
    case NonZero:        return a != 0;
    case Positive:       return a > 0;
    case Negative:       return a < 0;
    default:             return false;
    }
}

float statistic(Opcode opcode, std::span<const float> values)
{
    constexpr float largest = std::numeric_limits<float>::max();
    float sum = 0, sumOfRoots = 0, lowest = largest, highest = -largest;
    for (const float value : values) {
        sum += value;
        sumOfRoots += SignedSqrt(value);
        lowest = lowest < value ? lowest : value;
        highest = highest > value ? highest : value;
    }
    const auto count = static_cast<float>(values.size());
    switch (opcode) {
    case Sum:         return sum;
    case Average:     return sum / count;
    case RootAverage: return (sumOfRoots / count) * (sumOfRoots / count);
    case Minimum:     return lowest;
    case Maximum:     return highest;
    default:          return 0;
    }
}
// clang-format on

float firstOrderLag(float previous, float input, u32 elapsedSeconds, u32 timeConstantSeconds)
{
    if (elapsedSeconds == 0)
        return previous;
    if (elapsedSeconds >= timeConstantSeconds || !std::isfinite(previous))
        return input;
    return previous +
           static_cast<float>(static_cast<double>(elapsedSeconds) / timeConstantSeconds * (input - previous));
}

float ramp(float previous, float input, float step)
{
    if (input - previous > step)
        return previous + step;
    return previous - input > step ? previous - step : input;
}

float scale(const ScaleOp& ranges, float input)
{
    if (!(ranges.inputHigh > ranges.inputLow && ranges.outputHigh > ranges.outputLow))
        return input;
    if (input > ranges.inputHigh)
        return ranges.outputHigh;
    if (input < ranges.inputLow)
        return ranges.outputLow;
    const float fraction = (input - ranges.inputLow) / (ranges.inputHigh - ranges.inputLow);
    return fraction * (ranges.outputHigh - ranges.outputLow) + ranges.outputLow;
}

void stepPid(PidOp& pid, float processValue)
{
    constexpr float minutesPerStep = 1.0f / 60;
    constexpr float filterWeight = 1.0f / 6;
    constexpr float perCent = 0.01f;
    constexpr float fullOutput = 100;
    if (!std::isfinite(processValue) || !(std::abs(double{pid.setpoint} - processValue) > pid.deadBand))
        return;
    if (!std::isfinite(pid.lastValue))
        pid.lastValue = processValue;

    const float withRate = (pid.lastValue - processValue) * pid.rate * minutesPerStep + processValue;
    pid.filteredValue += (withRate - pid.filteredValue) * filterWeight;
    const float error = pid.setpoint - pid.filteredValue;
    const float output = std::clamp(error * pid.gain * perCent + pid.resetFeedback, 0.0f, fullOutput);
    pid.resetFeedback -= (pid.resetFeedback - output) * pid.reset * minutesPerStep;
    pid.output = pid.action == PidOp::reverseAction ? fullOutput - output : output;
    pid.lastValue = processValue;
}

} // namespace qd::operations
