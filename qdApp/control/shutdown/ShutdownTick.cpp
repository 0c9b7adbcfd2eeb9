/*
 * Runs the app's periodic pass in three stages: read other apps without the lock, decide under it,
 * then write to other apps without it again. Readings carries values from the first stage to the
 * second, each with the address it came from, and Writes carries the results to the third. In the
 * locked stage the inputs are taken and the countdowns stepped before RunControlMode decides on
 * trips and starts; DeriveState then turns the outcome into the state that hosts see. The order
 * matters, since each step uses what the one before it left in the shared fields.
 */
#include "control/shutdown/ShutdownApp.h"

#include "control/HeldInput.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "io/IoRegisters.h"

namespace qd {

using namespace shutdown;

namespace {

constexpr u8 ticksBeforeSave = 10;

enum DisplayStatus : u8 { ShowsDisabled = 's', ShowsTripped = 'f', ShowsRestarting = 'R', ShowsRunning = 'S' };

} // namespace

/// What a second reads of other apps, taken with the addresses it was read from, so that a point that has been
/// rewired or removed meanwhile takes nothing.
struct cShutdownApp::Readings {
    struct Value {
        RegAddr source;
        u8 value = 0;
    };
    struct Analog {
        RegAddr source;
        bool held = false;
        float value = 0;
    };
    struct WellValues {
        Value state, openReason, failReason;
    };

