/*
 * Decides when the site trips and when it may start again. EvaluateTrips makes one pass over all
 * conditions and returns the last cause found; its callers choose whether that becomes a trip.
 * CheckRunning acts on it at once, while HandleRestart uses it to refuse a start, to watch the
 * hold-off and to make the full check when the countdown ends. Trip and StartSystem are opposites
 * on the tripped flag and the status output, and both log, mark the app dirty and set
 * outputsPending_.
 */
#include "control/NewestFirst.h"
#include "control/shutdown/ShutdownApp.h"
#include "qdCommon/Time.h"

#include <cmath>
#include <utility>

namespace qd {

using namespace shutdown;

namespace {

/// A second request within this many seconds of a start is ignored.
constexpr u32 restartGuard = 10;
constexpr u8 highHoldOffBit = 1, lowHoldOffBit = 2;

} // namespace

/// One pass over the trip conditions, each later one taking the place of what was found before: the digital inputs
/// weigh most. During the start-up hold-off only the points chosen for it trip. The delay counters advance.
cShutdownApp::Found cShutdownApp::EvaluateTrips(bool holdOff)
{
    Found found;
    const bool resetButtonWired = !isNullRegAddr(addresses_.resetButton);
    // A button written from outside, with nothing wired, acts once.
    if (flags_.resetButton == bytes_.resetButtonPolarity && !resetButtonWired)
        flags_.resetButton = !flags_.resetButton;
    if (flags_.shutdownButton == bytes_.shutdownButtonPolarity) {
        found = {Cause::Button, 0};
        if (isNullRegAddr(addresses_.shutdownButton))
            flags_.shutdownButton = !flags_.shutdownButton;
    }
    if (flags_.remoteShutdown) {
        found = {Cause::Remote, 0};
        flags_.remoteShutdown = 0;
    }
    const bool low = floats_.power < floats_.powerLow;
    const bool high = floats_.power > floats_.powerHigh;
    // Latched even when the power alarm is off, and cleared by StartSystem.
    flags_.powerLow |= low;
    flags_.powerHigh |= high;
    if (bytes_.powerAlarm && (low || high))
        found = {Cause::Power, static_cast<u8>(high ? 1 : 0)};
    CheckAnalogInputs(holdOff, found);
    CheckDigitalInputs(holdOff, found);
    // Follows the present conditions and returns to None with them; the cause of a past trip is
    // kept in the log.
    bytes_.tripCause = found.cause;
    return found;
}

// A transmitter that gives no number must not disarm its trip: NaN is past the high limit.
void cShutdownApp::CheckAnalogInputs(bool holdOff, Found& found)
{
    for (size_t index = 0; index < analogs_.size(); ++index) {
        AnalogPoint& point = analogs_[index];
        u16& counter = analogCounters_[index];
        if (point.enable != Enable::On) {
            point.highTripped = point.lowTripped = 0;
            continue;
        }
        // High and low share one counter, stepped at most once a pass, so a value that jumps from
        // one side to the other keeps its count. With timeLimit 2 the counter goes 1, 2, 3 and the
        // fourth pass in a row trips.
        bool counting = false;
        const auto test = [&](bool past, u8& tripped, u8 holdOffBit, Cause cause) {
            if (!past) {
                tripped = 0;
            } else if (point.timeLimit == 0 || counter > point.timeLimit) {
                tripped = 1;
                // In the hold-off a point still shows as tripped, but is reported only if its bit
                // is set: holdOffBits 1 lets the high limit through and not the low.
                if (!holdOff || (point.holdOffBits & holdOffBit) != 0)
                    found = {cause, static_cast<u8>(index)};
            } else {
                tripped = 0;
                counting = true;
            }
        };
        test(point.value > point.highLimit || std::isnan(point.value), point.highTripped, highHoldOffBit,
             Cause::HighAnalog);
        test(point.value < point.lowLimit, point.lowTripped, lowHoldOffBit, Cause::LowAnalog);
        if (counting)
            ++counter;
        else if (!point.highTripped && !point.lowTripped)
            counter = 0;
    }
}

void cShutdownApp::CheckDigitalInputs(bool holdOff, Found& found)
{
    for (size_t index = 0; index < digitals_.size(); ++index) {
        DigitalPoint& point = digitals_[index];
        u16& counter = digitalCounters_[index];
        // A point is active when value and polarity are both zero or both nonzero. Leaving that
        // state restarts the delay from 0.
        if (point.enable != Enable::On || (point.value != 0) != (point.polarity != 0)) {
            point.tripped = 0;
            counter = 0;
        } else if (point.timeLimit != 0 && counter <= point.timeLimit) {
            ++counter;
        } else {
            point.tripped = 1;
            if (!holdOff || point.tripsInHoldOff)
                found = {Cause::DigitalInput, static_cast<u8>(index)};
        }
    }
}

void cShutdownApp::Trip(Cause cause, u8 index)
{
    bytes_.state = SystemState::Shutdown;
    flags_.tripped = 1;
    outputsPending_ = true;
    AddLogEntry(cause, index);
    flags_.statusOutput = 0;
    dirty_ = true;
}

// The trip flag stays set until StartSystem, so only the first cause is logged, not each tick of a
// lasting fault.
void cShutdownApp::TripUnlessLatched(Found found)
{
    if (found.cause != Cause::None && !flags_.tripped)
        Trip(found.cause, found.index);
}

void cShutdownApp::StartSystem(StartCause cause)
{
    words_.lastStartAt = nowSeconds();
    AddLogEntry(Cause::None, static_cast<u8>(cause));
    bytes_.state = SystemState::Startup;
    flags_.statusOutput = 1;
    outputsPending_ = true;
    flags_.tripped = 0;
    flags_.powerLow = flags_.powerHigh = 0;
    for (DigitalPoint& point : digitals_)
        point.tripped = 0;
    for (AnalogPoint& point : analogs_)
        point.highTripped = point.lowTripped = 0;
    // Delays begin anew, so time counted before the start cannot cause a trip just after it.
    std::ranges::fill(digitalCounters_, 0);
    std::ranges::fill(analogCounters_, 0);
    dirty_ = true;
}

// A request that came while the site ran has nothing to start: were it kept, it would undo the next trip.
void cShutdownApp::CheckRunning()
{
    flags_.resetCommand = 0;
    startRequest_ = false;
    TripUnlessLatched(EvaluateTrips(false));
}

// Takes one request per call, the button first; a reset command behind it waits for the next call.
// A command that is taken is used up even if the start is then refused.
std::optional<StartCause> cShutdownApp::TakeRequest()
{
    if (flags_.resetButton == bytes_.resetButtonPolarity) {
        if (isNullRegAddr(addresses_.resetButton))
            flags_.resetButton = !flags_.resetButton;
        return StartCause::Button;
    }
    if (std::exchange(flags_.resetCommand, 0) != 0)
        return StartCause::Remote;
    if (std::exchange(startRequest_, false))
        return StartCause::Enabled;
    return std::nullopt;
}

void cShutdownApp::HandleRestart()
{
    // Must precede EvaluateTrips, which flips an unwired reset button back and would lose the
    // press.
    if (const std::optional<StartCause> request = TakeRequest()) {
        // With resetLimit 60, a request at countdown 55 is ignored (60 - 55 = 5), while one at 50
        // is accepted and restarts the countdown.
        const bool settled =
            words_.restartCountdown <= 1 || words_.resetLimit - words_.restartCountdown >= restartGuard;
        if (EvaluateTrips(true).cause == Cause::None && settled) {
            StartSystem(*request);
            words_.restartCountdown = words_.resetLimit;
        }
    }
    if (words_.restartCountdown == 0) {
        EvaluateTrips(true);
        return;
    }
    // The last second checks every enabled point without hold-off; only a clean result leads to
    // Running.
    if (--words_.restartCountdown == 0) {
        const Found found = EvaluateTrips(false);
        if (found.cause == Cause::None) {
            bytes_.state = SystemState::Running;
            outputsPending_ = true;
        }
        TripUnlessLatched(found);
        return;
    }
    if (const Found found = EvaluateTrips(true); found.cause != Cause::None) {
        // Zeroed before the trip, or DeriveState would go on reporting Startup.
        words_.restartCountdown = 0;
        TripUnlessLatched(found);
    }
}

// The meaning of detail depends on type: a StartCause with Cause::None, a point's index for an
// input, 1 or 0 for high or low power.
void cShutdownApp::AddLogEntry(Cause type, u8 detail)
{
    pushNewest(log_, LogEntry{type, detail, 0, nowSeconds()});
    dirty_ = true;
}

void cShutdownApp::ClearLog()
{
    // Blanks the entries but keeps their number, so log indices stay valid.
    std::ranges::fill(log_, LogEntry{});
    MarkDirty();
}

} // namespace qd
