/*
 * Turns the state of the site into writes to registers, and its codes into text. ApplyOutputs
 * gathers the writes under the lock and sends them once it is released; the status output, the
 * wells and the output points each add theirs to one list. ScheduleWells adds to such a list too,
 * releasing held wells one at a time at a set distance. The methods that fill a list read and
 * change guarded fields, so they need the lock, but they send nothing themselves.
 */
#include "control/shutdown/ShutdownApp.h"

#include <fmt/core.h>
#include <utility>

namespace qd {

using namespace shutdown;

namespace {

/// The fail reason that tells a well of a shutdown that nothing was logged.
constexpr u8 failReasonWithoutLog = 2;
/// A well that failed on its own is left to its own reset.
constexpr u8 plungerFailedToArrive = 1;
// Compared with a well's state, whereas the constant above is compared with its failReason.
constexpr u8 plungerFailed = 0;
constexpr size_t longestNameInLog = 52;

// Indexed by the number of a Cause. Entries 1 and 7 have no enumerator, but must stay to keep the
// later texts in place.
constexpr std::string_view logTypeTexts[] = {"-",          "SHUT/ARV", "SHUT/PWR", "SHUT/DI",   "SHUT/LO AI",
                                             "SHUT/HI AI", "SHUT/REM", "DISABLE",  "SHUT/BOOT", "SHUT/LCL"};
// Indexed by the number of a StartCause, which a start's log entry holds as its detail.
constexpr std::string_view startTexts[] = {"-",           "START/LCL", "START/REM", "START/MANUAL", "START/MAN_TO",
                                           "START/ENABLE"};
constexpr std::string_view stateTexts[] = {"Disabled", "Manual", "Running", "Startup", "Shutdown"};

} // namespace

void cShutdownApp::ApplyOutputs()
{
    Writes writes;
    {
        const AppLock lock(*this);
        // Tests and clears the request in one step under the lock, so a request made while the
        // writes go out stays set for the next call.
        if (!std::exchange(outputsPending_, false))
            return;
        writes = OutputWrites();
    }
    // The list is a local copy, so no guarded field is touched here without the lock.
    Send(writes);
}

cShutdownApp::Writes cShutdownApp::OutputWrites()
{
    Writes writes;
    const auto send = [&writes](RegAddr target, u8 value) {
        if (!isNullRegAddr(target))
            writes.push_back({target, value});
    };
    send(addresses_.statusOutput, flags_.statusOutput);
    if (flags_.statusOutput == 0) {
        // The newest entry comes first, and its type serves as the reason: after a digital input
        // trip the wells are told 3. The trip must be in the log before this runs.
        const u8 failReason = log_.empty() ? failReasonWithoutLog : static_cast<u8>(log_.front().type);
        for (const Well& well : wells_)
            if (well.toldOfShutdowns && well.failReason != plungerFailedToArrive)
                send(well.failReasonTarget, failReason);
    } else {
        for (const Well& well : wells_)
            if (well.toldOfShutdowns && well.state == plungerFailed && well.failReason != plungerFailedToArrive) {
                // The reason is cleared ahead of the reset in the list.
                send(well.failReasonTarget, 0);
                send(well.resetTarget, 1);
            }
    }
    ApplyOutputActions(writes);
    return writes;
}

// A level action gives 1 or 0 in every state. A pulse action gives 1 in its own state and
// otherwise nothing, so that output is left as it is.
void cShutdownApp::ApplyOutputActions(Writes& writes)
{
    const SystemState state = bytes_.state;
    const auto level = [](bool on) { return std::optional<u8>(on ? 1 : 0); };
    const auto pulse = [](bool on) { return on ? std::optional<u8>(1) : std::nullopt; };
    for (size_t index = 0; index < outputs_.size(); ++index) {
        OutputPoint& output = outputs_[index];
        std::optional<u8> value;
        switch (output.action) {
        case OutputAction::OnUnlessShutDown: value = level(state != SystemState::Shutdown); break;
        case OutputAction::OnWhileShutDown: value = level(state == SystemState::Shutdown); break;
        case OutputAction::PulseOnShutdown: value = pulse(state == SystemState::Shutdown); break;
        case OutputAction::PulseOnStartup: value = pulse(state == SystemState::Startup); break;
        case OutputAction::OnWhileRunning: value = level(state == SystemState::Running); break;
        case OutputAction::PulseOnRunning: value = pulse(state == SystemState::Running); break;
        default: break;
        }
        if (!value)
            continue;
        const bool pulses = output.action == OutputAction::PulseOnShutdown ||
                            output.action == OutputAction::PulseOnStartup ||
                            output.action == OutputAction::PulseOnRunning;
        // Shares its index with outputs_; AllocDigitalOutputs sizes both tables alike.
        if (pulses)
            pulseCounters_[index] = output.pulseSeconds;
        output.value = *value;
        if (!isNullRegAddr(output.target))
            writes.push_back({output.target, *value});
    }
}

/// Releases one scheduled well that has a reason to open, and then waits the delay before the next. With a delay of 0
/// or 1 the wait ends at once.
void cShutdownApp::ScheduleWells(Writes& writes)
{
    // A release sets the timer to 1. With a delay of 30, the next 29 calls count it to 30 and back
    // to 0, and the 30th may release again.
    if (schedule_.timer != 0) {
        if (++schedule_.timer >= schedule_.openDelay)
            schedule_.timer = 0;
        return;
    }
    if (schedule_.open >= schedule_.mostOpen || wells_.empty())
        return;
    const size_t count = wells_.size();
    // lastReleased counts from 1 and may exceed a table that has since shrunk. With 3 of 4 wells,
    // the search visits indexes 2, 3, 0 and 1.
    const bool fromLast = schedule_.fromLastReleased && schedule_.lastReleased >= 1 && schedule_.lastReleased <= count;
    const size_t start = fromLast ? schedule_.lastReleased - 1 : 0;
    for (size_t step = 0; step < count; ++step) {
        const size_t index = (start + step) % count;
        if (!wells_[index].scheduled || wells_[index].openReason == 0)
            continue;
        schedule_.lastReleased = static_cast<u8>(index + 1);
        if (!isNullRegAddr(wells_[index].holdTarget))
            writes.push_back({wells_[index].holdTarget, 0});
        // Leaves the released well as the only one marked open.
        for (size_t other = 0; other < count; ++other)
            wells_[other].open = other == index;
        schedule_.timer = 1;
        return;
    }
}

std::string cShutdownApp::LogText(u32 entry) const
{
    if (entry >= log_.size())
        return {};
    const auto [type, detail, reserved, time] = log_[entry];
    const auto typeCode = static_cast<u8>(type);
    if (typeCode >= std::size(logTypeTexts))
        return fmt::format("?[{}]", typeCode);
    if (type == Cause::None)
        return detail < std::size(startTexts) ? std::string(startTexts[detail]) : fmt::format("STARTUP?-[{}]", detail);
    if (type != Cause::DigitalInput && type != Cause::LowAnalog && type != Cause::HighAnalog)
        return std::string(logTypeTexts[typeCode]);
    // Stays when the entry's index lies beyond the present table, as when points were removed
    // after the trip.
    std::string name = "Invalid";
    if (type == Cause::DigitalInput && detail < digitals_.size())
        name = digitals_[detail].name.view();
    else if (type != Cause::DigitalInput && detail < analogs_.size())
        name = analogs_[detail].name.view();
    // Cutting the name first keeps room for the type and number behind it; min keeps resize from
    // padding a short one. Input 0 named DI-1 gives "DI-1 / SHUT/DI[1]".
    name.resize(std::min(name.size(), longestNameInLog));
    std::string text = fmt::format("{} / {}[{}]", name, logTypeTexts[typeCode], detail + 1);
    text.resize(std::min(text.size(), regValueSize - 1));
    return text;
}

std::string_view cShutdownApp::StateText() const
{
    const auto state = static_cast<size_t>(bytes_.state);
    return state < std::size(stateTexts) ? stateTexts[state] : "?";
}

} // namespace qd
