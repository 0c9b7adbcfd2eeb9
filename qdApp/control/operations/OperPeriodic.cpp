#include "control/operations/Evaluation.h"
#include "control/operations/Operands.h"
#include "framework/Registers.h"
#include "framework/Runtime.h"
#include "platform/Board.h"

#include <utility>

namespace qd::operations {
namespace {

/// No two passes overlap, of whichever apps. It comes before an app's lock.
struct PeriodicPassLock : Mutex {};

} // namespace

void CoperApp::StartPeriodicThread()
{
    if (HasPeriodicWork() && !std::exchange(periodicThreadRuns_, true))
        StartThread("Periodic Operations", threadPriority, [this] { RunPeriodicOperations(); });
}

// The thread ends by itself when its work is gone, so whoever empties a table need not wait for it.
void CoperApp::RunPeriodicOperations()
{
    // What the passes write is the device's own: the apps that they write save it on their own passes.
    const OwnWrites own;
    while (waitTick()) {
        const MutexLock pass(board().part<PeriodicPassLock>());
        const AppLock lock(*this);
        periodicThreadRuns_ = HasPeriodicWork();
        if (!periodicThreadRuns_)
            return;

        LocalSeconds passTime = nowSeconds();
        for (u32 number = 0; number < play_.size(); ++number)
            PlayStep(number, passTime);

        passTime = nowSeconds();
        for (u32 number = 0; const auto operation = period_.find(number); ++number) {
            auto& [op, state] = *operation;
            if (op.work.opcode != Opcode::None && IsDue(op, state, passTime)) {
                RunPeriodOp(op, state);
                op.lastRun = passTime;
            }
        }
    }
}

void CoperApp::PlayStep(u32 number, LocalSeconds now)
{
    const auto operation = play_.find(number);
    auto& [play, playback] = *operation;
    const bool triggered = play.state != PlayOp::State::Closed && !isNullRegAddr(play.triggerInput);
    const bool active = triggered && Read<u8>(play.triggerInput) != 0;
    if (play.state == PlayOp::State::Closed)
        return playback.close();
    if (triggered)
        playback.followTrigger(play, active);
    playback.advance(play, GetPlayFolderPath(), now);
}

bool CoperApp::IsDue(const PeriodOp& op, BinaryState& state, LocalSeconds now)
{
    if (op.kind == PeriodOp::Kind::Interval)
        return op.when != 0 && periodDue(now, op.lastRun, op.when);
    if (op.kind == PeriodOp::Kind::TimeOfDay)
        return crossedTimeOfDay(now, op.lastRun, op.when);
    if (op.kind != PeriodOp::Kind::Register)
        return false;

    float trigger = 0;
    Input<u8>(std::bit_cast<RegAddr>(op.when), trigger, state.forced, Force::Trigger);
    if (!state.forced.has(Force::Trigger))
        state.time = std::bit_cast<u32>(trigger);
    return static_cast<u8>(truncateTo<u32>(std::bit_cast<float>(state.time))) != 0;
}

void CoperApp::RunPeriodOp(PeriodOp op, BinaryState& state)
{
    using enum Opcode;
    const BinaryOp& work = op.work;
    const auto among = [&](Opcode first, Opcode last) { return isAmong(work.opcode, first, last); };
    const auto published = [&](auto result) {
        publish(state, static_cast<float>(result));
        return result;
    };

    if (among(Add, Random)) {
        published(EvalFloatMath(work, state));
        Write(op.output, state.output);
    } else if (among(And, Not)) {
        const u32 result = published(EvalBitLogic(work, state));
        Write(op.output, state.forced.has(Force::Output) ? truncateTo<u32>(state.output) : result);
    } else if (among(NoCommonBit, OtherBits) || among(Equal, LessOrEqual)) {
        published(EvalComparison(work, state));
        Write<u8>(op.output, state.output != 0);
    } else if (among(Zero, Negative)) {
        published(EvalComparison(work, state));
        if (state.output != 0)
            CopyOperand(state, CopyMode::Input2ToOutput, work.input2, op.output);
    } else if (among(IntegerAdd, IntegerRandom)) {
        Write(op.output, published(EvalIntegerMath(work, state)));
    } else if (among(Sum, Maximum)) {
        ArrayState unforced{};
        const ArrayOp block{.opcode = work.opcode, .first = work.input1, .count = Read<u16>(work.input2)};
        Write(op.output, published(EvalArrayOnce(block, unforced)));
    } else if (among(CopyBlock, MoveBlock)) {
        const AppUnlock unlock(*this);
        const auto transfer = work.opcode == CopyBlock ? operations::CopyBlock : operations::MoveBlock;
        transfer(work.input1, op.output, regU16(work.input2));
    } else if (among(CopyToBoth, Copy)) {
        if (work.opcode == CopyToBoth)
            CopyOperand(state, CopyMode::Input1ToInput2, work.input1, work.input2);
        CopyOperand(state, CopyMode::Input1ToOutput, work.input1, op.output);
    }
}

void CoperApp::CopyOperand(BinaryState& state, CopyMode mode, RegAddr source, RegAddr target)
{
    const bool fromInput2 = mode == CopyMode::Input2ToOutput;
    const Force inputBit = fromInput2 ? Force::Input2 : Force::Input1;
    float& input = fromInput2 ? state.input2 : state.input1;

    Operand operand;
    if (!state.forced.has(inputBit)) {
        const AppUnlock unlock(*this);
        operand = Operand::read(source);
    }
    if (state.forced.has(inputBit))
        operand = Operand::of(input);
    input = operand.asFloat();
    publish(state, input);

    const bool toInput2 = mode == CopyMode::Input1ToInput2;
    float& shown = toInput2 ? state.input2 : state.output;
    if (state.forced.has(toInput2 ? Force::Input2 : Force::Output))
        operand = Operand::of(shown);
    else
        shown = input;

    const AppUnlock unlock(*this);
    operand.writeTo(target);
}

} // namespace qd::operations
