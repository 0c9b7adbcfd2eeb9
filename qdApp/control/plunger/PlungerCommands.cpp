/*
 * Turns buttons, remote registers, mode changes and resets into valve requests and state changes.
 * In Automatic a button or remote command also moves the cycle, through EnterArriving or
 * EnterClosing; in other modes it just raises the valve request. ResetRemotely and a change from
 * Off to Automatic go through ResetAfterFailure, which runs ResetController unless a shutdown is
 * in force.
 */
#include "control/plunger/PlungerApp.h"

#include <utility>

namespace qd {

using namespace plunger;

namespace {

/// A wired button follows its input. Without one, its register is a request like any other.
bool isPressed(u8& button, RegAddr input)
{
    // Clearing the register as it is read makes one write count as one command.
    return isNullRegAddr(input) ? std::exchange(button, 0) : button;
}

} // namespace

/// The button and the remote command move the cycle along with the valve; the manual request moves only the valve.
void CplungerApp::ObeyOpenCommands()
{
    const auto open = [this](EventCode event, bool movesCycle) {
        PushEvent(event);
        openRequest_ = 1;
        if (movesCycle)
            EnterArriving();
    };
    const bool automatic = option_.mode == Mode::Automatic;
    if (isPressed(option_.openButton, wiring_.openButton))
        open(EventCode::LocalOpen, automatic);
    if (std::exchange(option_.openRemotely, 0))
        open(EventCode::RemoteOpen, automatic);
    if (std::exchange(option_.openManually, 0))
        open(EventCode::RemoteOpen, false);
}

void CplungerApp::ObeyCloseCommands()
{
    // No request is needed when the cycle moves, because RunClosing raises it in its first second.
    // EnterArriving leaves the main valve alone, so opening sets the request in both cases.
    const auto close = [this](EventCode event, bool movesCycle) {
        PushEvent(event);
        if (movesCycle)
            EnterClosing();
        else
            closeRequest_ = 1;
    };
    const bool automatic = option_.mode == Mode::Automatic;
    if (isPressed(option_.closeButton, wiring_.closeButton))
        close(EventCode::LocalClose, automatic);
    if (std::exchange(option_.closeRemotely, 0))
        close(EventCode::RemoteClose, automatic);
    if (std::exchange(option_.closeManually, 0))
        close(EventCode::RemoteClose, false);
}

void CplungerApp::SetMode(Mode mode)
{
    constexpr EventCode events[] = {EventCode::ModeOff, EventCode::ModeManual, EventCode::ModeAutomatic};
    // An unnamed mode has no entry in the table and would index past its end.
    if (mode <= Mode::Automatic)
        PushEvent(events[static_cast<u8>(mode)]);
    if (std::exchange(option_.mode, mode) == Mode::Off && mode == Mode::Automatic)
        ResetAfterFailure();
}

void CplungerApp::ResetCounters()
{
    count_.endStreaks();
    count_.normal = count_.fast = count_.slow = count_.tooFast = count_.missed = 0;
    value_.travelMiles = 0;
    // RunAfterFlow compares this count with `maintenanceCycles`, so clearing it also starts the
    // maintenance interval again.
    statistics_.cycles = 0;
    statistics_.countersResetAt = time_.now;
    KeepCounts();
}

void CplungerApp::ResetRemotely()
{
    PushEvent(EventCode::RemoteReset);
    ResetAfterFailure();
}

void CplungerApp::ResetAfterFailure()
{
    // A shutdown outlasts a reset, though ResetRemotely has by then logged its event.
    if (IsShutDown())
        return;
    count_.endStreaks();
    ResetController();
}

void CplungerApp::ResetController()
{
    const bool hadFailed = option_.state == State::Failed;
    count_.missed = count_.firstRuns = 0;
    if (option_.startup == Startup::AfterFlow) {
        RecordOpen(Reason::Reset);
        if (option_.blowOpen)
            option_.blowCloseRequest = 1;
        restart(time_.flow);
        // RunAfterFlow asks for the main valve in its first second if it is not open yet.
        EnterAfterFlow();
    } else if (option_.startup == Startup::PreviousState && option_.previousState != State::Failed) {
        // Goes back to the state and valve positions from before the failure. The positions are
        // cleared further down, once they have been used.
        option_.state = option_.previousState;
        (option_.mainWasOpen ? openRequest_ : closeRequest_) = 1;
        (option_.blowWasOpen ? option_.blowOpenRequest : option_.blowCloseRequest) = 1;
    } else {
        CloseWell(Reason::Reset);
        option_.recovering = 0;
    }
    if (hadFailed)
        option_.mainWasOpen = option_.blowWasOpen = 0;

    // A controller that was off has not followed the accumulator, so the volume starts again from the next reading.
    StartRunVolume();
    runVolumeIsStale_ = true;
    option_.failReason = FailReason::None;
    // While this is set RunFailed does nothing, so a new failure would go without its event and
    // its close requests.
    failureEntered_ = false;
    statistics_.controllerResetAt = time_.now;
    SendModuleCommand(ValveCommand::ReleaseControl);
}

} // namespace qd
