#include "control/pid/PidApp.h"

#include "control/operations/Nesting.h"
#include "control/pid/PidApps.h"
#include "framework/AppCatalog.h"
#include "framework/Registers.h"
#include "framework/Runtime.h"
#include "qdCommon/Numbers.h"

#include <cmath>
#include <utility>

namespace qd {
void addPidApps(AppCatalog& catalog)
{
    catalog.add<CpidApp>(AppType::Pid);
}

CpidApp::CpidApp(const AppSetup& setup) : CoperApp(setup, AsBase{})
{
    SetUp(AppType::Pid);
    if (!LoadOperations())
        CoperApp::WriteCfg();
    if (!CpidApp::ReadCfg()) {
        SetDefaults();
        CpidApp::WriteCfg();
    }
    config_.control = config_.controlAtStart;
    TakeBackOutput();
}

void CpidApp::Initialize()
{
    CoperApp::Initialize();
    StartThread("Process Control", controlPriority, [this] { ProcessControlThread(); });
}

void CpidApp::SetDefaults()
{
    config_.outputHigh = 100;
    config_.pulseScale = 100;
    config_.control = PidControl::Manual;
    config_.hasDefaults = 1;
    config_.restTime = 1000;
    config_.breakAwayPulse = 2000;
    config_.outputUnits.chars[0] = '%';
}

bool CpidApp::ReadCfg()
{
    CfgHeader7 header{};
    File file = OpenCfg7(MakeAppPath(PidFile::name), header);
    const bool plausible =
        header.length == sizeof config_ ||
        (header.length > sizeof config_ ? header.version > GetVersion() : header.version < GetVersion());
    if (!file || !plausible)
        return false;
    const Bytes known = writableBytesOf(config_).first(std::min<size_t>(header.length, sizeof config_));
    if (file.read(known) != known.size() || header.length > file.size() ||
        !file.seek(PidFile::configAt + header.length) || !loops_[Primary].ReadBlock(file) ||
        !loops_[Override].ReadBlock(file))
        return false;
    // Settings are saved in place, so the file must have this version's layout.
    if (file.position() != PidFile::size || header.length != sizeof config_)
        CpidApp::WriteCfg();
    return true;
}

void CpidApp::WriteCfg()
{
    const AppLock lock(*this);
    File file = CreateCfg7(MakeAppPath(PidFile::name), {GetType(), GetVersion(), sizeof config_});
    if (file.writeValue(config_) && loops_[Primary].WriteBlock(file) && loops_[Override].WriteBlock(file))
        file.close();
    CoperApp::WriteCfg();
}

float CpidApp::ReadProcessValue(Loop loop) const
{
    const float value = Read<float>(loop == Primary ? config_.primarySource : config_.overrideSource);
    return std::isfinite(value) ? value : loops_[loop].processValue;
}

void CpidApp::ReadFeedback()
{
    if (const float value = Read<float>(config_.feedbackSource); std::isfinite(value))
        output_ = value;
}

/// The output lives in no file of ours: the battery keeps it, and a start shows what the loop last put out before its
/// first pass, never a 0 that it did not. The limits may have been changed since: it is held within them.
void CpidApp::TakeBackOutput()
{
    outputKept_ = kept_.takeBack(
        {writableBytesOf(output_), writableBytesOf(loops_[Primary].output), writableBytesOf(loops_[Override].output)});
    if (outputKept_)
        output_ = LimitValue(output_, config_.outputLow, config_.outputHigh);
}

void CpidApp::KeepOutput()
{
    kept_.keep({bytesOf(output_), bytesOf(loops_[Primary].output), bytesOf(loops_[Override].output)});
}

/// After a start, and after a power cut above all, the loop carries on from where the valve is, instead of closing it
/// for its first pass. The feedback tells that position best; else the output kept, which an output module that comes
/// back at 0 after a cut does not. Without either (a first start, or a lost battery) the register that the output goes
/// to holds the last one sent, unless it came back empty. An incremental output has no position to take back.
void CpidApp::ReadKeptOutput()
{
    if (config_.outputType != PidOutputType::Positional)
        return;
    const RegAddr& kept = !isNullRegAddr(config_.feedbackSource) ? config_.feedbackSource
                          : outputKept_                          ? RegAddr{}
                                                                 : config_.outputTarget;
    if (isNullRegAddr(kept))
        return;
    if (const float value = Read<float>(kept); std::isfinite(value))
        output_ = LimitValue(value, config_.outputLow, config_.outputHigh);
}

float CpidApp::RampedSetpoint(Loop loop, float from) const
{
    const PidSetpoint& setpoint = SetpointOf(loop);
    const float step = setpoint.rampRate * loops_[loop].settings.interval / secondsPerMinute;
    return LimitStep(from, LimitValue(setpoint.value, setpoint.lowLimit, setpoint.highLimit), step);
}

void CpidApp::ProcessControlThread()
{
    /// Late in the second, when the meter runs have published theirs.
    constexpr Milliseconds passDelay = 700;
    /// A fraction of a second in the loop interval is dropped, unless it is nearly a whole one.
    constexpr float intervalSlack = -0.95f;

    // What the loop writes is the device's own: the apps that it writes save it on their own passes.
    const OwnWrites own;
    const AppLock lock(*this);
    ReadKeptOutput();
    for (const Loop loop : {Primary, Override}) {
        // The working setpoint in the file is that of the last save. The reset takes its error against the one that
        // the first pass will ramp to from the process value, or that pass would see the distance from a stale one,
        // or from a setpoint that the ramp has yet to reach, as a change of error and kick the valve.
        const float value = ReadProcessValue(loop);
        loops_[loop].settings.workingSetpoint = RampedSetpoint(loop, value);
        loops_[loop].Step(value, output_, true);
    }
    KeepOutput();

    const auto waitUnlocked = [this](auto wait) {
        const AppUnlock unlock(*this);
        return wait();
    };
    for (u32 ticks = 1; waitUnlocked([] { return waitTick(); }); ++ticks) {
        if (!(static_cast<float>(ticks) - loops_[Primary].settings.interval >= intervalSlack))
            continue;
        ticks = 0;
        if (waitUnlocked([] { return sleepMs(passDelay); }))
            RunPass();
    }
}

void CpidApp::RunPass()
{
    const float primaryValue = ReadProcessValue(Primary);
    const float overrideValue = ReadProcessValue(Override);
    if (!isNullRegAddr(config_.feedbackSource))
        ReadFeedback();

    StepLoop(Primary, primaryValue);
    StepLoop(Override, overrideValue);
    SelectLoop();
    output_ = loops_[selected_ == Primary ? Primary : Override].output;
    if (IsAuto())
        ApplyOutput();
    else
        KeepOutput();
}

void CpidApp::StepLoop(Loop which, float processValue)
{
    PidLoop& loop = loops_[which];
    PidSetpoint& setpoint = SetpointOf(which);
    const bool runs = IsAuto() && config_.mode != (which == Primary ? PidMode::OverrideOnly : PidMode::PrimaryOnly);
    if (runs) {
        setpoint.value = LimitValue(setpoint.value, setpoint.lowLimit, setpoint.highLimit);
        loop.settings.workingSetpoint = RampedSetpoint(which, loop.settings.workingSetpoint);
    } else if (!IsAuto() && config_.setpointTracking)
        setpoint.value = processValue;

    loop.settings.incremental = config_.outputType != PidOutputType::Positional;
    loop.Step(processValue, output_, !runs);
    loop.output = LimitValue(loop.output, -2 * config_.outputHigh, 2 * config_.outputHigh);
}

void CpidApp::ResetLoops(float output)
{
    for (PidLoop& loop : loops_)
        loop.Step(loop.processValue, output, true);
}

void CpidApp::SelectLoop()
{
    const LocalSeconds now = nowSeconds();
    const bool mayChange = now < selectedAt_ || now - selectedAt_ >= std::max(config_.minimumControlTime, 1u);
    u8 wanted = selected_;
    if (config_.mode == PidMode::PrimaryOnly)
        wanted = Primary;
    else if (config_.mode == PidMode::OverrideOnly)
        wanted = Override;
    else if (config_.mode == PidMode::PrimaryAndOverride && IsAuto() && mayChange) {
        const float primaryMove = loops_[Primary].output - output_;
        const float overrideMove = loops_[Override].output - output_;
        const bool overrideWins =
            config_.overrideSelectsHigh ? primaryMove <= overrideMove : primaryMove >= overrideMove;
        wanted = overrideWins && OverrideEligible() ? Override : Primary;
    }
    if (std::exchange(selected_, wanted) != wanted)
        selectedAt_ = now;
}

bool CpidApp::OverrideEligible() const
{
    const PidLoop& loop = loops_[Override];
    const float threshold = config_.overrideThreshold;
    const float setpoint = config_.overrideSetpoint.value;
    const bool guardsAgainstLowValue = (config_.overrideSelectsHigh != 0) != loop.IsReverseActing();
    if (threshold == 0)
        return true;
    return guardsAgainstLowValue ? loop.processValue < setpoint + threshold : loop.processValue > setpoint - threshold;
}

void CpidApp::ApplyOutput()
{
    output_ = LimitValue(output_, config_.outputLow, config_.outputHigh);
    KeepOutput();
    if (!isNullRegAddr(config_.outputTarget)) {
        if (const operations::Nesting nesting(&output_); !nesting.isCircular())
            Write(config_.outputTarget, output_);
    } else if (config_.outputType == PidOutputType::Pulses) {
        pulseCommand_ = std::clamp(truncateTo<s32>(output_ * config_.pulseScale), -longestPulse, longestPulse);
        pulseCommanded_.set();
        if (runtimeFlags().appThreadsEnabled && !std::exchange(pulseThreadRuns_, true))
            StartThread(
                "Digital Output", controlPriority, [this] { DigitalOutputThread(); }, StartGate::Skip);
    }
}

} // namespace qd
