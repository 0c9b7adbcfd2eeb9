/*
 * Builds the table through which the controller's switches and statuses are read and written as
 * one-byte registers. Most rows tie a register number and a name to a member of the option group,
 * and some add a check before the write or an action after it, taken from the small functions
 * ahead of the table. Writes land in the same members that AcquireInputs works on, so a status
 * that is derived there soon replaces what was written. Commands have no member behind them and
 * act at the moment of writing.
 */
#include "control/plunger/PlungerApp.h"
#include "control/plunger/PlungerRegisters.h"
#include "framework/RegisterTable.h"
#include "framework/Registers.h"
#include "framework/Services.h"

namespace qd {

using namespace plunger;

namespace {

using App = CplungerApp;

/// Reads as 0, and runs when anything else is written. Its event goes from 0 to what was written.
RegisterRow command(u32 index, std::string name, std::function<void(App&)> action)
{
    // No member of the option group stands behind the row, so both directions are spelled out: a
    // read stores one zero byte, and a write calls the action and keeps nothing. Resetting the
    // counters, resetting the controller, rewiring and loading the defaults are run this way.
    return reg(index, std::move(name))
        .readsBytes([](App&, Bytes to) { return store(to, u8{0}); })
        .writes([action](App& app, u8 value) {
            // Since the row reads as 0, a host that writes back a block just as it read it sets
            // off no command.
            if (value != 0)
                action(app);
        });
}

} // namespace

// NOLINTNEXTLINE(readability-function-size): a table of rows, one a register or field, read as a table
RegisterArray CplungerApp::OptionArray()
{
    // Refuses a write of any value, 0 too, while the controller is shut down. It guards the open
    // and close buttons, their remote twins and the blow valve's two requests. AcquireInputs makes
    // the same check before it reads wired buttons, so a register and a wired button follow one
    // rule.
    const auto unlessShutDown = [](App& app, u8) { return !app.IsShutDown(); };
    // Judges a fail reason against the one still in place. None is taken at all times, another
    // reason only when it differs from the present one. Writing the same failure twice therefore
    // enters the failed state once, while a different reason during a failure goes through.
    const auto isNews = [](App& app, FailReason reason) {
        return reason == FailReason::None || reason != app.option_.failReason;
    };
    // Works on the stored reason, so it has to follow the write, and the row runs it before the
    // change is logged. Writing None is accepted but enters nothing; this function has no part in
    // leaving the failed state.
    const auto fail = [](App& app) {
        if (app.option_.failReason != FailReason::None)
            app.EnterFailed();
    };
    // The allocations come last because LoadDefaults has just set the log sizes, to 30 cycles and
    // 100 events. The loading writes the members directly and not through the rows below, so what
    // hangs on a row doesn't run: the mode becomes Off without SetMode, and the tubing figures are
    // renewed only because LoadDefaults calls ApplyTubingSize itself. The flow source isn't among
    // the defaults and stays.
    const auto loadDefaults = [](App& app) {
        app.LoadDefaults();
        app.AllocCycleLog();
        app.AllocEventLog();
    };
    // Naming a source wires it up anew, even the same one, and is logged as a change from none.
    const auto forgetSource = [](App& app, u8 slot) {
        // Has to run before the new slot is stored. A slot of 0 leaves the old source in place
        // until then, so that taking the source away is logged as a change from the real slot.
        if (slot != 0)
            app.option_.flowSource = 0;
        // The slot goes on as it was written; the adjusting step serves only for its effect on the
        // old value.
        return slot;
    };
    // Last in the row's chain: the slot is adjusted and stored, FillSourceInputs rewires the
    // inputs, the change is logged, and then this runs. A slot that holds no measurement app
    // changes no wires, as FillSourceInputs returns early, but the refresh is still asked for if
    // the slot isn't 0.
    const auto refreshLayout = [](App& app) {
        // Slot 0 stands for no source here, so clearing the source asks for no refresh.
        if (app.option_.flowSource == 0)
            return;
        // The lock is let go only for the request and comes back when the scope ends. The source
        // is checked before that, as the app's members may change while it is unlocked.
        const AppUnlock unlock(app);
        requestWebXmlRefresh();
    };
    // Takes the place of a plain store, since the written value has two meanings. Anything but 0
    // becomes the status: writing 3 makes it 3. A 0 is a request and isn't stored: it takes down a
    // scheduled hold that stands at 1 and leaves the last status readable. With no such hold a 0
    // has no effect.
    const auto setShutdownStatus = [](App& app, u8 status) {
        if (status != 0)
            app.option_.shutdownStatus = status;
        else if (app.option_.scheduleHolds == 1)
            app.option_.scheduleHolds = 0;
    };

    // A row names its member by pointers chained from here, so option[&Switches::mode] is the mode
    // in this app's option group. The array is one of bytes, so a member given to a row has to be
    // one byte wide. Registers are addressed by app, array and index, so a row's number can't be
    // changed without breaking whatever points at it; members such as spare123 hold a number that
    // has no use of its own.
    const auto option = place(&App::option_);
    // Together with the next pointer this reaches into a trigger, a pair of switch and side:
    // register 52 turns the casing's opening condition on and register 53 chooses its side. Plain
    // conditions such as openOnTubeLine have a switch alone and take one register. The two close
    // inputs go a level deeper, by an index of 0 or 1 and then a member of CloseInput, with a
    // third register for the tripped status.
    constexpr auto on = &Trigger::on;
    // Some members in the table don't keep what is written. Unless the mode is Off, AcquireInputs
    // takes the flow units from the source app, puts the load ratio options back to 0 in a packer
    // well, turns a casing window of 0 into 5 and lets a valve app, if used, set the meter's
    // position. A single hold written as a number of cycles reads back as FixedTime. The in-use
    // flags and the calibration hold are renewed even with the mode Off. Writing a tubing size of
    // 1 to 3 overwrites the pipe figures at once, while 0 leaves them.
    constexpr auto side = &Trigger::side;
    // clang-format off
    return SettingsArray(1, "Options and statuses", RegTypeUCHAR, {
        reg(0, "Plunger Option ", option[&Switches::mode]).described().writes(&App::SetMode),
        reg(1, "Plunger Option Tune Setpoints", option[&Switches::tunesLimits]).described(),
        reg(2, "Plunger Option Cycle Start", option[&Switches::cycleStart]).described(),
        reg(3, "Plunger Safety Reset Action", option[&Switches::safetyResetAction]).described(),
        reg(PlungerRegister::detectionType.index, "Plunger Option Detection Type", option[&Switches::detection]).described(),
        reg(5, "Plunger Tube Units", option[&Switches::flowUnits]).described(),
        reg(6, "Plunger Option Packer Well", option[&Switches::packerWell]).described(),
        command(7, "Plunger Reset Counters", &App::ResetCounters).described(),
        command(PlungerRegister::resetController.index, "Plunger Reset Controller", &App::ResetRemotely).described(),
        command(9, "Wire up the valve control app and the flow source", &App::AssignModuleRegisters),
        command(10, "Load the defaults", loadDefaults),
        reg(11, "Plunger Status Calibration Hold", option[&Switches::inputHeld]).described(),
        reg(12, "Plunger Status Arrived", option[&Switches::arrived]).described(),
        reg(13, "Plunger Status Close Recovery", option[&Switches::recovering]).described(),
        reg(14, "Plunger Status Day End", option[&Switches::dayEnded]).described(),
        reg(PlungerRegister::failReason.index, "Plunger Fail Reason", option[&Switches::failReason]).described().accepts(isNews).thenBeforeLog(fail),
        reg(16, "Plunger Hold Reason", option[&Switches::holdReason]).described(),
        reg(PlungerRegister::openReason.index, "Plunger Open Reason", option[&Switches::openReason]).described(),
        reg(PlungerRegister::state.index, "Plunger State Status", option[&Switches::state]).described(),
        reg(19, "Plunger State Prev", option[&Switches::previousState]).described(),
        reg(20, "Plunger State Startup", option[&Switches::startup]).described(),
        reg(21, "Plunger Status Cycle", option[&Switches::cycleStatus]).described(),
        reg(PlungerRegister::arrivalStatus.index, "Plunger Status", option[&Switches::arrivalStatus]).described(),
        reg(23, "Plunger Valve Position", option[&Switches::meterSeesLine]).described(),
        reg(24, "Plunger Valve Control Module Option", option[&Switches::usesValveApp]).described(),
        reg(PlungerRegister::mainValveOpen.index, "Plunger Main Valve Status", option[&Switches::mainOpen]).described(),
        reg(26, "Plunger Main Valve State Prev", option[&Switches::mainWasOpen]).described(),
        reg(27, "Plunger Main Valve Type", option[&Switches::mainType]).described(),
        reg(28, "Plunger Main Valve Fail Pos", option[&Switches::mainFailPosition]).described(),
        reg(29, "Plunger Main Open Out", option[&Switches::mainOpenOutput]).described(),
        reg(30, "Plunger Main Open Manual", option[&Switches::openManually]).described(),
        reg(31, "Plunger Main Open Now", option[&Switches::openButton]).described().accepts(unlessShutDown),
        reg(32, "Plunger Main Close Out", option[&Switches::mainCloseOutput]).described(),
        reg(33, "Plunger Main Close Manual", option[&Switches::closeManually]).described(),
        reg(34, "Plunger Main Close Now", option[&Switches::closeButton]).described().accepts(unlessShutDown),
        reg(35, "Plunger Blow Valve State", option[&Switches::blowOpen]).described(),
        reg(36, "Plunger Blow Valve State Prev", option[&Switches::blowWasOpen]).described(),
        reg(37, "Plunger Blow Valve Type", option[&Switches::blowType]).described(),
        reg(38, "Plunger Blow Valve Fail Pos", option[&Switches::blowFailPosition]).described(),
        reg(39, "Plunger Blow Valve Close Manual", option[&Switches::blowCloseRequest]).described().accepts(unlessShutDown),
        reg(40, "Plunger Blow Valve Close Out", option[&Switches::blowCloseOutput]).described(),
        reg(41, "Plunger Blow Valve Open Manual", option[&Switches::blowOpenRequest]).described().accepts(unlessShutDown),
        reg(42, "Plunger Blow Valve Open Out", option[&Switches::blowOpenOutput]).described(),
        reg(43, "Plunger Capture State", option[&Switches::catcherReleased]).described(),
        reg(44, "Plunger Capture Valve Type", option[&Switches::catcherType]).described(),
        reg(45, "Plunger Capture Open Manual", option[&Switches::releaseRequest]).described(),
        reg(46, "Plunger Capture Open Out", option[&Switches::releaseOutput]).described(),
        reg(47, "Plunger Capture Close Manual", option[&Switches::catchRequest]).described(),
        reg(48, "Plunger Capture Close Out", option[&Switches::catchOutput]).described(),
        reg(49, "Plunger Verify Option", option[&Switches::verifiesClosing]).described(),
        reg(50, "Plunger Verify Status", option[&Switches::flowsWhenClosed]).described(),
        reg(51, "Plunger Open Timer Option", option[&Switches::openOnTimer]).described(),
        reg(52, "Plunger Open Case Option", option[&Switches::openOnCasing][on]).described(),
        reg(53, "Plunger Open Case Action", option[&Switches::openOnCasing][side]).described(),
        reg(54, "Plunger Open Tube Option", option[&Switches::openOnTubing][on]).described(),
        reg(55, "Plunger Open Tube Action", option[&Switches::openOnTubing][side]).described(),
        reg(56, "Plunger Open SP Option", option[&Switches::openOnStatic][on]).described(),
        reg(57, "Plunger Open SP Action", option[&Switches::openOnStatic][side]).described(),
        reg(58, "Plunger Open Open1 Option", option[&Switches::openOnInput1][on]).described(),
        reg(59, "Plunger Open Open1 Action", option[&Switches::openOnInput1][side]).described(),
        reg(60, "Plunger Open Open2 Option", option[&Switches::openOnInput2][on]).described(),
        reg(61, "Plunger Open Open2 Action", option[&Switches::openOnInput2][side]).described(),
        reg(62, "Plunger Open Tube Line Option", option[&Switches::openOnTubeLine]).described(),
        reg(63, "Plunger Open Case Line Option", option[&Switches::openOnCaseLine]).described(),
        reg(64, "Plunger Open Case Tube Option", option[&Switches::openOnCaseTube][on]).described(),
        reg(65, "Plunger Open Case Tube Action", option[&Switches::openOnCaseTube][side]).described(),
        reg(66, "Plunger Open Case Tube And Tube Line Option", option[&Switches::openOnCaseTubeAndTubeLine]).described(),
        reg(67, "Plunger Open Case Line And Tube Line Option", option[&Switches::openOnCaseLineAndTubeLine]).described(),
        reg(68, "Plunger Open Load Ratio Option", option[&Switches::openOnLoadRatio]).described(),
        reg(69, "Plunger Hold Ext Option", option[&Switches::holdOnExternal]).described(),
        reg(70, "Plunger Hold Ext Status", option[&Switches::externalInput]).described(),
        reg(71, "Plunger Hold Ext Action", option[&Switches::externalHoldLevel]).described(),
        reg(72, "Plunger Hold Timer Option", option[&Switches::holdForDrop]).described(),
        reg(73, "Plunger Hold Pressure Option", option[&Switches::holdOnPressure][on]).described(),
        reg(74, "Plunger Hold Pressure Action", option[&Switches::holdOnPressure][side]).described(),
        reg(75, "Plunger Hold Catch Option", option[&Switches::holdCaught]).described(),
        reg(76, "Plunger Hold High Line Option", option[&Switches::closeOnHighLine]).described(),
        reg(77, "Plunger Hold High Line Status", option[&Switches::highLineTripped]).described(),
        reg(78, "Plunger Hold High Line Action", option[&Switches::openAfterHighLine]).described(),
        reg(79, "Plunger Hold Sched Open", option[&Switches::holdBySchedule]).described(),
        reg(PlungerRegister::scheduledHold.index, "Plunger Hold Sched Status", option[&Switches::scheduleHolds]).described(),
        reg(81, "Plunger Hold Once Option", option[&Switches::holdOnce]).described(),
        reg(82, "Plunger Hold Once Action", option[&Switches::openAfterHoldOnce]).described(),
        reg(83, "Plunger Hold Total Option", option[&Switches::totalCycle]).described(),
        reg(84, "Plunger Close Flow Timer Option", option[&Switches::closeOnFlowTimer]).described(),
        reg(85, "Plunger Close Afterflow Timer Option", option[&Switches::closeOnAfterFlowTimer]).described(),
        reg(86, "Plunger Close Case Option", option[&Switches::closeOnCasing]).described(),
        reg(87, "Plunger Close Tube Option", option[&Switches::closeOnTubing][on]).described(),
        reg(88, "Plunger Close Tube Action", option[&Switches::closeOnTubing][side]).described(),
        reg(89, "Plunger Close SP Option", option[&Switches::closeOnStatic][on]).described(),
        reg(90, "Plunger Close SP Action", option[&Switches::closeOnStatic][side]).described(),
        reg(91, "Plunger Close DP Option", option[&Switches::closeOnDp]).described(),
        reg(92, "Plunger Close Turner Option", option[&Switches::closeOnTurner]).described(),
        reg(PlungerRegister::turnerPressure.index, "Plunger Close Turner Mode", option[&Switches::turnerPressure]).described(),
        reg(94, "Plunger Close Turner Eval Status", option[&Switches::turnerEvaluating]).described(),
        reg(95, "Plunger Close FR Option", option[&Switches::closeOnFlowRate]).described(),
        reg(96, "Plunger Close Tube Line Option", option[&Switches::closeOnTubeLine]).described(),
        reg(97, "Plunger Close CT Option", option[&Switches::closeOnCaseTube]).described(),
        reg(98, "Plunger Close Lr Option", option[&Switches::closeOnLoadRatio]).described(),
        reg(99, "Plunger Close Close1 Option", option[&Switches::closeInput][0][&CloseInput::on]).described(),
        reg(100, "Plunger Close Close1 Action", option[&Switches::closeInput][0][&CloseInput::side]).described(),
        reg(101, "Plunger Close Close1 Status", option[&Switches::closeInput][0][&CloseInput::tripped]).described(),
        reg(102, "Plunger Close Close2 Option", option[&Switches::closeInput][1][&CloseInput::on]).described(),
        reg(103, "Plunger Close Close2 Action", option[&Switches::closeInput][1][&CloseInput::side]).described(),
        reg(104, "Plunger Close Close2 Status", option[&Switches::closeInput][1][&CloseInput::tripped]).described(),
        reg(105, "Plunger Close Recovery Option", option[&Switches::recovery]).described(),
        reg(106, "Plunger Swab Option", option[&Switches::swabAfterFlow]).described(),
        reg(107, "Plunger Swab Cmd", option[&Switches::swabNow]).described(),
        reg(108, "Plunger Blow Valve Arrival Option", option[&Switches::blowOnMissed]).described(),
        reg(109, "Plunger Blow Valve Cushion Option", option[&Switches::blowCushion]).described(),
        reg(110, "Plunger Blow Valve Case Option", option[&Switches::blowOnCasing]).described(),
        reg(111, "Plunger Blow Valve DP Option", option[&Switches::blowOnDp]).described(),
        reg(112, "Plunger Blow Valve FR Option", option[&Switches::blowOnFlowRate]).described(),
        reg(113, "Plunger Blow Valve Assist Option", option[&Switches::blowOnTime]).described(),
        reg(114, "Plunger Blow Valve Curtail Option", option[&Switches::curtailsBlow]).described(),
        reg(115, "Plunger Blow Valve Curtail Start Hour", option[&Switches::curtailStartHour]).unit("h").described(),
        reg(116, "Plunger Blow Valve Curtail End Hour", option[&Switches::curtailEndHour]).unit("h").described(),
        reg(117, "Plunger Blow Valve Curtail Status", option[&Switches::curtailed]).described(),
        reg(118, "Plunger Hold Tod Option", option[&Switches::holdOnTimeOfDay]).described(),
        reg(119, "Held for the time of day", option[&Switches::timeOfDayHolds]),
        reg(120, "Plunger Close1 Hold", option[&Switches::closeInputHold][0]).described(),
        reg(121, "Plunger Close2 Hold", option[&Switches::closeInputHold][1]).described(),
        reg(122, "Blow valve in use", option[&Switches::blowInUse]),
        reg(123, "Spare", option[&Switches::spare123]),
        reg(124, "Plunger Foss and Gaul Option", option[&Switches::openOnFossGaul]).described(),
        reg(125, "Close recovery in use", option[&Switches::recoveryInUse]),
        reg(126, "Total cycle in use", option[&Switches::totalCycleInUse]),
        reg(127, "Hold once in use", option[&Switches::holdOnceInUse]),
        reg(128, "Plunger Casing Rise Average Size", option[&Switches::casingWindow]).unit("s").described(),
        reg(129, "Plunger Casing Rise Enable", option[&Switches::closeOnCasingRise]).described(),
        reg(130, "Plunger Casing Slope Enable", option[&Switches::closeOnCasingSlope]).described(),
        reg(131, "Plunger Close1 Open Action", option[&Switches::closeInputOpenSide][0]).described(),
        reg(132, "Plunger Close2 Open Action", option[&Switches::closeInputOpenSide][1]).described(),
        reg(PlungerRegister::tubeApp.index, "Plunger Tube Application Number", option[&Switches::flowSource]).described()
            .adjusts(forgetSource).thenBeforeLog(&App::FillSourceInputs).then(refreshLayout),
        reg(PlungerRegister::shutdownStatus.index, "Shutdown status: write 0 to end a scheduled hold", option[&Switches::shutdownStatus]).writes(setShutdownStatus),
        reg(135, "Shut down (fail reason 2 or more)", option[&Switches::spare135]).reads(&App::IsShutDown),
        reg(136, "Tubing size: 1 is 2-3/8 in, 2 is 2-7/8 in, 3 is 3-1/2 in", option[&Switches::tubingSize])
            .within(0, 3).then(&App::ApplyTubingSize),
        reg(137, "Open now (remote)", option[&Switches::openRemotely]).accepts(unlessShutDown),
        reg(PlungerRegister::closeRemotely.index, "Close now (remote)", option[&Switches::closeRemotely]).accepts(unlessShutDown),
    });
    // clang-format on
}

} // namespace qd
