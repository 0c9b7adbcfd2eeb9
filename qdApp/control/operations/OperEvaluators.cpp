#include "control/operations/Evaluation.h"
#include "control/operations/Operands.h"

#include <cstdlib>

namespace qd::operations {

float CoperApp::EvalFloatMath(BinaryOp op, BinaryState& state)
{
    if (op.opcode == Opcode::None)
        return 0;
    if (op.opcode == Opcode::Random)
        return static_cast<float>(rand_r(&randomSeed_));
    if (op.opcode == Opcode::Modulo)
        return static_cast<float>(EvalModulo(op, state));
    const bool unary = isAmong(op.opcode, Opcode::SquareRoot, Opcode::Reciprocal);
    const float a = Input<float>(op.input1, state.input1, state.forced, Force::Input1);
    return floatMath(op.opcode, a, unary ? 0 : Input<float>(op.input2, state.input2, state.forced, Force::Input2));
}

s32 CoperApp::EvalIntegerMath(BinaryOp op, BinaryState& state)
{
    if (op.opcode == Opcode::IntegerRandom)
        return rand_r(&randomSeed_);
    if (op.opcode == Opcode::IntegerModulo)
        return static_cast<s32>(EvalModulo(op, state));
    const s32 a = Input<s32>(op.input1, state.input1, state.forced, Force::Input1);
    return integerMath(op.opcode, a, Input<s32>(op.input2, state.input2, state.forced, Force::Input2));
}

u32 CoperApp::EvalModulo(BinaryOp op, BinaryState& state)
{
    const u32 a = Input<u32>(op.input1, state.input1, state.forced, Force::Input1);
    return modulo(a, Input<u32>(op.input2, state.input2, state.forced, Force::Input2));
}

float CoperApp::EvalArrayOnce(ArrayOp op, ArrayState& state)
{
    std::vector<float> values(op.count);
    for (u32 k = 0; k < values.size(); ++k) {
        const RegAddr source = offsetBy(op.first, k);
        values[k] = k < std::size(state.values) ? Input<float>(source, state.values[k], state.forced, Force::Input1)
                                                : Read<float>(source);
    }
    return statistic(op.opcode, values);
}

std::optional<float> CoperApp::EvalMath(u32 number)
{
    return Evaluate(math_, number, [this](const BinaryOp& op, BinaryState& state, LocalSeconds) {
        publish(state, EvalFloatMath(op, state));
        return true;
    });
}

std::optional<u32> CoperApp::EvalBit(u32 number)
{
    return Evaluate(bit_, number, [this](const BinaryOp& op, BitState& state, LocalSeconds) {
        publish(state, EvalBitLogic(op, state));
        return true;
    });
}

std::optional<u8> CoperApp::EvalCompare(u32 number)
{
    return Evaluate(compare_, number, [this](const BinaryOp& op, CompareState& state, LocalSeconds) {
        publish(state, EvalComparison(op, state));
        return true;
    });
}

std::optional<float> CoperApp::EvalArray(u32 number)
{
    return Evaluate(array_, number, [this](const ArrayOp& op, ArrayState& state, LocalSeconds) {
        publish(state, EvalArrayOnce(op, state));
        return true;
    });
}

std::optional<float> CoperApp::EvalSelect(u32 number)
{
    return Evaluate(select_, number, [this](const SelectOp& op, SelectState& state, LocalSeconds) {
        if (!state.forced.has(Force::Selector)) {
            if (isNullRegAddr(op.selector)) {
                state.selector = 0;
                publish(state, 0);
                return false;
            }
            const bool selected = Read<u8>(op.selector) != 0;
            if (!state.forced.has(Force::Selector))
                state.selector = selected;
        }
        publish(state, state.selector != 0 ? Input<float>(op.input1, state.input1, state.forced, Force::Input2)
                                           : Input<float>(op.input0, state.input0, state.forced, Force::Input1));
        return true;
    });
}

std::optional<u8> CoperApp::EvalLatch(u32 number)
{
    const auto operation = latch_.find(number);
    if (!operation)
        return std::nullopt;
    LatchOp& latch = operation->record;
    const Nesting nesting(operation.get());
    if (nesting.isCircular())
        return latch.output;

    const auto counts = [](Trigger& trigger, bool active) {
        return trigger.fires(active) || (active && !trigger.watchesEdges());
    };
    const bool setActive = Read<u8>(latch.setInput) != 0;
    if (counts(latch.set, setActive))
        latch.output = 1;
    const bool resetActive = Read<u8>(latch.resetInput) != 0;
    if (counts(latch.reset, resetActive))
        latch.output = 0;
    return latch.output;
}

} // namespace qd::operations
