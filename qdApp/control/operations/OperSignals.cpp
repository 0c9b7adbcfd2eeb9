#include "control/operations/Evaluation.h"
#include "control/operations/Operands.h"

#include <cmath>
#include <utility>

namespace qd::operations {
namespace {

/// The seconds since the operation's last step, which becomes now.
template <class Record>
u32 takeElapsed(Record& record, LocalSeconds now)
{
    return now - std::exchange(record.lastStep, now);
}

} // namespace

float CoperApp::LimitValue(float x, float limitA, float limitB)
{
    return limitA == limitB ? x : std::clamp(x, std::min(limitA, limitB), std::max(limitA, limitB));
}

float CoperApp::LimitStep(float previous, float x, float step)
{
    if (step == 0 || !(std::abs(double{x} - previous) > step))
        return x;
    return x > previous ? previous + step : previous - step;
}

template <class Record, class Step>
std::optional<float> CoperApp::EvaluateSignal(SignalFamily<Record>& family, u32 number, Step step, Force bit)
{
    constexpr bool remembersOutput = requires(Record record)
    {
        record.output;
    };
    bool connected = true;
    const auto output = Evaluate(family, number, [&](Record& record, SignalState& state, LocalSeconds) {
        connected = !isNullRegAddr(record.input) || state.forced.has(bit);
        Input<float>(record.input, state.input, state.forced, bit);
        // The time is taken after the read, during which another thread may have made a later step.
        publish(state, connected ? step(record, state, nowSeconds()) : 0);
        if constexpr (remembersOutput)
            record.output = state.output;
        return connected;
    });
    return connected || remembersOutput ? output : 0;
}

std::optional<float> CoperApp::EvalLag(u32 number)
{
    return EvaluateSignal(lag_, number, [](LagOp& op, const SignalState& state, LocalSeconds now) {
        return firstOrderLag(state.output, state.input, takeElapsed(op, now), op.timeConstant);
    });
}

std::optional<float> CoperApp::EvalLead(u32 number)
{
    return EvaluateSignal(lead_, number, [](LeadOp& op, const SignalState& state, LocalSeconds now) {
        const auto elapsed = static_cast<float>(takeElapsed(op, now));
        const float change = state.input - std::exchange(op.lastInput, state.input);
        return elapsed == 0 ? state.result : static_cast<float>(op.timeConstant) / elapsed * change + state.input;
    });
}

std::optional<float> CoperApp::EvalDeadTime(u32 number)
{
    return EvaluateSignal(dead_, number, [this](DeadTimeOp& op, const SignalState& state, LocalSeconds now) {
        if (op.interval == 0 || !periodDue(now, op.lastShift, op.interval))
            return state.result;
        op.lastShift = now;
        if (op.length == 0 || isNullRegAddr(op.line))
            return state.result;

        const RegAddr line = op.line;
        const u16 last = op.length - 1;
        const float input = state.input;
        const AppUnlock unlock(*this);
        CopyBlock(line, offsetBy(line, 1), last);
        const float oldest = regFloat(offsetBy(line, last));
        writeRegFloat(line, input);
        return oldest;
    });
}

std::optional<float> CoperApp::EvalRamp(u32 number)
{
    return EvaluateSignal(ramp_, number, [](RampOp& op, const SignalState& state, LocalSeconds now) {
        const auto elapsed = static_cast<float>(takeElapsed(op, now));
        return elapsed == 0 ? state.result : ramp(op.output, state.input, elapsed * op.rate);
    });
}

std::optional<u8> CoperApp::EvalPulse(u32 number)
{
    const auto step = [this](PulseOp& op, const SignalState& state, LocalSeconds now) -> float {
        const bool clockWentBack = now < state.time;
        if (clockWentBack && state.time <= op.end)
            op.end -= state.time - now;
        if (now < op.end)
            return 1;
        op.end = 0;
        if (!op.trigger.fires(state.input != 0))
            return 0;
        op.end = now + std::min(op.length, std::numeric_limits<LocalSeconds>::max() - now);
        if (op.trigger.mode() == Trigger::Mode::LevelWithReset)
            Write<u8>(op.input, 0);
        return 1;
    };
    const auto output = EvaluateSignal(pulse_, number, step, Force::Trigger);
    return output ? std::optional<u8>(*output != 0) : std::nullopt;
}

std::optional<float> CoperApp::EvalLimit(u32 number)
{
    return EvaluateSignal(limit_, number, [](LimitOp& op, const SignalState& state, LocalSeconds now) {
        float value = state.input;
        if (op.rate != 0) {
            const auto elapsed = static_cast<float>(takeElapsed(op, now));
            if (elapsed == 0)
                return op.output;
            value = LimitStep(op.output, value, elapsed * op.rate);
        }
        return LimitValue(value, op.limitB, op.limitA);
    });
}

std::optional<float> CoperApp::EvalScale(u32 number)
{
    return EvaluateSignal(scale_, number,
                          [](ScaleOp& op, const SignalState& state, LocalSeconds) { return scale(op, state.input); });
}

std::optional<float> CoperApp::EvalPid(u32 number)
{
    return Evaluate(pid_, number, [this](PidOp& pid, SignalState& state, LocalSeconds now) {
        const float value = Input<float>(pid.processValue, state.input, state.forced, Force::Input1);
        if (!pid.automatic) {
            pid.setpoint = pid.lastValue = value;
            pid.filteredValue = pid.resetFeedback = 0;
        } else if (std::exchange(pid.lastTime, now) != now)
            stepPid(pid, value);
        publish(state, pid.output);
        pid.output = state.output;
        return true;
    });
}

} // namespace qd::operations
