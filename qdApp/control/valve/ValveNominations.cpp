#include "control/valve/ValveLaw.h"

#include <algorithm>

namespace qd {
namespace {

float hoursBetween(DateRecord from, DateRecord to)
{
    return static_cast<float>(s64{dateToSeconds(to)} - dateToSeconds(from)) / secondsPerHour;
}

} // namespace

void ValveLaw::ControlNomination(Driving driving)
{
    if (state_.nominationTakenOver) {
        state_.nominationTakenOver = false;
        state_.requests.set({ValveRequest::ClearNewNomination, ValveRequest::PublishNomination});
    }
    if (state_.nomination.active)
        FollowNomination(driving);
    else
        AwaitNomination();
}

// What is left of the volume is spread over what is left of the time.
void ValveLaw::FollowNomination(Driving driving)
{
    constexpr float hoursPerDay = 24;
    constexpr float riskJudgedFrom = 74, riskJudgedUntil = 68; // hours before the end
    const NominationPeriod period = state_.nomination.current;
    NominationResult& result = state_.nomination.result;
    const float length = hoursBetween(period.start, period.end);
    const float elapsed = hoursBetween(period.start, state_.sampledAt);
    const float hoursLeft = length - elapsed;
    const float volumeLeft = period.volume - config_.nominatedVolumeSoFar;

    const float planned = length == 0 ? 0 : elapsed / length * period.volume;
    result.volume = config_.nominatedVolumeSoFar;
    result.percentOfPlan = planned == 0 ? 0 : result.volume / planned * 100;
    state_.requests.set(ValveRequest::PublishNomination);
    if (!(volumeLeft > 0 && hoursLeft > 0))
        return EndNomination(hoursLeft <= 0);

    float rate = config_.flow.highLimit;
    if (!period.flags.has(NominationPeriod::Flag::AtHighLimit))
        rate = std::min(rate, volumeLeft / hoursLeft * hoursPerDay);
    if (hoursLeft <= riskJudgedFrom && hoursLeft >= riskJudgedUntil && state_.fullyOpen && rate > state_.flowRateValue)
        result.atRisk = true;
    if (driving == Driving::Yes)
        ControlFlow(rate);
    config_.flow.setpoint = rate;
}

void ValveLaw::EndNomination(bool timeIsUp)
{
    NominationBlock& nomination = state_.nomination;
    const float nominated = nomination.current.volume;
    nomination.result.percentOfPlan = nominated > 0 ? nomination.result.volume / nominated * 100 : 0;
    nomination.active = false;
    resetAccumulator_ = true;
    state_.saveRequest = true;
    config_.previousAccumulator = config_.accumulator = 0;
    if (timeIsUp)
        config_.nominatedVolumeSoFar = 0;

    const bool staysOpen = nomination.current.flags.has(NominationPeriod::Flag::StayOpen);
    config_.flow.setpoint = staysOpen ? state_.flowRateValue : 0;
    if (!staysOpen)
        DriveClose(fullStroke);
}

void ValveLaw::AwaitNomination()
{
    NominationBlock& nomination = state_.nomination;
    const NominationPeriod current = nomination.current;
    const NominationPeriod next = nomination.next;
    const DateRecord now = state_.sampledAt;
    config_.flow.setpoint = state_.flowRateValue;

    if (next.hasStart() && hoursBetween(next.start, now) >= 0 && next.volume != 0) {
        nomination = {.active = true, .current = next, .previous = current, .previousResult = nomination.result};
        config_.nominatedVolumeSoFar = 0;
        state_.requests.set({ValveRequest::ClearVolume, ValveRequest::PublishNomination});
        state_.saveRequest = true; // or the period would begin anew after a power cut
    } else if (current.hasStart() && hoursBetween(current.start, now) > 0 && hoursBetween(now, current.end) > 0) {
        nomination.active = current.volume > config_.nominatedVolumeSoFar;
    }
}

} // namespace qd
