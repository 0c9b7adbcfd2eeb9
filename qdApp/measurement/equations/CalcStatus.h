#pragma once

#include "qdCommon/Fields.h"

namespace qd {

/// What went wrong in the flow calculation of a differential-pressure meter. No error stops a calculation: each step
/// takes a defined value and leaves its bit here.
enum class CalcStatusBit : u32 {
    InvalidGeometry = 0x001,
    Nx19ChoseGcnm = 0x002, ///< a notice, not an error
    InvalidExpansionInputs = 0x004,
    ExpansionNotPositive = 0x010,
    CoefficientNotSettled = 0x020,
    FlowingCompressibilityFailed = 0x080,
    BaseCompressibilityFailed = 0x100, ///< with NIST14: no properties at base conditions, or two phases there
    FlowingInTwoPhases = 0x200,        ///< NIST14: the measured phase is not the whole fluid
};
using CalcStatus = Flags<CalcStatusBit>;

/// The findings at base conditions. They stand from period to period until those conditions are calculated again.
constexpr CalcStatus baseConditionStatus{CalcStatusBit::Nx19ChoseGcnm, CalcStatusBit::BaseCompressibilityFailed};

/// The result of solving a coefficient against the Reynolds number, which itself depends on the coefficient.
struct SolvedCoefficient {
    static constexpr u32 maxIterations = 100;

    float value;
    float reynoldsNumber; ///< at which `value` was evaluated
    u32 iterations;

    constexpr bool settled() const { return iterations < maxIterations; }
};

} // namespace qd
