#include "control/valve/ValveApp.h"

#include "framework/Registers.h"
#include "framework/Runtime.h"
#include "io/IoApps.h"
#include "measurement/TubeRegisters.h"

#include <cmath>

namespace qd {
namespace {

using Side = MotorValve::Side;
using ModuleRegisters = ValveModuleRegisters;

/// Characters of the display.
namespace Shown {
constexpr u8 raising = 1, lowering = 2, lockedOut = 3, lowBattery = 7, automatic = '=', manual = 'v';
constexpr u8 open = 162, closed = 163, alarm = 248, blank = 255;
} // namespace Shown

/// An output that is not set up is 0.0.0, which is a register of the system app.
template <class T>
void writeOutput(RegAddr output, T value)
{
    if (!isNullRegAddr(output))
        writeRegisterFrom(output, value);
}

} // namespace

void CvalveApp::ControlLoop()
{
    constexpr Milliseconds longPass = 60'000;
    // What the loop writes is the device's own: the apps that it writes save it on their own passes.
    const OwnWrites own;
    const AppLock lock(*this);
    looping_ = true;
    FindModules();
    while (!thisThread::stopRequested()) {
        const u32 start = tickCount();
        sources_.startPass();
        state_.driveIssued = false;
        config_.drivesAnalogValve = config_.isAnalog();
        const ValveSwitches switches = ReadLimitInputs();
        SampleInputs();
        if (!state_.inhibit)
            ControlStep(switches);
        // A pass that drove the valve waited for it, and reads its switches again; one that did not is still at the
        // instant at which it read them.
        const Milliseconds duration = state_.driveIssued ? MoveValve() : tickPeriod;
        UpdateStatus(state_.driveIssued ? ReadLimitInputs() : switches);
        SetStatus(StatusForDisplay());

        if (state_.saveRequest || ticksSince(start) >= longPass) {
            state_.saveRequest = false;
            WriteCfg();
            WriteStateFile();
        }
        const AppUnlock unlock(*this);
        sleepMs(duration - std::min(duration, ticksSince(start)));
    }
}

void CvalveApp::SampleInputs()
{
    const ValveSources sources = config_.sources;
    const u8 run = config_.Tube;
    std::optional<SourceUnits> units;
    ValveState sample{};
    float accumulator = 0;
    {
        const AppUnlock unlock(*this);
        sample.batteryVoltage = readBatteryVoltage();
        sample.temperature = Read<float>(sources.temperature);
        sample.staticPressure = Read<float>(sources.staticPressure);
        sample.linePressure = Read<float>(sources.linePressure);
        sample.meterFactor = Read<float>(sources.meterFactor);
        sample.pressureSum = Read<float>(sources.pressureSum);
        sample.differentialPressure = Read<float>(sources.differentialPressure);
        sample.sourceFlowRate = Read<float>(sources.flowRate);
        sample.inhibit = Read<u8>(sources.inhibit);
        sample.pressureCount = Read<u16>(sources.pressureCount);
        accumulator = Read<float>(sources.accumulator);
        units = ReadSourceUnits(run);
    }
    state_.sampledAt = secondsToDate(nowSeconds());
    state_.batteryVoltage = sample.batteryVoltage;
    state_.temperature = sample.temperature;
    state_.staticPressure = sample.staticPressure;
    state_.linePressure = sample.linePressure;
    state_.meterFactor = sample.meterFactor;
    state_.pressureSum = sample.pressureSum;
    state_.differentialPressure = sample.differentialPressure;
    state_.sourceFlowRate = sample.sourceFlowRate;
    state_.inhibit = sample.inhibit;
    state_.pressureCount = sample.pressureCount;
    UpdateFlowRate(units);
    state_.flowRateValue = state_.flowRate;
    if (std::isfinite(accumulator)) {
        config_.nominatedVolumeSoFar += accumulator - config_.previousAccumulator;
        config_.previousAccumulator = config_.accumulator = accumulator;
    }
    TakeWhatWasWritten();
    UpdateOtherSidePressure(units);
}

void CvalveApp::TakeWhatWasWritten()
{
    // When another app hands the valve back, its own command is latched anew.
    const u16 handover = config_.handover();
    if (handover == ValveWords::enabled && state_.lastHandover != handover)
        config_.mode.clear(ValveMode::Latched);
    state_.lastHandover = handover;

    if (config_.entry.isNew) {
        state_.nomination.current = config_.entry.current;
        state_.nomination.next = config_.entry.next;
        state_.nominationTakenOver = config_.entry.isNew;
    }
}

void CvalveApp::UpdateOtherSidePressure(const std::optional<SourceUnits>& units)
{
    const bool upstream = state_.mode.has(ValveMode::Upstream);
    config_.pressureDifference = 0;
    // With the SP override on, a downstream valve's line pressure is the override's, not the pipe's.
    if (config_.measuresLinePressure() && (upstream || !config_.mode.has(ValveMode::SPOverride))) {
        state_.otherSidePressure = state_.linePressure;
        config_.pressureDifference = state_.linePressure - state_.staticPressure;
    } else if (upstream) {
        const auto count = static_cast<s16>(state_.pressureCount);
        state_.otherSidePressure = count >= 1 ? state_.pressureSum / count : 0;
    } else if (config_.PipeID > 0 && config_.PipeLength > 0) {
        LinePressureFromFlow(units);
    } else {
        state_.otherSidePressure = state_.staticPressure;
    }
}

ValveSwitches CvalveApp::ReadLimitInputs()
{
    std::array<RegAddr, 4> inputs = {config_.input1, config_.input2, config_.input3, config_.input4};
    if (config_.outputType == ValveOutput::ValveModule) {
        const std::optional<MotorValve> valve = Module();
        if (!valve)
            return {};
        const ModuleRegisters module = valve->module;
        inputs = {module.input(ModuleRegisters::FullyOpen), module.input(ModuleRegisters::FullyClosed),
                  module.input(ModuleRegisters::Lockout), module.input(ModuleRegisters::ExternalEvent)};
    }
    const AppUnlock unlock(*this);
    return {Read<u8>(inputs[0]) != 0, Read<u8>(inputs[1]) != 0, Read<u8>(inputs[2]) != 0, Read<u8>(inputs[3]) != 0};
}

void CvalveApp::ControlStep(ValveSwitches switches)
{
    ValveLaw law(config_, state_, switches);
    law.run();
    ServeRequests();
    if (const RegAddr accumulator = TubeRegister::minuteVolumeTotal.in(config_.Tube); law.accumulatorIsToBeReset()) {
        const AppUnlock unlock(*this);
        writeRegFloat(accumulator, 0);
    }
}

Milliseconds CvalveApp::MoveValve()
{
    const ValveConfig config = config_;
    const std::optional<MotorValve> motor = Module();
    const Side side = state_.droveLower ? Side::Lower : Side::Raise;
    const bool raising = side == Side::Raise;
    const u16 length = state_.driveLength;
    const bool onModule = !config.isAnalog() && config.outputType == ValveOutput::ValveModule;
    state_.driveLength = 0;
    if (onModule) {
        const u8 channel = (raising ? ModuleRegisters::raiseChannels : ModuleRegisters::lowerChannels)[0];
        state_.polledIndex = ModuleRegisters::PulseLength + channel;
        state_.readBackIndex = ModuleRegisters::PulseCount + channel;
    }
    SetStatus(raising ? Shown::raising : Shown::lowering);

    const AppUnlock unlock(*this);
    if (onModule) {
        if (motor) {
            motor->switchOff(MotorValve::opposite(side));
            motor->pulse(side, length);
        }
    } else if (config.isAnalog()) {
        writeOutput(config.outputType == ValveOutput::Registers ? config.analogOutputRegister : config.analogOutput,
                    config.positionPercent);
    } else {
        writeOutput(raising ? config.closeOutput : config.openOutput, u16{0});
        writeOutput(raising ? config.openOutput : config.closeOutput, length);
    }
    while (waitTick() && onModule && motor && motor->millisecondsLeft(side) != 0) {
    }
    return config.AnalogValveDelay + (onModule || config.isAnalog() ? 0 : length);
}

// All of them, and before the lock is let go: an entry that stayed new would be taken over a second time, and one that
// arrives while the valve moves would be cleared unseen.
void CvalveApp::ServeRequests()
{
    const auto take = [this](ValveRequest request) {
        const bool wanted = state_.requests.has(request);
        state_.requests.clear(request);
        return wanted;
    };
    if (take(ValveRequest::ClearVolume))
        config_.nominatedVolumeSoFar = 0;
    if (take(ValveRequest::ClearNewNomination))
        config_.entry.isNew = false;
    if (take(ValveRequest::PublishNomination))
        config_.nomination = state_.nomination;
    take(ValveRequest::Spare);
}

void CvalveApp::UpdateStatus(ValveSwitches switches)
{
    if (config_.isAnalog()) {
        const bool high = config_.positionPercent >= 100;
        const bool low = config_.positionPercent <= 0;
        state_.fullyOpen = config_.isReverse() ? low : high;
        state_.fullyClosed = config_.isReverse() ? high : low;
    } else {
        state_.fullyOpen = switches.open;
        state_.fullyClosed = config_.input3IsClosedSwitch() ? switches.input3 : switches.closed;
        if (state_.fullyOpen || state_.fullyClosed) {
            const std::optional<MotorValve> valve = Module();
            state_.driveLength = [&]() -> u16 {
                if (!valve)
                    return 0;
                const RegAddr readBack(config_.ioSlot, valve->module.dataArray(), state_.readBackIndex);
                const AppUnlock unlock(*this);
                return regU16(readBack);
            }();
        }
    }

    Flags<ValveStatus>& status = state_.status;
    status.clear(ValveStatus::OfMode);
    status.set(Flags<ValveStatus>::fromWord(state_.mode.word) & ValveStatus::OfMode);
    status.set(ValveStatus::FullOpen, state_.fullyOpen);
    status.set(ValveStatus::FullClosed, state_.fullyClosed);
    status.set(ValveStatus::LocalLockout, switches.input3 && !config_.input3IsClosedSwitch());
    state_.secondStatus = state_.options & ValveOption::Overrides;

    config_.status = status;
    config_.secondStatus = state_.secondStatus;
    config_.ControlOutput =
        config_.isAnalog() ? config_.AnalogValveIntegrator : state_.commandedDrive - state_.driveLength;
}

u8 CvalveApp::StatusForDisplay() const
{
    using enum ValveStatus;
    constexpr std::pair<Flags<ValveStatus>, u8> byPrecedence[] = {
        {{Alm3, Alm4, Fail}, Shown::alarm}, {LocalLockout, Shown::lockedOut},
        {LowBattery, Shown::lowBattery},    {FullOpen, Shown::open},
        {FullClosed, Shown::closed},
    };
    for (const auto& [bits, shown] : byPrecedence)
        if (state_.status.has(bits))
            return shown;
    if (GetStatus() != Shown::blank)
        return Shown::blank; // so that a controller at rest blinks
    return state_.mode.has(ValveMode::Automatic) ? Shown::automatic : Shown::manual;
}

} // namespace qd
