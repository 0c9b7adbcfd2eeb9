// What each type of app shows on its operator card: the few values that an operator watches, named as the trade
// names them, in their units, and with a state in its words.

#include "comm/CommRegisters.h"
#include "control/gaslift/GasLiftRegisters.h"
#include "control/iec/IecRegisters.h"
#include "control/oil/OilRegisters.h"
#include "control/operations/OperationsRegisters.h"
#include "control/pad/PadRegisters.h"
#include "control/pid/PidRegisters.h"
#include "control/plunger/PlungerRegisters.h"
#include "control/pulse/PulseRegisters.h"
#include "control/shutdown/ShutdownRegisters.h"
#include "control/valve/ValveRegisters.h"
#include "devices/AnalyserAddresses.h"
#include "devices/chromatograph/ChromatographRegisters.h"
#include "devices/coriolis/CoriolisRegisters.h"
#include "devices/enron/EnronRegisters.h"
#include "devices/host/HostRegisters.h"
#include "devices/pump/PumpRegisters.h"
#include "devices/tank/TankRegisters.h"
#include "devices/transmitters/JmtRegisters.h"
#include "io/IoRegisters.h"
#include "measurement/MeterResults.h"
#include "measurement/TrendRegisters.h"
#include "sumeters/coriolis/CoriolisRunRegisters.h"
#include "sumeters/liquid/LiquidRunRegisters.h"
#include "system/SystemRegisters.h"
#include "system/alarms/AlarmRegisters.h"
#include "units/UnitsRegisters.h"
#include "web/WebRegisters.h"
#include "web/events/EnumTexts.h"
#include "web/facility/FacilityRegisters.h"
#include "web/layout/AppDefinitions.h"

#include <algorithm>

