/*
 * Evaluates an operation when its result is read. Evaluate decides whether a step is due and
 * otherwise returns the stored output; the bit logic and comparison helpers fetch their operands
 * through Input, which puts a forced value in place of the source.
 */
#pragma once

#include "control/operations/Functions.h"
#include "control/operations/Nesting.h"
#include "control/operations/OperApp.h"
#include "qdCommon/Numbers.h"

/// \file
/// The rules that the evaluators share. Private to the operations app.

namespace qd::operations {

template <class T, class Kept>
T CoperApp::Input(RegAddr source, Kept& kept, const Flags<Force>& forced, Force bit) const
{
    if (!forced.has(bit)) {
        const T value = Read<T>(source);
        // If the force arrived during the read, the value just read is dropped and kept stays
        // untouched, so the forced value is the one returned.
        if (!forced.has(bit)) { // a host may have forced it while the lock was free
            kept = static_cast<Kept>(value);
            return value;
        }
    }
    if constexpr (std::is_same_v<T, Kept>)
        return kept;
    else
        return truncateTo<T>(kept);
}

template <class Record, class State, class Step>
std::optional<decltype(State::output)> CoperApp::Evaluate(Family<Record, State>& family, u32 number, Step step)
{
    constexpr bool keepsTime = std::is_same_v<State, SignalState> && !std::is_same_v<Record, ScaleOp>;
    const auto operation = family.find(number);
    if (!operation)
        return std::nullopt;
    State& state = operation->state;
    const Nesting nesting(operation.get());
    const LocalSeconds now = nowSeconds();
    // Without everyRead, a second read within the same second returns the stored output, as does a
    // circular one. The time is set after the step, which therefore still sees the previous time;
    // a step that returns false leaves it unchanged, so the next read tries again.
    if (!nesting.isCircular() && (block_.everyRead || now != state.time) && step(operation->record, state, now))
        state.time = block_.everyRead && !keepsTime ? 0 : now;
    return state.output;
}

template <class State>
u32 CoperApp::EvalBitLogic(BinaryOp op, State& state)
{
    if (op.opcode == Opcode::None)
        return 0;
    const bool unary = op.opcode == Opcode::Invert || op.opcode == Opcode::Not;
    const u32 a = Input<u32>(op.input1, state.input1, state.forced, Force::Input1);
    // A unary operation neither reads its second input nor changes the kept value of it.
    return bitLogic(op.opcode, a, unary ? 0 : Input<u32>(op.input2, state.input2, state.forced, Force::Input2));
}

template <class State>
bool CoperApp::EvalComparison(BinaryOp op, State& state)
{
    if (isAmong(op.opcode, Opcode::NoCommonBit, Opcode::OtherBits)) {
        const u32 a = Input<u32>(op.input1, state.input1, state.forced, Force::Input1);
        return compareBits(op.opcode, a, Input<u32>(op.input2, state.input2, state.forced, Force::Input2));
    }
    if (!isAmong(op.opcode, Opcode::Equal, Opcode::Negative))
        return false;
    // Relies on the order of Opcode: comparisons from Zero onwards take one operand, so new ones
    // must be placed accordingly.
    const bool unary = op.opcode >= Opcode::Zero;
    const float a = Input<float>(op.input1, state.input1, state.forced, Force::Input1);
    return compareFloats(op.opcode, a, unary ? 0 : Input<float>(op.input2, state.input2, state.forced, Force::Input2));
}

} // namespace qd::operations
