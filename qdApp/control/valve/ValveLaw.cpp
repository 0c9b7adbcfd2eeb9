/*
 * Turns the latched command and the sampled values into one drive of the valve per pass.
 * ControlStep picks the controlled quantity, whose error ControlProportionally scales to a drive;
 * ApplyLimits then cuts, replaces or reverses it according to the pressure override and the DP
 * limits. Manual commands go straight to Drive. Drive ends either in a motor pulse or in a new
 * analog position, and leaves the result in state_ and config_ for the loop to carry out.
 */
#include "control/valve/ValveLaw.h"

#include "qdCommon/Numbers.h"

#include <algorithm>
#include <cmath>

namespace qd {
namespace {

constexpr s16 fullTravel = 10000;

/// Nothing for limits without a span, and never more than a full stroke.
u16 proportionalDrive(const ValveLoop& loop, float distance)
{
    const float span = loop.highLimit - loop.lowLimit;
    // With limits of 20 and 120, a gain of 4000 and a distance of 25, the drive is 25 / 100 * 4000
    // = 1000.
    return span == 0 ? 0 : truncateTo<u16>(distance / span * loop.gain);
}

/// The drive that belongs to the distance between a value and one of its limits.
u16 driveToLimit(const ValveLoop& loop, float value, float limit)
{
    const float distance = std::abs(value - limit);
    // Inside the dead band the result is 0, which ApplyLimits takes as no room left towards that
    // limit.
    return distance < loop.deadBand ? 0 : proportionalDrive(loop, distance);
}

} // namespace

// Solves the Weymouth formula for the upstream pressure. Pressures must be absolute, because they
// are squared. For 1 inch, 5280 feet, 2613 scf per day and 4 psia the load is 3, and the result is
// the root of 9 + 16, 5 psia. A diameter of 0 gives 0, which callers take as no result.
double weymouthUpstreamPsia(double downstreamPsia, double scfPerDay, double diameterInches, double lengthFeet)
{
    constexpr double feetPerMile = 5280;
    const double capacity = 871.0 * std::pow(diameterInches, 2.6667);
    if (capacity == 0)
        return 0;
    const double load = scfPerDay / capacity;
    return std::sqrt(load * load * lengthFeet / feetPerMile + downstreamPsia * downstreamPsia);
}

ValveCommand ValveLaw::command() const
{
    Flags<ValveMode> code = state_.mode & ValveMode::Command;
    // In an automatic mode this bit is a modifier, not part of the command code; left in, it would
    // keep the code from matching in ControlStep.
    if (isAutomatic())
        code.clear(ValveMode::ShutinOverride);
    return static_cast<ValveCommand>(code.word);
}

std::optional<float> ValveLaw::overridePressure() const
{
    // The unary plus yields a plain float, since a reference cannot bind to a member of a packed
    // struct.
    if (state_.mode.has(ValveMode::Upstream))
        return +state_.staticPressure;
    return config_.measuresLinePressure() ? std::optional(+state_.linePressure) : std::nullopt;
}

void ValveLaw::ControlStep()
{
    using enum ValveCommand;
    // ApplyLimits relies on this: an Alm3 left from an earlier pass would look like an override at
    // work and stop all control.
    state_.status.clear(ValveStatus::Conditions);
    config_.ShutinLeft = 0;
    const float dpError = state_.differentialPressure - config_.dp.setpoint;
    switch (command()) {
    case ControlDp: return ControlProportionally(config_.dp, dpError, dpError >= 0 ? Way::Close : Way::Open);
    case ControlFlowRate: return ControlFlow(config_.flow.setpoint);
    case ControlSp: return ControlStaticPressure();
    case ControlNominations: return ControlNomination(Driving::Yes);
    case StepOpen: return ManualStep(Way::Open, config_.StepTime);
    case StepClose: return ManualStep(Way::Close, config_.StepTime);
    case RampOpen: return ManualStep(Way::Open, fullStroke);
    case RampClose: return ManualStep(Way::Close, fullStroke);
    default:
        if (command() >= ControlDp)
            ManualStep(std::nullopt, 0);
    }
}

// Carries out a command once, without regard to the DP limits or the pressure override. Clearing
// the command in state_ keeps the next pass from repeating it. Without a way it just ends the
// command.
void ValveLaw::ManualStep(std::optional<Way> way, u16 length)
{
    state_.driveLength = state_.commandedDrive = length;
    if (way)
        Drive(*way, length);
    state_.mode.clear(ValveMode::Command);
    state_.status.clear(ValveStatus::ModeBits);
}

void ValveLaw::ControlFlow(float setpoint)
{
    const float error = state_.flowRateValue - setpoint;
    ControlProportionally(config_.flow, error, error >= 0 ? Way::Close : Way::Open);
}

// Closing a valve raises the pressure before it and lowers the pressure behind it.
void ValveLaw::ControlStaticPressure()
{
    // Adding the difference gives the pressure on the other side of the valve, so a static 480
    // with a difference of 40 and a setpoint of 500 is an error of 20.
    const float error = state_.staticPressure + config_.pressureDifference - config_.sp.setpoint;
    const bool closingLowersIt = state_.mode.has(ValveMode::Upstream) && !state_.mode.has(ValveMode::ReverseSp);
    // An error of 20 closes the valve if closing lowers the pressure and opens it if not; a
    // negative error does the opposite.
    ControlProportionally(config_.sp, error, (error >= 0) == closingLowersIt ? Way::Close : Way::Open);
}

void ValveLaw::ControlProportionally(const ValveLoop& loop, float error, Way way)
{
    // An error inside the dead band asks for no drive, yet the limits are still checked and may
    // move the valve.
    ApplyLimits(std::abs(error) > loop.deadBand ? proportionalDrive(loop, std::abs(error)) : 0, way);
    state_.status.clear(ValveStatus::Spare);
}

void ValveLaw::ApplySpOverride(u16 drive, Way way)
{
    const auto pressure = overridePressure();
    const float limit = config_.SPOverrideLimit;
    if (!pressure || !(config_.mode.has(ValveMode::SPOverrideLow) ? *pressure < limit : *pressure > limit))
        return;
    // Also tells ApplyLimits that the override has decided this pass, so that the DP limits do not
    // drive the valve again.
    state_.status.set(ValveStatus::Alm3);
    if (state_.fullyClosed && state_.mode.has(ValveMode::ShutinOverride)) {
        state_.status.set({ValveStatus::Fail, ValveStatus::ShutIn});
        return DriveClose(fullStroke);
    }
    // The controller's own drive counts only if it closes too: 300 against 500 to the limit gives
    // 500.
    DriveClose(std::max<u16>(driveToLimit(config_.sp, *pressure, limit), way == Way::Close ? drive : 0));
}

void ValveLaw::ApplyLimits(u16 drive, Way way)
{
    const bool overrideIsOn = state_.mode.has(ValveMode::SPOverride);
    if (overrideIsOn)
        ApplySpOverride(drive, way);
    if (state_.status.has(ValveStatus::Alm3))
        return;

    const ValveStatus highDp = overrideIsOn ? ValveStatus::Alm4 : ValveStatus::Alm3;
    const ValveStatus lowDp = ValveStatus::Alm4;
    const float dp = state_.differentialPressure;
    const u16 toHighLimit = driveToLimit(config_.dp, dp, config_.dp.highLimit);
    const u16 toLowLimit = driveToLimit(config_.dp, dp, config_.dp.lowLimit);
    const bool hasLowLimit = config_.dp.lowLimit != 0;
    const bool opening = way == Way::Open;

    if (dp > config_.dp.highLimit) {
        state_.status.set(highDp);
        DriveClose(std::max<u16>(toHighLimit, opening ? 0 : drive));
    } else if (dp < config_.dp.lowLimit && state_.fullyOpen) {
        state_.status.set(lowDp);
        HoldOpenOnLowDp();
    } else if (dp < config_.dp.lowLimit && hasLowLimit) {
        state_.status.set(lowDp);
        if (opening)
            state_.lowDpMinutes = 0;
        DriveOpen(state_.fullyClosed ? config_.StepTime : std::max<u16>(toLowLimit, opening ? drive : 0));
    } else if (opening && state_.fullyClosed) {
        DriveOpen(config_.StepTime);
    } else {
        // Within the limits: no further than to the one that lies ahead.
        const u16 room = opening ? toHighLimit : hasLowLimit ? toLowLimit : fullStroke;
        // The alarm means that the limit cut the drive: of a wanted 800 with room for 300, only
        // 300 is given.
        if (drive > room)
            state_.status.set(opening ? highDp : lowDp);
        Drive(way, std::min(drive, room));
    }
}

// The well gives too little even through the open valve. If that lasts, it is shut in to build up pressure.
void ValveLaw::HoldOpenOnLowDp()
{
    state_.driveLength = state_.commandedDrive = 0;
    if (!state_.mode.has(ValveMode::ShutinOverride))
        return;
    if (state_.shutinMark != state_.sampledAt.minute) {
        state_.shutinMark = state_.sampledAt.minute;
        ++state_.lowDpMinutes;
    }
    // The time must be exceeded: with a DPLowTime of 5 the valve shuts at the sixth counted
    // minute.
    if (state_.lowDpMinutes <= config_.DPLowTime)
        return;
    state_.status.set({ValveStatus::Fail, ValveStatus::ShutIn});
    state_.lowDpMinutes = 0;
    config_.ShutinLeft = config_.DPShutinPeriod;
    // ShutinHasRunOut will compare the mark with the hour; a minute left here could count as an
    // hour gone at once.
    if (state_.mode.has(ValveMode::ShutinInHours))
        state_.shutinMark = state_.sampledAt.hour;
    DriveClose(fullStroke);
}

void ValveLaw::Drive(Way way, u16 length)
{
    state_.driveLength = state_.commandedDrive = length;
    // A reverse valve opens by lowering, so the direction of the output is swapped here once for
    // both kinds of drive.
    const bool raising = (way == Way::Open) != config_.isReverse();
    if (length != 0)
        config_.isAnalog() ? DrivePositioner(way, raising) : DriveMotor(raising);
    if (config_.driveMarker == 0)
        config_.driveMarker = config_.driveCountBase + 1;
    config_.clearedByDrive = 0;
}

void ValveLaw::DriveMotor(bool raising)
{
    constexpr u16 shortestPulse = 80;
    // A valve already at the end switch of this direction gets no pulse.
    state_.driveIssued = !(raising ? switches_.open : switches_.closed);
    if (!state_.driveIssued)
        return;
    if (state_.driveLength < shortestPulse)
        state_.driveLength = state_.commandedDrive = shortestPulse;
    state_.droveLower = !raising;
}

void ValveLaw::DrivePositioner(Way way, bool raising)
{
    const int travel = state_.driveLength;
    // Computed as int, so that a long drive cannot overflow the s16 position before the clamp:
    // 9500 raised by 1000 ends at 10000.
    const int position = std::clamp<int>(config_.AnalogValveIntegrator + (raising ? travel : -travel), 0, fullTravel);
    const bool atEnd = position == (raising ? fullTravel : 0);
    config_.AnalogValveIntegrator = static_cast<s16>(position);
    config_.positionPercent = static_cast<float>(position) / 100;
    if (way == Way::Open) {
        state_.fullyClosed = false;
        state_.fullyOpen |= atEnd;
    } else {
        state_.fullyOpen = false;
        state_.fullyClosed |= atEnd;
    }
    if (atEnd)
        state_.commandedDrive = 0;
    // The travel is now contained in the position, so the length no longer carries it; it had to
    // be read before this.
    state_.driveLength = 1;
    state_.driveIssued = true;
    state_.droveLower = way == Way::Close;
}

} // namespace qd