    bool readsWells = false, readsInputs = false;
    float power = 0;
    // Empty when no address is wired, which is not the same as a 0 that was read: TakeInputs then
    // leaves the flag as a host last wrote it.
    std::optional<u8> resetButton, shutdownButton;
    std::vector<Value> digitals;
    std::vector<Analog> analogs;
    std::vector<WellValues> wells;
};

void cShutdownApp::Tick()
{
    const Readings readings = ReadSources();
    Writes writes;
    {
        const AppLock lock(*this);
        ticked_ = true;
        TakeReadings(readings, writes);
        const std::optional<char> status = RunControlMode();
        DeriveState();
        SaveWhenDue();
        // Before the lock is dropped, nothing of the second has been seen: a trip, a start and the log's entry for
        // them are kept before any reader, output or well can learn of them.
        if (dirty_)
            KeepInBattery();
        if (status)
            SetStatus(*status);
    }
    // Sent after the unlock so that this app's lock is not held across calls into others. Writes
    // go out in the order collected, so the later of two to the same address is the last to
    // arrive.
    Send(writes);
    ApplyOutputs();
}

// Copies the addresses under the lock and follows them after releasing it. An analog reading
// starts from the point's present value, and a source that is not wired is not read as a digital
// or well value.
cShutdownApp::Readings cShutdownApp::ReadSources()
{
    Readings readings;
    Addresses buttons;
    {
        const AppLock lock(*this);
        buttons = addresses_;
        readings.readsInputs = bytes_.mode != ControlMode::Disabled;
        // Wells are read even in Disabled mode if the schedule is on; the early return below then
        // skips the power, the buttons and the points.
        readings.readsWells = schedule_.on || readings.readsInputs;
        if (readings.readsWells)
            for (const Well& well : wells_)
                readings.wells.push_back({{well.stateSource}, {well.openReasonSource}, {well.failReasonSource}});
        if (readings.readsInputs) {
            for (const DigitalPoint& point : digitals_)
                readings.digitals.push_back({point.source});
            for (const AnalogPoint& point : analogs_)
                readings.analogs.push_back({point.source, false, point.value});
        }
    }
    // The other apps are read without this app's lock.
    const auto readByte = [](Readings::Value& value) {
        if (!isNullRegAddr(value.source))
            value.value = regU8(value.source);
    };
    for (Readings::WellValues& well : readings.wells)
        for (Readings::Value* const value : {&well.state, &well.openReason, &well.failReason})
            readByte(*value);
    if (!readings.readsInputs)
        return readings;
    readings.power = regFloat(IoRegister::batteryVoltage.in(findAppOfType(AppType::Io)));
    if (!isNullRegAddr(buttons.resetButton))
        readings.resetButton = regU8(buttons.resetButton);
    if (!isNullRegAddr(buttons.shutdownButton))
        readings.shutdownButton = regU8(buttons.shutdownButton);
    for (Readings::Value& digital : readings.digitals)
        readByte(digital);
    for (Readings::Analog& analog : readings.analogs)
        analog.held = readUnlessHeld(analog.source, analog.value);
    return readings;
}

// ScheduleWells comes first, so it works on the well values left by the previous tick, and its
// writes precede the holds that TakeWells adds. The manual timeout is counted before
// RunControlMode, so a mode that changes here takes effect in the same tick.
void cShutdownApp::TakeReadings(const Readings& readings, Writes& writes)
{
    if (schedule_.on)
        ScheduleWells(writes);
    bytes_.hasWells = !wells_.empty();
    if (readings.readsWells)
        TakeWells(readings, writes);
    if (readings.readsInputs)
        TakeInputs(readings);
    else
        SetStatus(ShowsDisabled);
    CountManualTimeout();
    CountPulses(writes);
}

// Both tables may have changed size since they were read, hence the shorter length; a well added
// meanwhile is not counted until a later tick. The state is taken first because the tests below
// depend on it.
void cShutdownApp::TakeWells(const Readings& readings, Writes& writes)
{
    constexpr u8 failedState = 0, closingState = 1, closedState = 2;
    const auto take = [](const Readings::Value& reading, RegAddr source, u8& value) {
        if (!isNullRegAddr(source) && reading.source == source)
            value = reading.value;
    };
    u8 open = 0;
    for (size_t index = 0; index < std::min(wells_.size(), readings.wells.size()); ++index) {
        Well& well = wells_[index];
        const Readings::WellValues& reading = readings.wells[index];
        take(reading.state, well.stateSource, well.state);
        take(reading.openReason, well.openReasonSource, well.openReason);
        const bool shut = well.state == closingState || well.state == closedState;
        // Of scheduled wells in states 0, 1, 2 and 5 only the last counts as open, giving
        // schedule_.open = 1. The hold below goes to states 0 and 5, as it does not exclude the
        // failed state.
        if (well.scheduled && !shut && well.state != failedState) {
            ++open;
            well.open = 1;
        }
        if (well.scheduled && !shut && !isNullRegAddr(well.holdTarget))
            writes.push_back({well.holdTarget, 1});
        take(reading.failReason, well.failReasonSource, well.failReason);
    }
    schedule_.open = open;
}

// Takes a value only if the point still has the address it was read from. A held source leaves the
// last value standing and sets sourceFailure, which is cleared first so that it reflects this tick
// alone.
void cShutdownApp::TakeInputs(const Readings& readings)
{
    floats_.power = readings.power;
    flags_.sourceFailure = 0;
    if (readings.resetButton)
        flags_.resetButton = *readings.resetButton;
    if (readings.shutdownButton)
        flags_.shutdownButton = *readings.shutdownButton;
    for (size_t index = 0; index < std::min(digitals_.size(), readings.digitals.size()); ++index)
        if (DigitalPoint& point = digitals_[index];
            !isNullRegAddr(point.source) && point.source == readings.digitals[index].source)
            point.value = readings.digitals[index].value;
    for (size_t index = 0; index < std::min(analogs_.size(), readings.analogs.size()); ++index) {
        AnalogPoint& point = analogs_[index];
        const Readings::Analog& reading = readings.analogs[index];
        if (isNullRegAddr(point.source) || point.source != reading.source)
            continue;
        point.sourceHeld = reading.held;
        if (!reading.held)
            point.value = reading.value;
        flags_.sourceFailure |= point.sourceHeld;
    }
}

// A countdown of 0 means nothing is pending. From 3 it goes 2, 1, 0, and the third tick returns
// the app to Running and switches on the points that were off until the timeout.
void cShutdownApp::CountManualTimeout()
{
    if (bytes_.mode != ControlMode::Manual || words_.manualCountdown == 0 || !bytes_.manualTimeout)
        return;
    if (--words_.manualCountdown != 0)
        return;
    bytes_.mode = ControlMode::Running;
    AddLogEntry(Cause::None, static_cast<u8>(StartCause::Enabled));
    const auto enable = [](auto& points) {
        for (auto& point : points)
            if (point.enable == Enable::OffUntilManualTimeout)
                point.enable = Enable::On;
    };
    enable(analogs_);
    enable(digitals_);
    dirty_ = true;
}

// A counter of 0 is an idle output. The step from 1 to 0 ends the pulse, so the 0 is sent once and
// not on every later tick. This runs in all modes.
void cShutdownApp::CountPulses(Writes& writes)
{
    for (size_t index = 0; index < outputs_.size(); ++index) {
        if (pulseCounters_[index] == 0 || --pulseCounters_[index] != 0)
            continue;
        outputs_[index].value = 0;
        if (!isNullRegAddr(outputs_[index].target))
            writes.push_back({outputs_[index].target, 0});
    }
}

std::optional<char> cShutdownApp::RunControlMode()
{
    if (bytes_.mode == ControlMode::Manual) {
        // Manual mode evaluates to keep flags, counters and the cause current, but discards the
        // result, so nothing trips.
        EvaluateTrips(false);
        return std::nullopt;
    }
    if (bytes_.mode != ControlMode::Running)
        return std::nullopt;
    // The first pass in Running mode, not the start of the program, triggers the boot trip. It
    // falls through to HandleRestart, where a pending start request can be met in the same tick.
    if (!firstRunningPassDone_) {
        firstRunningPassDone_ = true;
        outputsPending_ = true;
        if (!bytes_.keepsRunningAtBoot)
            Trip(Cause::Boot, 0);
    }
    if (flags_.tripped || words_.restartCountdown != 0) {
        HandleRestart();
        // On the tick that ends the countdown this still shows the restart, although the state is
        // already Running.
        return flags_.tripped ? ShowsTripped : ShowsRestarting;
    }
    CheckRunning();
    return ShowsRunning;
}

void cShutdownApp::DeriveState()
{
    switch (bytes_.mode) {
    case ControlMode::Running:
        // The countdown is tested before the trip flag, so a start in progress is reported as
        // Startup.
        bytes_.state = words_.restartCountdown != 0 ? SystemState::Startup
                       : flags_.tripped             ? SystemState::Shutdown
                                                    : SystemState::Running;
        break;
    case ControlMode::Manual: bytes_.state = SystemState::Manual; break;
    case ControlMode::Disabled: bytes_.state = SystemState::Disabled; break;
    // Reached when the mode byte is none of the three known values.
    default: bytes_.state = SystemState::Unknown;
    }
}

void cShutdownApp::SaveWhenDue()
{
    // Counts ticks spent dirty, not changes: further changes do not put the save off, and it comes
    // when the count reaches 10.
    if (dirty_ && ++dirtyTicks_ >= ticksBeforeSave)
        SaveDataFiles();
}

void cShutdownApp::Send(const Writes& writes)
{
    for (const Write& write : writes)
        writeRegU8(write.target, write.value);
}

} // namespace qd
