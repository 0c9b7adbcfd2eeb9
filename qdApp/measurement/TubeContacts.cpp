/*
 * Decides for each contact of a run whether it is tripped, by alarms, a remote input, a volume set
 * point or an operator's command. UpdateContactOutputs only computes: it leaves the wanted output
 * in data_.contacts. DriveContacts then writes that to the output register and samples the remote
 * inputs, which the next evaluation uses. StartContacts must run first, so that the commands agree
 * with the registers.
 */
#include "measurement/TubeApp.h"

#include "framework/Registers.h"

namespace qd {
namespace {

// TripOnRemote is not in the table, because its source depends on the settings of the contact.
constexpr std::pair<TubeAlarm, ContactOption> tripOfAlarm[] = {
    {TubeAlarm::LowCharge, ContactOption::TripOnLowCharge},
    {TubeAlarm::MeterLow, ContactOption::TripOnMeterLow},
    {TubeAlarm::MeterHigh, ContactOption::TripOnMeterHigh},
    {TubeAlarm::PressureLow, ContactOption::TripOnPressureLow},
    {TubeAlarm::PressureHigh, ContactOption::TripOnPressureHigh},
    {TubeAlarm::TemperatureLow, ContactOption::TripOnTemperatureLow},
    {TubeAlarm::TemperatureHigh, ContactOption::TripOnTemperatureHigh},
    {TubeAlarm::RateLow, ContactOption::TripOnRateLow},
    {TubeAlarm::RateHigh, ContactOption::TripOnRateHigh},
};

/// The output register holds the state, so that a change made to it from elsewhere counts too.
bool isTripped(const ContactSettings& contact)
{
    // With Inverted set, a register value of 0 means tripped; without it, a nonzero value does.
    return (regU8(contact.output) != 0) != contact.options.has(ContactOption::Inverted);
}

} // namespace

void CtubeApp::StartContacts()
{
    for (size_t k = 0; k < contactCount; ++k) {
        // Set to the complement of the present state, so that the first update does not take it
        // for an operator's request.
        data_.contacts[k].command = !isTripped(config_.contacts[k]);
        remoteInputs_[k] = regU8(config_.contacts[k].remoteInput);
    }
}

void CtubeApp::UpdateContactOutputs()
{
    for (size_t k = 0; k < contactCount; ++k) {
        const ContactSettings& settings = config_.contacts[k];
        ContactState& state = data_.contacts[k];
        if (isNullRegAddr(settings.output)) {
            state.output = 0;
            continue;
        }
        bool tripped = isTripped(settings);
        // Comes before NextContactState, which uses up the set point flag that this may raise.
        AccumulateSetPointVolume(k);

        // The command reads as the complement of the state; an operator who writes the state asks for the other one.
        if (state.command == tripped) {
            // A tripped contact has command 0. When an operator writes 1, it equals the state, and
            // the contact closes without looking at its conditions in this pass.
            tripped = !tripped;
            state.reopenCounter = 0;
        } else
            tripped = NextContactState(k, tripped);
        state.command = !tripped;
        state.output = tripped != settings.options.has(ContactOption::Inverted);
    }
}

// Returns whether the contact is to be tripped after this pass. In set point mode the alarms are
// not evaluated at all. Otherwise a condition must be the same in two evaluations running, so an
// alarm present in just one does not trip.
bool CtubeApp::NextContactState(size_t contact, bool tripped)
{
    constexpr u8 defaultReopenDelay = 5;

    const ContactSettings& settings = config_.contacts[contact];
    ContactState& state = data_.contacts[contact];
    const bool bySetPoint = settings.options.has(ContactOption::VolumeSetPoint);

    if (!tripped) {
        // The exchange clears the flag, so a set point that was reached trips once.
        // EvaluateContactTrip must stand before the test of `condition`, which it updates.
        const bool trips = bySetPoint ? std::exchange(state.setPointReached, 0) == 1
                                      : EvaluateContactTrip(contact) && state.condition != 0;
        if (trips)
            state.reopenCounter = 0;
        return trips;
    }
    // Without AutoReopen the contact stays tripped until a command closes it.
    if (!settings.options.has(ContactOption::AutoReopen))
        return true;
    if (!bySetPoint && !(EvaluateContactTrip(contact) && state.condition == 0))
        return true;
    // With a delay of 5, the first five counted passes keep the contact tripped and the sixth
    // closes it.
    return ++state.reopenCounter <= (settings.reopenDelay ? settings.reopenDelay : defaultReopenDelay);
}

/// True when the condition is the same as at the last evaluation.
bool CtubeApp::EvaluateContactTrip(size_t contact)
{
    const ContactSettings& settings = config_.contacts[contact];
    Flags<ContactOption> present{};
    for (const auto& [alarm, trip] : tripOfAlarm)
        present.set(trip, data_.alarms.has(alarm));
    present.set(ContactOption::TripOnRemote, isNullRegAddr(settings.remoteInput)
                                                 ? data_.alarms.has(TubeAlarm::RemoteSense)
                                                 : remoteInputs_[contact] != 0);

    ContactState& state = data_.contacts[contact];
    // The mask keeps only the trips that this contact asks for. Options such as Inverted drop out,
    // since they are never set in `present`.
    state.condition = static_cast<u16>((present & settings.options).word);
    return std::exchange(state.previousCondition, state.condition) == state.condition;
}

void CtubeApp::AccumulateSetPointVolume(size_t contact)
{
    // This is 1 / (3600 * 1000): a rate of 36,000 per hour adds 0.01 thousand for one second.
    constexpr double thousandsOfSecondPerHourlyRate = 2.77778e-7;
    AccumulatePulseOutput(contact, thousandsOfSecondPerHourlyRate);
}

void CtubeApp::AccumulatePulseOutput(size_t contact, double scale)
{
    const ContactSettings& settings = config_.contacts[contact];
    ContactState& state = data_.contacts[contact];
    if (!settings.options.has(ContactOption::VolumeSetPoint)) {
        state.volume = 0;
        state.setPointReached = 0;
        return;
    }
    // A rate that is not finite counts as zero, because it would otherwise spoil the sum for good.
    state.volume += finiteOrZero(static_cast<float>(data_.flow.rate * scale));
    if (state.volume >= settings.volumeSetPoint) {
        // The excess is carried on: with a set point of 10, a volume of 10.4 leaves 0.4 towards
        // the next trip.
        state.volume -= settings.volumeSetPoint;
        state.setPointReached = 1;
    }
}

void CtubeApp::DriveContacts()
{
    for (size_t k = 0; k < contactCount; ++k) {
        AppLock lock(*this);
        // Copied under the lock, because the registers are accessed without it and the settings
        // may change meanwhile.
        const ContactSettings settings = config_.contacts[k];
        const u8 output = data_.contacts[k].output;
        if (isNullRegAddr(settings.output) && isNullRegAddr(settings.remoteInput))
            continue;

        u8 remote;
        {
            AppUnlock unlock(*this);
            if (!isNullRegAddr(settings.output))
                writeRegU8(settings.output, output);
            remote = regU8(settings.remoteInput);
        }
        // The lock is held again here, since `unlock` ended with its block.
        remoteInputs_[k] = remote;
    }
}

} // namespace qd