namespace qd {
namespace {

using Values = std::vector<OperatorValue>;

// Keeps only the array and the index, because an OperatorValue names a register within an app type
// and not within one app.
constexpr AppRegister ofSystem(RegAddr address)
{
    return {address.array, address.index};
}

// The words of the states that the cards show, for each code that the app or the Modbus host names. A register's
// own table gives the words where its row lists them, and then a card gives none.
const StateText noYes[] = {{0, webtext::noYesText(0)}, {1, webtext::noYesText(1)}};
constexpr StateText absentPresent[] = {{0, "Absent"}, {1, "Present"}};
// Takes the number from the code itself, so that a table follows its enumeration when the numbers
// there change. The tables written with plain numbers have to be changed by hand.
template <class Code>
constexpr StateText inWords(Code code, std::string_view words)
{
    return {static_cast<s32>(code), words};
}

// Shared by the types of the plunger lift category. The words tell what the valve or the plunger
// is doing, so they must still fit each code if the control's states are changed.
constexpr StateText plungerStates[] = {
    inWords(plunger::State::Failed, "Failed"),        inWords(plunger::State::Closing, "Closing the valve"),
    inWords(plunger::State::Closed, "Valve closed"),  inWords(plunger::State::Arriving, "Plunger arriving"),
    inWords(plunger::State::Blow, "Blow valve open"), inWords(plunger::State::Arrived, "Plunger arrived"),
    inWords(plunger::State::AfterFlow, "After flow")};
constexpr StateText shutdownStates[] = {
    inWords(shutdown::SystemState::Disabled, "Disabled"),  inWords(shutdown::SystemState::Manual, "Manual"),
    inWords(shutdown::SystemState::Running, "Running"),    inWords(shutdown::SystemState::Startup, "Starting"),
    inWords(shutdown::SystemState::Shutdown, "Shut down"), inWords(shutdown::SystemState::Unknown, "Unknown")};
// Three of the four codes mean that the mass comes from pulses. The last two also say why the
// interface is not the source, so that the operator sees the cause on the card.
constexpr StateText massSources[] = {inWords(MassSource::Pulses, "Pulses"),
                                     inWords(MassSource::Interface, "Coriolis interface"),
                                     inWords(MassSource::NoInterface, "Pulses: no Coriolis interface is named"),
                                     inWords(MassSource::SerialLinkOff, "Pulses: the interface's serial link is off")};
// Codes 9 to 12 are 5 to 8 with the shut-in on a low DP added, each 4 higher: 6 controls the flow
// rate, and 10 does the same but shuts in. A change to the words of one half belongs in the other
// too.
constexpr StateText valveCommands[] = {{0, "Hold"},
                                       {1, "Step open"},
                                       {2, "Step closed"},
                                       {3, "Ramp open"},
                                       {4, "Ramp closed"},
                                       {5, "Control the DP"},
                                       {6, "Control the flow rate"},
                                       {7, "Control the static pressure"},
                                       {8, "Follow the nominations"},
                                       {9, "Control the DP, shut in on a low DP"},
                                       {10, "Control the flow rate, shut in on a low DP"},
                                       {11, "Control the static pressure, shut in on a low DP"},
                                       {12, "Follow the nominations, shut in on a low DP"},
                                       {255, "Another command"}};
constexpr StateText pidLoops[] = {{0, "Primary"}, {1, "Override"}};
constexpr StateText pidControls[] = {inWords(PidControl::Manual, "Manual"), inWords(PidControl::Auto, "Automatic")};
// The words for a well of a pad. Neither has its own words, so that a well that is enabled but not
// ready or open does not read as a bare number.
constexpr StateText wellStatuses[] = {inWords(pad::WellStatus::Disabled, "Disabled"),
                                      inWords(pad::WellStatus::Ready, "Ready"), inWords(pad::WellStatus::Open, "Open"),
                                      inWords(pad::WellStatus::Neither, "Neither ready nor open")};
constexpr StateText iecStates[] = {inWords(iec::NoState, "No runtime"), inWords(iec::Stopped, "Stopped"),
                                   inWords(iec::Ready, "Ready"), inWords(iec::Running, "Running")};
/// The status of a Modbus poll: the device's exception codes, then the host's own (254 and 255).
constexpr StateText pollStatus[] = {{0, "Good"},
                                    {1, "Refused: the function"},
                                    {2, "Refused: the register"},
                                    {3, "Refused: the value"},
                                    {254, "Cannot be sent"},
                                    {255, "No reply"}};
/// The same, of a device that has not been polled yet.
constexpr StateText requestStatus[] = {{0, "Good"},
                                       {1, "Refused: the function"},
                                       {2, "Refused: the register"},
                                       {3, "Refused: the value"},
                                       {254, "Cannot be sent"},
                                       {255, "Not polled yet"}};
/// A port with no name is none, as one named "None" is.
constexpr std::string_view noPort = "None";
/// What a tank reads when its gauge gave no reading that can be used.
constexpr StateText noReading[] = {{-1, "No reading"}};
/// The gauge's own failures, then the host's.
constexpr StateText tankPolls[] = {inWords(TankPollStatus::Success, "Good"),
                                   inWords(TankPollStatus::CrcError, "Bad check sum"),
                                   inWords(TankPollStatus::Invalid, "Values no gauge gives"),
                                   inWords(TankPollStatus::Timeout, "Timed out"),
                                   {254, "Cannot be sent"},
                                   {255, "No reply"}};
constexpr StateText pumpRunStates[] = {{0, "Stopped"}, {1, "Running"}};
// Code 2 is kept apart from 1: the fault is there, but its delay is still running.
constexpr StateText pumpFaultStates[] = {{0, "No fault"}, {1, "Fault"}, {2, "Fault, in its delay"}};
constexpr StateText pumpModes[] = {{0, "Off"}, {1, "Manual"}, {2, "Automatic"}, {3, "Test"}};
// Here 255 means that no poll has been made, as in requestStatus, while in pollStatus and
// tankPolls it means that no reply came. The tables are therefore not interchangeable, though they
// share codes.
constexpr StateText pumpLinks[] = {{0, "Lost"}, {1, "Answering"}, {255, "Not polled yet"}};

/// The units rows that a meter run's values use: its flow rate as it shows it.
constexpr u16 staticPressureRow = CommonUnitsRow::staticPressure;
constexpr u16 differentialPressureRow = CommonUnitsRow::differentialPressure;
// The row whose label the valve's flow rate and flow setpoint both use, so that the two read in
// the same unit.
constexpr u16 flowRateRow = 20;

// The label register of a units row, 11.n for row n: flowRateRow gives 11.20. Whether that is read
// in this app or in another is decided by the unitsOf of the value that uses it.
constexpr AppRegister unitsLabel(u16 row)
{
    return UnitsRegister::label.next(row);
}

/// In the unit whose label a text register holds, of this app or of the app in the slot that `of` holds.
OperatorValue labelled(AppRegister reg, std::string_view name, AppRegister label, std::optional<AppRegister> of = {})
{
    // Without `of` the label is looked up in the app itself, as for a PID loop's process units.
    // With it, as for a valve, the register named by `of` gives the slot of the app to read: a
    // valve's flow rate takes label 11.20 of its meter run.
    return {.reg = reg, .name = name, .unitLabel = label, .unitsOf = of};
}

/// In the unit that the code in `by` selects: of the class in the unit table, or among those that its row lists.
OperatorValue coded(AppRegister reg, std::string_view name, AppRegister by, std::optional<UnitClass> unitClass = {})
{
    // Without a class the unit's words come from the list in the name of the row of `by`, as for
    // the gas lift's rates; the transmitters give a class. There is no parameter for a gauge mark,
    // so a value that needs gaugeBy is written out in full.
    return {.reg = reg, .name = name, .unitBy = by, .unitClass = unitClass};
}

// Builds the card that the kinds of meter run share. `results` tells which registers this type has
// for its flow rate, volumes and optional inputs. No value gets a unit here, so each takes that of
// its own row. A run with a differential pressure and no pulses shows seven values: one pressure,
// the differential pressure and the five that all runs have.
Values meterRunValues(AppType type, const MeterResults& results)
{
    Values values{{TubeRegister::staticPressure, "Static pressure"}};
    // A liquid run keeps its pressure in another register. The first entry is replaced rather than
    // a second one added, so that the pressure stays at the top and the card has only one.
    if (type == AppType::LiquidRun)
        values.front() = {LiquidRunRegister::flowingPressure, "Flowing pressure"};
    // Not every type has this register or the pulses below. The test must come before the
    // dereference, and a type without the register gets no entry at all rather than an empty one.
    if (results.differentialPressure)
        values.push_back({*results.differentialPressure, "Differential pressure"});
    if (results.pulses)
        values.push_back({*results.pulses, "Pulses of the last flow period"});
    values.insert(values.end(), {{TubeRegister::temperature, "Temperature"},
                                 {results.shownFlowRate, "Flow rate"},
                                 {results.volumeToday, "Today's volume"},
                                 {results.volumeYesterday, "Yesterday's volume"},
                                 {results.accumulatedVolume, "Accumulated volume"}});
    // Added for this type only: a value without a row in the app's own table makes the building of
    // the definitions throw.
    if (type == AppType::CoriolisRun)
        values.push_back({CoriolisRunRegister::massSource, "Mass from", {}, massSources});
    return values;
}

/// What a communications app of any kind shows of its line.
Values lineValues()
{
    // The enumerator's number is the distance from the first counter register, so the order of
    // CommCounter has to match the order of the registers.
    const auto counter = [](CommCounter which) { return CommRegister::counters.next(static_cast<unsigned>(which)); };
    return {{.reg = CommRegister::portName, .name = "Port", .whenEmpty = noPort},
            {CommRegister::protocolName, "Protocol"},
            {counter(CommCounter::FramesReceived), "Messages received"},
            {counter(CommCounter::FramesSent), "Messages sent"},
            {counter(CommCounter::BadFrames), "Bad messages"}};
}

/// How many a list holds, and the values of its first, which are shown while it holds any.
Values listed(OperatorValue count, Values ofFirst)
{
    // The condition is set before the count joins the list, so the count itself stays
    // unconditional: with no tanks, a card still reads 0 tanks and hides the rest. Inserting the
    // count first would make it hide itself. A shownWhile that an entry already had is replaced.
    for (OperatorValue& value : ofFirst)
        value.shownWhile = count.reg;
    ofFirst.insert(ofFirst.begin(), count);
    return ofFirst;
}

// Used for both kinds of trend app, so each register named here must have a row in the tables of
// both. The names speak of the first trend because only that one is shown, however many the count
// gives.
Values trendValues()
{
    return listed({TrendRegister::trendCount, "Trends"}, {{TrendRegister::trendDescription, "First trend"},
                                                          {TrendRegister::trendItems, "Its values"},
                                                          {TrendRegister::trendCapacity, "Records it keeps"}});
}

// Shared by the two types that poll a chromatograph. The argument of identifier is the stream, and
// must agree with the 1 in the name beside it. The time reads "Never" until a first analysis has
// come, where the clock's 0 would look like a real date.
Values chromatographValues()
{
    return {{ChromatographRegister::lastPoll, "Last poll", {}, pollStatus},
            {.reg = ChromatographRegister::analysisTime, .name = "Analysis of stream 1", .neverAtZero = true},
            {chromatographMaster.identifier(1), "Analyses of stream 1"},
            {ChromatographRegister::goodPolls, "Good polls"},
            {ChromatographRegister::failedPolls, "Failed polls"}};
}

// The last of three steps: operatorValuesOf passes on the types that it does not know to
// deviceValues, and that passes its own remainder here. A new type can be added to any of the
// three switches, but a case in an earlier one hides a case for the same type in a later one.
Values controlValues(AppType type)
{
    switch (type) {
    // The position is kept in hundredths of a percent: 5000 times the scale of 0.01 reads 50 %.
    // The pressures and rates are in the units of the meter run whose slot ValveRegister::meterRun
    // holds, so they follow that run when its units are changed.
    case AppType::Valve:
        return {
            {ValveRegister::command, "Command", {}, valveCommands},
            {.reg = ValveRegister::analogPosition, .name = "Position of an analog valve", .unit = "%", .scale = 0.01},
            labelled(ValveRegister::differentialPressure, "Differential pressure", unitsLabel(differentialPressureRow),
                     ValveRegister::meterRun),
            labelled(ValveRegister::staticPressure, "Static pressure", unitsLabel(staticPressureRow),
                     ValveRegister::meterRun),
            labelled(ValveRegister::flowRate, "Flow rate", unitsLabel(flowRateRow), ValveRegister::meterRun),
            labelled(ValveRegister::flowSetpoint, "Flow setpoint", unitsLabel(flowRateRow), ValveRegister::meterRun)};
    case AppType::Shutdown:
        return {{ShutdownRegister::systemState, "State", {}, shutdownStates},
                {ShutdownRegister::tripped, "Tripped", {}, noYes}};
    // The process value and the setpoint share one label, since they are compared with each other;
    // the output has its own. Both labels are text registers of this app, so no slot is given.
    case AppType::Pid:
        return {{PidRegister::control, "Control", {}, pidControls},
                {PidRegister::inControl, "Loop in control", {}, pidLoops},
                labelled(PidRegister::processValue, "Process value", PidRegister::processUnits),
                labelled(PidRegister::setpoint, "Setpoint", PidRegister::processUnits),
                labelled(PidRegister::output, "Output", PidRegister::outputUnits)};
    // State and mode have no words here, so they take those that the names of their rows list. The
    // three rates follow one units register and thus change their unit together.
    case AppType::GasLift:
        return {{GasLiftRegister::state, "State"},
                {GasLiftRegister::mode, "Mode"},
                coded(GasLiftRegister::productionRate, "Production rate", GasLiftRegister::rateUnits),
                coded(GasLiftRegister::injectionRate, "Injection rate", GasLiftRegister::rateUnits),
                coded(GasLiftRegister::criticalRate, "Critical rate", GasLiftRegister::rateUnits),
                {GasLiftRegister::injectionValve, "Injection valve", "%"}};
    // The pad's name is put in front after listed has set its conditions, so it is shown even with
    // no wells. Passed in with the well's values, it would vanish when the count is 0. The order
    // is then pad, wells, well 1 and its state.
    case AppType::PadController: {
        Values values =
            listed({PadRegister::wellCount, "Wells"},
                   {{PadRegister::wellName, "Well 1"}, {PadRegister::plungerState, "State", {}, wellStatuses}});
        values.insert(values.begin(), {PadRegister::padName, "Pad"});
        return values;
    }
    case AppType::PulseAccumulator:
        // In the volume of the K factor, which the app is not told: the names say so.
        return {{PulseRegister::volumeToday, "Today's volume, in the K factor's unit"},
                {PulseRegister::volumeYesterday, "Yesterday's volume, in the K factor's unit"},
                {PulseRegister::total, "Long-term total, in the K factor's unit"},
                {PulseRegister::rate, "Rate per hour, in the K factor's unit"},
                {PulseRegister::pulsesLastSecond, "Pulses in the last second"}};
    // The entry named "Tank 1" holds the transfer state, so the card reads as the tank followed by
    // what it is doing, in the words that the row lists. With no tanks only the count is left.
    case AppType::OilTransfer:
        // Levels and volumes as the tank's gauge gives them, in units that the app is not told: the names say so.
        return listed({OilTransferRegister::tankCount, "Tanks"},
                      {{OilTransferRegister::transferState, "Tank 1"},
                       {OilTransferRegister::level, "Its level, in its gauge's unit"},
                       {OilTransferRegister::volume, "Its volume, in its gauge's unit"},
                       {OilTransferRegister::percentFull, "Full", "%"},
                       {OilTransferRegister::transferredToday, "Transferred today, in its gauge's unit"},
                       {OilTransferRegister::tickets, "Tickets"}});
    case AppType::Operations:
        return listed({OperationsRegister::mathCount, "Math operations"},
                      {{OperationsRegister::mathDescription, "First math operation"},
                       {OperationsRegister::mathResult, "Its result"}});
    case AppType::Iec:
        return {{IecRegister::runtimeState, "Runtime", {}, iecStates},
                {IecRegister::variables, "Variables"},
                {IecRegister::requestsReceived, "Requests received"},
                {IecRegister::repliesSent, "Replies sent"}};
    // No values is a valid answer: it stands for a type that shows its operator nothing, and is
    // not an error.
    default: return {};
    }
}

// The second step, for apps that talk to field devices or serve others. Most of them show a count
// and the first device of their list, and the names beside the values say so with "1" or "Its".
Values deviceValues(AppType type)
{
    switch (type) {
    case AppType::Transmitters:
        // Three registers in a row hold the unit codes: the first for the differential pressure,
        // next(1) for the static pressure and next(2) for the temperature. Only the static
        // pressure can be gauge, so it alone is written out with gaugeBy, which switches its
        // unit's words to the gauge form while that register is not 0.
        return listed(
            {TransmitterRegister::deviceCount, "Transmitters"},
            {{TransmitterRegister::deviceName, "Transmitter 1"},
             {TransmitterRegister::pollStatus, "Its last poll", {}, pollStatus},
             coded(TransmitterRegister::dp, "Differential pressure", TransmitterRegister::units, UnitClass::Pressure),
             {.reg = TransmitterRegister::staticPressure,
              .name = "Static pressure",
              .unitBy = TransmitterRegister::units.next(1),
              .unitClass = UnitClass::Pressure,
              .gaugeBy = TransmitterRegister::gaugePressure},
             coded(TransmitterRegister::temperature, "Temperature", TransmitterRegister::units.next(2),
                   UnitClass::Temperature)});
    // The mass rates have a fixed unit, whereas the density's is read from a text register of the
    // app. The status uses requestStatus, in which 255 is a meter that has not been polled yet.
    case AppType::CoriolisInterface:
        return listed({CoriolisRegister::deviceCount, "Meters"},
                      {{{CoriolisArray::deviceName, 0}, "Meter 1"},
                       {CoriolisRegister::commStatus, "Its last request", {}, requestStatus},
                       {CoriolisRegister::forwardMassFlow, "Forward mass rate", "kg/s"},
                       {CoriolisRegister::reverseMassFlow, "Reverse mass rate", "kg/s"},
                       labelled(CoriolisRegister::measuredDensity, "Density", CoriolisRegister::densityUnit)});
    // The part number is given without a name and so carries that of its row.
    case AppType::HostInterface:
        return {{HostRegister::name, "Host"}, {HostRegister::station, "Station"}, {HostRegister::partNumber}};
    // A level or volume of -1 reads "No reading", and other values are shown as numbers, the level
    // in inches. The poll status has a table of its own, because the gauge reports failures that
    // are not Modbus exception codes.
    case AppType::TankGauge:
        return listed({TankRegister::tankCount, "Tanks"},
                      {{TankRegister::tankName, "Tank 1"},
                       {TankRegister::level, "Its level", "in", noReading},
                       {TankRegister::volume, "Its volume, in the strapping table's unit", {}, noReading},
                       {TankRegister::pollStatus, "Its last poll", {}, tankPolls},
                       {.reg = TankRegister::readAtText, .name = "Read at", .neverAtZero = true}});
    case AppType::ThermsMaster:
    case AppType::KroClient: return chromatographValues();
    // This type receives its analyses instead of polling for them, so it has no poll status or
    // poll counts. It shows its port and bad messages instead, which tell whether the line works.
    case AppType::ThermsSlave:
        return {{.reg = ChromatographSlaveRegister::analysisTime, .name = "Analysis received", .neverAtZero = true},
                {chromatographSlave.identifier(1), "Analyses of stream 1"},
                {.reg = CommRegister::portName, .name = "Port", .whenEmpty = noPort},
                {CommRegister::counters.next(static_cast<unsigned>(CommCounter::BadFrames)), "Bad messages"}};
    // The count is put in front by hand and not through listed: the port and the message counters
    // are worth seeing even while no meter run is served, and listed would hide them at 0.
    case AppType::EnronInterface: {
        Values values = lineValues();
        values.insert(values.begin(), {EnronRegister::deviceCount, "Meter runs served"});
        return values;
    }
    // The four values after the name belong to the first pump, and are hidden together with it
    // while the count is 0.
    case AppType::Pump:
        return listed({PumpRegister::pumpCount, "Pumps"}, {{PumpRegister::pumpName, "Pump 1"},
                                                           {PumpRegister::runState, "State", {}, pumpRunStates},
                                                           {PumpRegister::faultState, "Fault", {}, pumpFaultStates},
                                                           {PumpRegister::controlMode, "Control", {}, pumpModes},
                                                           {PumpRegister::driveLink, "Its drive", {}, pumpLinks}});
    // Types that are not field devices go on to the control apps, whose own default ends the
    // chain.
    default: return controlValues(type);
    }
}

} // namespace

// Looks the type up in a fixed list. A type that is not entered counts as one that measures,
// controls or polls, so a new service app has to be added here or its card is placed among those.
// The I/O app is not in the list, and its card stays with the working apps.
bool servesTheDevice(AppType type)
{
    constexpr AppType services[] = {AppType::System,        AppType::Communications,   AppType::Web,
                                    AppType::Display,       AppType::HoldingRegisters, AppType::Trend,
                                    AppType::AnalysisTrend, AppType::Alarms,           AppType::UnitsConversion,
                                    AppType::HostInterface, AppType::Facility};
    return std::ranges::find(services, type) != std::end(services);
}

// The first match decides. Types with meter results come first, then the plunger lift category,
// and only the rest reach the switch, so a case there for a meter run or a plunger lift would have
// no effect. The order of each list is the order on the card.
std::vector<OperatorValue> operatorValuesOf(AppType type)
{
    if (const MeterResults* const results = meterResultsOf(type))
        return meterRunValues(type, *results);
    // Tested by category, so that every type in it gets the same card without being named here.
    // The running timer has no name of its own here and takes that of its row.
    if (isInCategory(type, AppCategory::PlungerLift))
        return {{PlungerRegister::state, "Plunger state", {}, plungerStates},
                {PlungerRegister::casing, "Casing pressure"},
                {PlungerRegister::tubing, "Tubing pressure"},
                {PlungerRegister::runningTimer},
                {PlungerRegister::arrivalTimer, "Arrival timer"}};
    switch (type) {
    // The system's registers are declared as RegAddr, hence ofSystem around each. The processor
    // load is held to one decimal, as further digits would only flicker.
    case AppType::System:
        return {{ofSystem(SystemRegister::dateAndTimeText), "Date and time"},
                {ofSystem(SystemRegister::externalPower), "External power", {}, absentPresent},
                {.reg = ofSystem(SystemRegister::processorLoad), .name = "Processor load", .decimals = 1},
                {ofSystem(SystemRegister::freeDataStore), "Free data store"},
                {ofSystem(SystemRegister::restarts), "Restarts"}};
    // Neither voltage is given a name or a unit, so both come from the rows of the app's table.
    case AppType::Io: return {{IoRegister::batteryVoltage}, {IoRegister::chargerVoltage}};
    case AppType::Display: return {{DisplayRegister::line, "Line 1"}, {DisplayRegister::line.next(1), "Line 2"}};
    case AppType::Communications: return lineValues();
    case AppType::Trend:
    case AppType::AnalysisTrend: return trendValues();
    // The counts are not tied to one another through listed: a 0 for active alarms is itself what
    // the operator wants to see, so it is shown.
    case AppType::Alarms:
        return {{AlarmAppRegister::enabled, "Alarms enabled", {}, noYes},
                {AlarmAppRegister::definitionCount, "Alarm definitions"},
                {AlarmAppRegister::activeHighCount, "Active, high priority"},
                {AlarmAppRegister::activeMidCount, "Active, mid priority"},
                {AlarmAppRegister::newCount, "Not yet acknowledged"},
                {AlarmAppRegister::newestHighAlarm, "Newest high-priority alarm"}};
    // The first array is named "Array 0", counting from 0, where the other lists name their first
    // entry 1.
    case AppType::HoldingRegisters:
        return listed({HoldingRegister::arrayCount, "Arrays"},
                      {{HoldingRegister::arrayName, "Array 0"}, {HoldingRegister::arraySize, "Its registers"}});
    // The unit of the entry is the text that its own label register holds, so the value and its
    // unit are both read from this app.
    case AppType::UnitsConversion:
        return listed({ConversionRegister::channelCount, "Channels"},
                      {{ConversionRegister::entryName, "Entry 1"},
                       labelled(ConversionRegister::entryValue, "Its value", ConversionRegister::entryLabel)});
    case AppType::Web:
        return {{WebRegister::loginRequired, "Login required", {}, noYes},
                {WebRegister::httpsEnabled, "HTTPS", {}, noYes},
                {WebRegister::sessionMinutes, "Session time-out"},
                {WebRegister::sessionCount, "Sessions at once"},
                {WebRegister::contentSource, "Pages from"}};
    case AppType::Facility:
        return {{FacilityRegister::facilityName, "Facility"},
                {FacilityRegister::stationCount, "Stations"},
                {FacilityRegister::appCount, "Apps"}};
    // What is left goes to deviceValues and from there to controlValues, which gives an empty list
    // for a type that none of the three knows.
    default: return deviceValues(type);
    }
}

} // namespace qd
