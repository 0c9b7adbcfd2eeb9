/*
 * Runs the thread that drives a motorised valve from `pulseCommand_`. ApplyOutput stores a signed
 * length in ms and sets the event; the thread copies the command under the app's lock, then
 * pulses, stops and rests without it, and writes back what is left. A set event means a command
 * newer than the one in hand, which is why it is looked at again after a rest and before each
 * report.
 */
#include "control/MotorValve.h"
#include "control/pid/PidApp.h"
#include "framework/AppTable.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace qd {

/// Turns the app's pulse commands into pulses of a valve-control module: idle, pulsing, resting, and idle again. It
/// takes the app's lock only to exchange values, never while it talks to the module.
class CpidApp::PulseOutput {
public:
    explicit PulseOutput(CpidApp& app) : app_(app) {}

    void run()
    {
        while (isWanted()) {
            if (app_.pulseCommanded_.wait(timeout()))
                obeyCommand();
            else
                passTime();
        }
        if (phase_ != Phase::Idle)
            for (const Side side : {Side::Lower, Side::Raise})
                valve().pulse(side, 0);
    }

private:
    using Side = MotorValve::Side;
    enum class Phase { Idle, Pulsing, Resting };
    struct Command {
        Side side;
        u16 length;
        u8 module;
        u16 restTime;
        u16 breakAwayPulse;
    };

    bool isWanted() const
    {
        const AppLock lock(app_);
        return !thisThread::stopRequested() && app_.config_.outputType == PidOutputType::Pulses;
    }

    Milliseconds timeLeft() const
    {
        // Held at 0 once the time is up: 620 ticks into a phase of 500 the plain difference would
        // wrap.
        return phase_ == Phase::Idle ? 0 : phaseLength_ - std::min(phaseLength_, ticksSince(phaseStart_));
    }

    Milliseconds timeout() const
    {
        const Milliseconds left = timeLeft();
        // At most a tick, so that `run` soon asks again whether the thread is still wanted.
        return left == 0 ? tickPeriod : std::min(left, tickPeriod);
    }

    void enter(Phase phase, u32 start, Milliseconds length)
    {
        phase_ = length == 0 ? Phase::Idle : phase;
        phaseStart_ = start;
        phaseLength_ = length;
    }

    void obeyCommand()
    {
        takeCommand();
        // A stop or a change of side ends the pulse and rests first. A command for the same side
        // goes straight on to startPulse, where its length replaces what was left.
        if (phase_ == Phase::Pulsing && (command_.length == 0 || command_.side != moving_)) {
            valve().stop(moving_);
            enter(Phase::Resting, tickCount(), command_.restTime);
        }
        if (phase_ == Phase::Resting) {
            if (const Milliseconds left = timeLeft(); left > 0 && !sleepMs(left))
                return;
            phase_ = Phase::Idle;
            if (app_.pulseCommanded_.isSet())
                takeCommand();
        }
        startPulse();
    }

    void takeCommand()
    {
        {
            const AppLock lock(app_);
            const PidConfigBlock& config = app_.config_;
            // Reset and copied under one lock, so that a command set later leaves the event set
            // for the next round.
            app_.pulseCommanded_.reset();
            // -500 becomes Lower for 500 ms; 0 counts as Raise with length 0, which startPulse
            // ignores.
            command_ = {.side = app_.pulseCommand_ >= 0 ? Side::Raise : Side::Lower,
                        .length = static_cast<u16>(std::min<s64>(std::abs(s64{app_.pulseCommand_}), longestPulse)),
                        .module = config.module,
                        .restTime = static_cast<u16>(config.restTime),
                        .breakAwayPulse = static_cast<u16>(config.breakAwayPulse)};
        }
        if (std::exchange(configuredModule_, command_.module) != command_.module)
            valve().configure();
    }

    void startPulse()
    {
        if (command_.length == 0)
            return;
        if (valve().atLimit(command_.side))
            return report(0);
        // Raised from its lower limit, the valve gets the break-away pulse in place of the
        // commanded length.
        const bool breaksAway =
            command_.side == Side::Raise && command_.breakAwayPulse != 0 && valve().atLimit(Side::Lower);
        const u16 length = breaksAway ? command_.breakAwayPulse : command_.length;
        moving_ = command_.side;
        valve().pulse(moving_, length);
        enter(Phase::Pulsing, tickCount(), length);
    }

    void passTime()
    {
        const auto left = static_cast<s32>(timeLeft());
        if (phase_ == Phase::Pulsing && left > 0)
            report(moving_ == Side::Raise ? left : -left);
        else if (phase_ == Phase::Pulsing) {
            // Counted from the planned end, not from now: a pulse of 500 from tick 1000, found
            // over at 1530, with a rest of 1000 is rested at 2500.
            enter(Phase::Resting, phaseStart_ + phaseLength_, command_.restTime);
            valve().stop(moving_);
            report(0);
        } else if (left == 0)
            phase_ = Phase::Idle;
    }

    /// Shows what is left of the command, unless a new one waits. In Auto only its end is shown.
    void report(s32 left) const
    {
        const AppLock lock(app_);
        if (app_.pulseCommanded_.isSet() || (app_.IsAuto() && left != 0))
            return;
        app_.pulseCommand_ = left;
        // 500 ms left at a scale of 100 shows as 5, or as -5 when lowering.
        if (!app_.IsAuto())
            app_.output_ = app_.config_.pulseScale == 0 ? 0 : static_cast<float>(left) / app_.config_.pulseScale;
    }

    MotorValve valve() const { return {{findAppOfType(AppType::Io), command_.module}}; }

    CpidApp& app_;
    Command command_{};
    std::optional<u8> configuredModule_;
    Phase phase_ = Phase::Idle;
    Side moving_ = Side::Lower;
    u32 phaseStart_ = 0;
    Milliseconds phaseLength_ = 0;
};

void CpidApp::DigitalOutputThread()
{
    PulseOutput(*this).run();
    const AppLock lock(*this);
    // Lets ApplyOutput start the thread again, should the output type return to pulses.
    pulseThreadRuns_ = false;
}

} // namespace qd
