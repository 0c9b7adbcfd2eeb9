#include "control/plunger/PlungerApp.h"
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
    return reg(index, std::move(name))
        .readsBytes([](App&, Bytes to) { return store(to, u8{0}); })
        .writes([action](App& app, u8 value) {
            if (value != 0)
                action(app);
        });
}

} // namespace

RegisterArray CplungerApp::OptionArray()
{
    const auto unlessShutDown = [](App& app, u8) { return !app.IsShutDown(); };
    const auto isNews = [](App& app, FailReason reason) {
        return reason == FailReason::None || reason != app.option_.failReason;
    };
    const auto fail = [](App& app) {
        if (app.option_.failReason != FailReason::None)
            app.EnterFailed();
    };
    const auto loadDefaults = [](App& app) {
        app.LoadDefaults();
        app.AllocCycleLog();
        app.AllocEventLog();
    };
    // Naming a source wires it up anew, even the same one, and is logged as a change from none.
    const auto forgetSource = [](App& app, u8 slot) {
        if (slot != 0)
            app.option_.flowSource = 0;
        return slot;
    };
    const auto refreshLayout = [](App& app) {
        if (app.option_.flowSource == 0)
            return;
        const AppUnlock unlock(app);
        requestWebXmlRefresh();
    };
    const auto setShutdownStatus = [](App& app, u8 status) {
        if (status != 0)
            app.option_.shutdownStatus = status;
        else if (app.option_.scheduleHolds == 1)
            app.option_.scheduleHolds = 0;
    };

    const auto option = place(&App::option_);
    constexpr auto on = &Trigger::on;
    constexpr auto side = &Trigger::side;
    // clang-format off
    return SettingsArray(1, "Options and statuses", RegTypeUCHAR, {
        reg(0, "Plunger Option ", option[&Switches::mode]).logs(0).writes(&App::SetMode),
        reg(1, "Plunger Option Tune Setpoints", option[&Switches::tunesLimits]).logs(1),
        reg(2, "Plunger Option Cycle Start", option[&Switches::cycleStart]).logs(2),
        reg(3, "Plunger Safety Reset Action", option[&Switches::safetyResetAction]).logs(3),
        reg(4, "Plunger Option Detection Type", option[&Switches::detection]).logs(4),
        reg(5, "Plunger Tube Units", option[&Switches::flowUnits]).logs(5),
        reg(6, "Plunger Option Packer Well", option[&Switches::packerWell]).logs(6),
        command(7, "Plunger Reset Counters", &App::ResetCounters).logs(7),
        command(8, "Plunger Reset Controller", &App::ResetRemotely).logs(8),
        command(9, "Wire up the valve control app and the flow source", &App::AssignModuleRegisters),
        command(10, "Load the defaults", loadDefaults),
        reg(11, "Plunger Status Calibration Hold", option[&Switches::inputHeld]).logs(9),
        reg(12, "Plunger Status Arrived", option[&Switches::arrived]).logs(10),
        reg(13, "Plunger Status Close Recovery", option[&Switches::recovering]).logs(11),
        reg(14, "Plunger Status Day End", option[&Switches::dayEnded]).logs(12),
        reg(15, "Plunger Fail Reason", option[&Switches::failReason]).logs(13).accepts(isNews).thenBeforeLog(fail),
        reg(16, "Plunger Hold Reason", option[&Switches::holdReason]).logs(14),
        reg(17, "Plunger Open Reason", option[&Switches::openReason]).logs(15),
        reg(18, "Plunger State Status", option[&Switches::state]).logs(16),
        reg(19, "Plunger State Prev", option[&Switches::previousState]).logs(17),
        reg(20, "Plunger State Startup", option[&Switches::startup]).logs(18),
        reg(21, "Plunger Status Cycle", option[&Switches::cycleStatus]).logs(19),
        reg(22, "Plunger Status", option[&Switches::arrivalStatus]).logs(20),
        reg(23, "Plunger Valve Position", option[&Switches::meterSeesLine]).logs(21),
        reg(24, "Plunger Valve Control Module Option", option[&Switches::usesValveApp]).logs(22),
        reg(25, "Plunger Main Valve Status", option[&Switches::mainOpen]).logs(23),
        reg(26, "Plunger Main Valve State Prev", option[&Switches::mainWasOpen]).logs(24),
        reg(27, "Plunger Main Valve Type", option[&Switches::mainType]).logs(25),
        reg(28, "Plunger Main Valve Fail Pos", option[&Switches::mainFailPosition]).logs(26),
        reg(29, "Plunger Main Open Out", option[&Switches::mainOpenOutput]).logs(27),
        reg(30, "Plunger Main Open Manual", option[&Switches::openManually]).logs(28),
        reg(31, "Plunger Main Open Now", option[&Switches::openButton]).logs(29).accepts(unlessShutDown),
        reg(32, "Plunger Main Close Out", option[&Switches::mainCloseOutput]).logs(30),
        reg(33, "Plunger Main Close Manual", option[&Switches::closeManually]).logs(31),
        reg(34, "Plunger Main Close Now", option[&Switches::closeButton]).logs(32).accepts(unlessShutDown),
        reg(35, "Plunger Blow Valve State", option[&Switches::blowOpen]).logs(33),
        reg(36, "Plunger Blow Valve State Prev", option[&Switches::blowWasOpen]).logs(34),
        reg(37, "Plunger Blow Valve Type", option[&Switches::blowType]).logs(35),
        reg(38, "Plunger Blow Valve Fail Pos", option[&Switches::blowFailPosition]).logs(36),
        reg(39, "Plunger Blow Valve Close Manual", option[&Switches::blowCloseRequest]).logs(37).accepts(unlessShutDown),
        reg(40, "Plunger Blow Valve Close Out", option[&Switches::blowCloseOutput]).logs(37),
        reg(41, "Plunger Blow Valve Open Manual", option[&Switches::blowOpenRequest]).logs(38).accepts(unlessShutDown),
        reg(42, "Plunger Blow Valve Open Out", option[&Switches::blowOpenOutput]).logs(39),
        reg(43, "Plunger Capture State", option[&Switches::catcherReleased]).logs(40),
        reg(44, "Plunger Capture Valve Type", option[&Switches::catcherType]).logs(41),
        reg(45, "Plunger Capture Open Manual", option[&Switches::releaseRequest]).logs(42),
        reg(46, "Plunger Capture Open Out", option[&Switches::releaseOutput]).logs(43),
        reg(47, "Plunger Capture Close Manual", option[&Switches::catchRequest]).logs(44),
        reg(48, "Plunger Capture Close Out", option[&Switches::catchOutput]).logs(45),
        reg(49, "Plunger Verify Option", option[&Switches::verifiesClosing]).logs(46),
        reg(50, "Plunger Verify Status", option[&Switches::flowsWhenClosed]).logs(47),
        reg(51, "Plunger Open Timer Option", option[&Switches::openOnTimer]).logs(48),
        reg(52, "Plunger Open Case Option", option[&Switches::openOnCasing][on]).logs(49),
        reg(53, "Plunger Open Case Action", option[&Switches::openOnCasing][side]).logs(50),
        reg(54, "Plunger Open Tube Option", option[&Switches::openOnTubing][on]).logs(51),
        reg(55, "Plunger Open Tube Action", option[&Switches::openOnTubing][side]).logs(52),
        reg(56, "Plunger Open SP Option", option[&Switches::openOnStatic][on]).logs(53),
        reg(57, "Plunger Open SP Action", option[&Switches::openOnStatic][side]).logs(54),
        reg(58, "Plunger Open Open1 Option", option[&Switches::openOnInput1][on]).logs(55),
        reg(59, "Plunger Open Open1 Action", option[&Switches::openOnInput1][side]).logs(56),
        reg(60, "Plunger Open Open2 Option", option[&Switches::openOnInput2][on]).logs(57),
        reg(61, "Plunger Open Open2 Action", option[&Switches::openOnInput2][side]).logs(58),
        reg(62, "Plunger Open Tube Line Option", option[&Switches::openOnTubeLine]).logs(59),
        reg(63, "Plunger Open Case Line Option", option[&Switches::openOnCaseLine]).logs(60),
        reg(64, "Plunger Open Case Tube Option", option[&Switches::openOnCaseTube][on]).logs(61),
        reg(65, "Plunger Open Case Tube Action", option[&Switches::openOnCaseTube][side]).logs(62),
        reg(66, "Plunger Open Case Tube And Tube Line Option", option[&Switches::openOnCaseTubeAndTubeLine]).logs(63),
        reg(67, "Plunger Open Case Line And Tube Line Option", option[&Switches::openOnCaseLineAndTubeLine]).logs(64),
        reg(68, "Plunger Open Load Ratio Option", option[&Switches::openOnLoadRatio]).logs(65),
        reg(69, "Plunger Hold Ext Option", option[&Switches::holdOnExternal]).logs(66),
        reg(70, "Plunger Hold Ext Status", option[&Switches::externalInput]).logs(67),
        reg(71, "Plunger Hold Ext Action", option[&Switches::externalHoldLevel]).logs(68),
        reg(72, "Plunger Hold Timer Option", option[&Switches::holdForDrop]).logs(69),
        reg(73, "Plunger Hold Pressure Option", option[&Switches::holdOnPressure][on]).logs(70),
        reg(74, "Plunger Hold Pressure Action", option[&Switches::holdOnPressure][side]).logs(71),
        reg(75, "Plunger Hold Catch Option", option[&Switches::holdCaught]).logs(72),
        reg(76, "Plunger Hold High Line Option", option[&Switches::closeOnHighLine]).logs(73),
        reg(77, "Plunger Hold High Line Status", option[&Switches::highLineTripped]).logs(74),
        reg(78, "Plunger Hold High Line Action", option[&Switches::openAfterHighLine]).logs(75),
        reg(79, "Plunger Hold Sched Open", option[&Switches::holdBySchedule]).logs(76),
        reg(80, "Plunger Hold Sched Status", option[&Switches::scheduleHolds]).logs(77),
        reg(81, "Plunger Hold Once Option", option[&Switches::holdOnce]).logs(78),
        reg(82, "Plunger Hold Once Action", option[&Switches::openAfterHoldOnce]).logs(79),
        reg(83, "Plunger Hold Total Option", option[&Switches::totalCycle]).logs(80),
        reg(84, "Plunger Close Flow Timer Option", option[&Switches::closeOnFlowTimer]).logs(81),
        reg(85, "Plunger Close Afterflow Timer Option", option[&Switches::closeOnAfterFlowTimer]).logs(82),
        reg(86, "Plunger Close Case Option", option[&Switches::closeOnCasing]).logs(83),
        reg(87, "Plunger Close Tube Option", option[&Switches::closeOnTubing][on]).logs(84),
        reg(88, "Plunger Close Tube Action", option[&Switches::closeOnTubing][side]).logs(85),
        reg(89, "Plunger Close SP Option", option[&Switches::closeOnStatic][on]).logs(86),
        reg(90, "Plunger Close SP Action", option[&Switches::closeOnStatic][side]).logs(87),
        reg(91, "Plunger Close DP Option", option[&Switches::closeOnDp]).logs(88),
        reg(92, "Plunger Close Turner Option", option[&Switches::closeOnTurner]).logs(89),
        reg(93, "Plunger Close Turner Mode", option[&Switches::turnerPressure]).logs(90),
        reg(94, "Plunger Close Turner Eval Status", option[&Switches::turnerEvaluating]).logs(91),
        reg(95, "Plunger Close FR Option", option[&Switches::closeOnFlowRate]).logs(92),
        reg(96, "Plunger Close Tube Line Option", option[&Switches::closeOnTubeLine]).logs(93),
        reg(97, "Plunger Close CT Option", option[&Switches::closeOnCaseTube]).logs(94),
        reg(98, "Plunger Close Lr Option", option[&Switches::closeOnLoadRatio]).logs(95),
        reg(99, "Plunger Close Close1 Option", option[&Switches::closeInput][0][&CloseInput::on]).logs(96),
        reg(100, "Plunger Close Close1 Action", option[&Switches::closeInput][0][&CloseInput::side]).logs(97),
        reg(101, "Plunger Close Close1 Status", option[&Switches::closeInput][0][&CloseInput::tripped]).logs(98),
        reg(102, "Plunger Close Close2 Option", option[&Switches::closeInput][1][&CloseInput::on]).logs(99),
        reg(103, "Plunger Close Close2 Action", option[&Switches::closeInput][1][&CloseInput::side]).logs(100),
        reg(104, "Plunger Close Close2 Status", option[&Switches::closeInput][1][&CloseInput::tripped]).logs(101),
        reg(105, "Plunger Close Recovery Option", option[&Switches::recovery]).logs(102),
        reg(106, "Plunger Swab Option", option[&Switches::swabAfterFlow]).logs(103),
        reg(107, "Plunger Swab Cmd", option[&Switches::swabNow]).logs(104),
        reg(108, "Plunger Blow Valve Arrival Option", option[&Switches::blowOnMissed]).logs(105),
        reg(109, "Plunger Blow Valve Cushion Option", option[&Switches::blowCushion]).logs(106),
        reg(110, "Plunger Blow Valve Case Option", option[&Switches::blowOnCasing]).logs(107),
        reg(111, "Plunger Blow Valve DP Option", option[&Switches::blowOnDp]).logs(108),
        reg(112, "Plunger Blow Valve FR Option", option[&Switches::blowOnFlowRate]).logs(109),
        reg(113, "Plunger Blow Valve Assist Option", option[&Switches::blowOnTime]).logs(110),
        reg(114, "Plunger Blow Valve Curtail Option", option[&Switches::curtailsBlow]).logs(111),
        reg(115, "Plunger Blow Valve Curtail Start Hour", option[&Switches::curtailStartHour]).unit("h").logs(112),
        reg(116, "Plunger Blow Valve Curtail End Hour", option[&Switches::curtailEndHour]).unit("h").logs(113),
        reg(117, "Plunger Blow Valve Curtail Status", option[&Switches::curtailed]).logs(114),
        reg(118, "Plunger Hold Tod Option", option[&Switches::holdOnTimeOfDay]).logs(115),
        reg(119, "Held for the time of day", option[&Switches::timeOfDayHolds]),
        reg(120, "Plunger Close1 Hold", option[&Switches::closeInputHold][0]).logs(116),
        reg(121, "Plunger Close2 Hold", option[&Switches::closeInputHold][1]).logs(117),
        reg(122, "Blow valve in use", option[&Switches::blowInUse]),
        reg(123, "Spare", option[&Switches::spare123]),
        reg(124, "Plunger Foss and Gaul Option", option[&Switches::openOnFossGaul]).logs(118),
        reg(125, "Close recovery in use", option[&Switches::recoveryInUse]),
        reg(126, "Total cycle in use", option[&Switches::totalCycleInUse]),
        reg(127, "Hold once in use", option[&Switches::holdOnceInUse]),
        reg(128, "Plunger Casing Rise Average Size", option[&Switches::casingWindow]).unit("s").logs(119),
        reg(129, "Plunger Casing Rise Enable", option[&Switches::closeOnCasingRise]).logs(120),
        reg(130, "Plunger Casing Slope Enable", option[&Switches::closeOnCasingSlope]).logs(121),
        reg(131, "Plunger Close1 Open Action", option[&Switches::closeInputOpenSide][0]).logs(122),
        reg(132, "Plunger Close2 Open Action", option[&Switches::closeInputOpenSide][1]).logs(123),
        reg(133, "Plunger Tube Application Number", option[&Switches::flowSource]).logs(124)
            .adjusts(forgetSource).thenBeforeLog(&App::FillSourceInputs).then(refreshLayout),
        reg(134, "Shutdown status: write 0 to end a scheduled hold", option[&Switches::shutdownStatus]).writes(setShutdownStatus),
        reg(135, "Shut down (fail reason 2 or more)", option[&Switches::spare135]).reads(&App::IsShutDown),
        reg(136, "Tubing size: 1 is 2-3/8 in, 2 is 2-7/8 in, 3 is 3-1/2 in", option[&Switches::tubingSize])
            .within(0, 3).then(&App::ApplyTubingSize),
        reg(137, "Open now (remote)", option[&Switches::openRemotely]).accepts(unlessShutDown),
        reg(138, "Close now (remote)", option[&Switches::closeRemotely]).accepts(unlessShutDown),
    });
    // clang-format on
}

} // namespace qd
