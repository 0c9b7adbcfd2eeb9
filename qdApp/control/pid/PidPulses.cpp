#include "control/pid/PidApp.h"
#include "framework/AppTable.h"
#include "io/IoRegisters.h"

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
            for (const bool raise : {false, true})
                writeChannels(raise, Module::PulseLength, 0);
    }

private:
    using Module = ValveModuleRegisters;
    enum class Phase { Idle, Pulsing, Resting };
    struct Command {
        bool raise;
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
        return phase_ == Phase::Idle ? 0 : phaseLength_ - std::min(phaseLength_, ticksSince(phaseStart_));
    }

    Milliseconds timeout() const
    {
        const Milliseconds left = timeLeft();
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
        if (phase_ == Phase::Pulsing && (command_.length == 0 || command_.raise != raising_)) {
            stopPulse();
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
            app_.pulseCommanded_.reset();
            command_ = {.raise = app_.pulseCommand_ >= 0,
                        .length = static_cast<u16>(std::min<s64>(std::abs(s64{app_.pulseCommand_}), 0xFFFF)),
                        .module = config.module,
                        .restTime = static_cast<u16>(config.restTime),
                        .breakAwayPulse = static_cast<u16>(config.breakAwayPulse)};
        }
        if (std::exchange(configuredModule_, command_.module) != command_.module)
            configureModule();
    }

    void startPulse()
    {
        if (command_.length == 0)
            return;
        if (isOn(command_.raise ? Module::FullyOpen : Module::FullyClosed))
            return report(0);
        const bool breaksAway = command_.raise && command_.breakAwayPulse != 0 && isOn(Module::FullyClosed);
        const u16 length = breaksAway ? command_.breakAwayPulse : command_.length;
        raising_ = command_.raise;
        writeChannels(raising_, Module::PulseLength, length);
        enter(Phase::Pulsing, tickCount(), length);
    }

    void stopPulse() const
    {
        writeChannels(raising_, Module::PulseLength, 0);
        writeChannels(raising_, Module::State, 0);
    }

    void passTime()
    {
        const auto left = static_cast<s32>(timeLeft());
        if (phase_ == Phase::Pulsing && left > 0)
            report(raising_ ? left : -left);
        else if (phase_ == Phase::Pulsing) {
            enter(Phase::Resting, phaseStart_ + phaseLength_, command_.restTime);
            stopPulse();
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
        if (!app_.IsAuto())
            app_.output_ = app_.config_.pulseScale == 0 ? 0 : static_cast<float>(left) / app_.config_.pulseScale;
    }

    Module module() const { return {findAppOfType(AppType::Io), command_.module}; }
    bool isOn(Module::Input input) const { return regU8(module().input(input)) != 0; }

    void writeChannels(bool raise, Module::Word word, u16 value) const
    {
        for (const u8 channel : raise ? Module::raiseChannels : Module::lowerChannels)
            writeRegU16(module().word(word, channel), value);
    }

    void configureModule() const
    {
        constexpr u16 raiseMode = 7, lowerMode = 6;
        for (const bool raise : {true, false})
            writeChannels(raise, Module::Mode, raise ? raiseMode : lowerMode);
        for (const bool raise : {true, false})
            writeChannels(raise, Module::Enabled, 1);
    }

    CpidApp& app_;
    Command command_{};
    std::optional<u8> configuredModule_;
    Phase phase_ = Phase::Idle;
    bool raising_ = false;
    u32 phaseStart_ = 0;
    Milliseconds phaseLength_ = 0;
};

void CpidApp::DigitalOutputThread()
{
    PulseOutput(*this).run();
    const AppLock lock(*this);
    pulseThreadRuns_ = false;
}

} // namespace qd
