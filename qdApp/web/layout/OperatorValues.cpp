// What each type of app shows on its operator card: the few values that an operator watches, named as the trade
// names them, in their units, and with a state in its words.

#include "comm/CommRegisters.h"
#include "control/pad/PadRegisters.h"
#include "control/plunger/PlungerRegisters.h"
#include "control/shutdown/ShutdownRegisters.h"
#include "control/valve/ValveRegisters.h"
#include "devices/coriolis/CoriolisRegisters.h"
#include "devices/host/HostRegisters.h"
#include "devices/pump/PumpRegisters.h"
#include "devices/tank/TankRegisters.h"
#include "devices/transmitters/JmtRegisters.h"
#include "io/IoRegisters.h"
#include "measurement/MeterResults.h"
#include "sumeters/coriolis/CoriolisRunRegisters.h"
#include "sumeters/liquid/LiquidRunRegisters.h"
#include "system/SystemRegisters.h"
#include "system/alarms/AlarmRegisters.h"
#include "units/UnitsRegisters.h"
#include "web/WebRegisters.h"
#include "web/facility/FacilityRegisters.h"
#include "web/layout/AppDefinitions.h"

#include <algorithm>

namespace qd {
namespace {

using Values = std::vector<OperatorValue>;

constexpr AppRegister ofSystem(RegAddr address)
{
    return {address.array, address.index};
}

// Registers that only the cards read, each named after its app. The apps' own tables describe them: the layout files
// are not written while one of these has no row there.
constexpr AppRegister processorLoad{10, 0}, restarts{9, 25};        // system
constexpr AppRegister displayLine{2, 0};                            // display
constexpr AppRegister trendCount{240, 0}, trendDescription{242, 0}; // trend and analysis apps
constexpr AppRegister trendItems{243, 0}, trendCapacity{244, 0};
constexpr AppRegister alarmsEnabled{103, 15}, newAlarms{103, 21}, newestHighAlarm{129, 0}; // alarms
constexpr AppRegister valveCommand{0, 7}, valveRun{0, 8}, valveSp{2, 18}, valveDp{2, 19}, valveRate{2, 33};
constexpr AppRegister holdingArrays{255, 255}, holdingArrayName{252, 0}, holdingArraySize{255, 0};
constexpr AppRegister iecState{255, 250}, iecVariables{255, 255}, iecRequests{255, 230}, iecReplies{255, 232};
constexpr AppRegister mathCount{255, 1}, mathDescription{24, 0}, mathResult{7, 0}; // operations
constexpr AppRegister conversionChannels{255, 255}, entryName{8, 0}, entryValue{0, 0}, entryLabel{1, 0};
constexpr AppRegister pidInControl{250, 0}, pidControl{250, 2}, pidSetpoint{252, 0}, pidProcessValue{252, 19};
constexpr AppRegister pidOutput{252, 23}, pidProcessUnits{253, 1}, pidOutputUnits{253, 3};
constexpr AppRegister liftState{0, 5}, liftMode{1, 0}, liftRateUnits{1, 13}, productionRate{3, 3};
constexpr AppRegister injectionRate{3, 8}, criticalRate{3, 16}, injectionValve{3, 34};
constexpr AppRegister padName{0, 0};
constexpr AppRegister pulsesLastSecond{2, 2}, pulseYesterday{3, 2}, pulseTotal{3, 3}, pulseToday{3, 4};
constexpr AppRegister pulseHourlyRate{3, 8};
constexpr AppRegister transferState{0, 4}, oilLevel{1, 0}, oilVolume{1, 6}, oilPercentFull{1, 28};
constexpr AppRegister oilTransferredToday{1, 44}, tickets{3, 9}, oilTanks{255, 0}; // of the first tank
constexpr AppRegister protocolName{3, 1};                                          // every communications app
constexpr AppRegister tankVolume{103, 3}, tankReadAt{106, 0};
constexpr AppRegister analysisStatus{114, 0}, analysisTime{112, 0}, analysesCounted{117, 0};
constexpr AppRegister goodPolls{124, 2}, failedPolls{124, 3}; // chromatograph
constexpr AppRegister receivedTime{101, 0}, analysesReceived{102, 0};
constexpr AppRegister enronDevices{100, 0};
constexpr AppRegister pumpRunState{100, 104}, pumpFaultState{100, 107}, pumpLink{100, 109}; // of the first pump
constexpr AppRegister facilityAppCount{105, 3};

constexpr StateText noYes[] = {{0, "No"}, {1, "Yes"}};
constexpr StateText absentPresent[] = {{0, "Absent"}, {1, "Present"}};
constexpr StateText plungerStates[] = {{0, "Failed"},           {1, "Closing the valve"}, {2, "Valve closed"},
                                       {3, "Plunger arriving"}, {4, "Blow valve open"},   {5, "Plunger arrived"},
                                       {6, "After flow"}};
constexpr StateText shutdownStates[] = {{0, "Disabled"}, {1, "Manual"},    {2, "Running"},
                                        {3, "Starting"}, {4, "Shut down"}, {5, "Unknown"}};
constexpr StateText massSources[] = {{0, "Pulses"},
                                     {1, "Coriolis interface"},
                                     {2, "Pulses: no Coriolis interface is named"},
                                     {3, "Pulses: the interface's serial link is off"}};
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
constexpr StateText pidControls[] = {{0, "Manual"}, {1, "Automatic"}};
constexpr StateText wellStatuses[] = {{0, "Disabled"}, {1, "Ready"}, {2, "Open"}, {3, "Neither ready nor open"}};
constexpr StateText iecStates[] = {{0, "No runtime"}, {1, "Stopped"}, {4, "Ready"}, {5, "Running"}};
/// The status of a Modbus poll: the device's exception codes, then the host's own.
constexpr StateText pollStatus[] = {{0, "Good"},
                                    {1, "Refused: the function"},
                                    {2, "Refused: the register"},
                                    {3, "Refused: the value"},
                                    {254, "Cannot be sent"},
                                    {255, "No reply"}};
constexpr StateText requestStatus[] = {{0, "Good"},
                                       {1, "Refused: the function"},
                                       {2, "Refused: the register"},
                                       {3, "Refused: the value"},
                                       {254, "Cannot be sent"},
                                       {255, "Not polled yet"}};
/// What a tank reads when its gauge gave no reading that can be used.
constexpr StateText noReading[] = {{-1, "No reading"}};
/// The gauge's own failures, then the host's.
constexpr StateText tankPolls[] = {{0, "Good"},      {1, "Bad check sum"},    {2, "Values no gauge gives"},
                                   {3, "Timed out"}, {254, "Cannot be sent"}, {255, "No reply"}};
constexpr StateText pumpRunStates[] = {{0, "Stopped"}, {1, "Running"}};
constexpr StateText pumpFaultStates[] = {{0, "No fault"}, {1, "Fault"}, {2, "Fault, in its delay"}};
constexpr StateText pumpModes[] = {{0, "Off"}, {1, "Manual"}, {2, "Automatic"}, {3, "Test"}};
constexpr StateText pumpLinks[] = {{0, "Lost"}, {1, "Answering"}, {255, "Not polled yet"}};
constexpr StateText contentSources[] = {{0, "Folder"}, {1, "Built in"}};

// Units that a code register selects.
constexpr StateText liftRateUnitCodes[] = {{0, "SCF/h"}, {1, "MCF/d"}, {2, "MCF/h"}, {3, "MMCF/d"}};
constexpr StateText pressureUnitCodes[] = {{0, "kPa"},  {1, "inH2O"}, {2, "mbar"},   {3, "inHg"},
                                           {4, "psia"}, {5, "bar"},   {6, "mmHg"},   {7, "psfa"},
                                           {8, "MPa"},  {9, "Pa"},    {10, "kg/cm2"}};
constexpr StateText temperatureUnitCodes[] = {{0, "deg C"}, {1, "deg F"}};
constexpr StateText densityUnitCodes[] = {{0, "kg/m3"}, {1, "lb/ft3"}};

/// The units rows that a meter run's values use.
constexpr u16 staticPressureRow = 2, differentialPressureRow = 3, flowRateRow = 20;
constexpr AppRegister transmitterUnits{JmtArray::unusedValueUnits, 0}; // of the first transmitter's three values

constexpr AppRegister unitsLabel(u16 row)
{
    return UnitsRegister::label.next(row);
}

/// In the unit whose label a text register holds, of this app or of the app in the slot that `of` holds.
OperatorValue labelled(AppRegister reg, std::string_view name, AppRegister label, std::optional<AppRegister> of = {})
{
    return {.reg = reg, .name = name, .unitLabel = label, .unitsOf = of};
}

/// In the unit that the code in `by` selects.
OperatorValue coded(AppRegister reg, std::string_view name, AppRegister by, std::span<const StateText> units)
{
    return {.reg = reg, .name = name, .unitBy = by, .units = units};
}

Values meterRunValues(AppType type, const MeterResults& results)
{
    Values values{{TubeRegister::staticPressure, "Static pressure"}};
    if (type == AppType::LiquidRun)
        values.front() = {LiquidRunRegister::flowingPressure, "Flowing pressure"};
    if (results.differentialPressure)
        values.push_back({*results.differentialPressure, "Differential pressure"});
    if (results.pulses)
        values.push_back({*results.pulses});
    values.insert(values.end(), {{TubeRegister::temperature, "Temperature"},
                                 {results.shownFlowRate, "Flow rate"},
                                 {results.volumeToday, "Today's volume"},
                                 {results.volumeYesterday, "Yesterday's volume"},
                                 {results.accumulatedVolume, "Accumulated volume"}});
    if (type == AppType::CoriolisRun)
        values.push_back({CoriolisRunRegister::massSource, "Mass from", {}, massSources});
    return values;
}

/// What a communications app of any kind shows of its line.
Values lineValues()
{
    const auto counter = [](CommCounter which) { return CommRegister::counters.next(static_cast<unsigned>(which)); };
    return {{CommRegister::portName, "Port"},
            {protocolName, "Protocol"},
            {counter(CommCounter::FramesReceived), "Messages received"},
            {counter(CommCounter::FramesSent), "Messages sent"},
            {counter(CommCounter::BadFrames), "Bad messages"}};
}

/// How many a list holds, and the values of its first, which are shown while it holds any.
Values listed(OperatorValue count, Values ofFirst)
{
    for (OperatorValue& value : ofFirst)
        value.shownWhile = count.reg;
    ofFirst.insert(ofFirst.begin(), count);
    return ofFirst;
}

Values trendValues()
{
    return listed({trendCount, "Trends"},
                  {{trendDescription, "First trend"}, {trendItems, "Its values"}, {trendCapacity, "Records it keeps"}});
}

Values chromatographValues()
{
    return {{analysisStatus, "Chromatograph status"},
            {analysisTime, "Analysis of stream 1"},
            {analysesCounted, "Analyses of stream 1"},
            {goodPolls, "Good polls"},
            {failedPolls, "Failed polls"}};
}

Values controlValues(AppType type)
{
    switch (type) {
    case AppType::Valve:
        return {
            {valveCommand, "Command", {}, valveCommands},
            {.reg = ValveRegister::analogPosition, .name = "Position of an analog valve", .unit = "%", .scale = 0.01},
            labelled(valveDp, "Differential pressure", unitsLabel(differentialPressureRow), valveRun),
            labelled(valveSp, "Static pressure", unitsLabel(staticPressureRow), valveRun),
            labelled(valveRate, "Flow rate", unitsLabel(flowRateRow), valveRun),
            labelled(ValveRegister::flowSetpoint, "Flow setpoint", unitsLabel(flowRateRow), valveRun)};
    case AppType::Shutdown:
        return {{ShutdownRegister::systemState, "State", {}, shutdownStates},
                {ShutdownRegister::tripped, "Tripped", {}, noYes}};
    case AppType::Pid:
        return {{pidControl, "Control", {}, pidControls},
                {pidInControl, "Loop in control", {}, pidLoops},
                labelled(pidProcessValue, "Process value", pidProcessUnits),
                labelled(pidSetpoint, "Setpoint", pidProcessUnits),
                labelled(pidOutput, "Output", pidOutputUnits)};
    case AppType::GasLift:
        return {{liftState, "State"},
                {liftMode, "Mode"},
                coded(productionRate, "Production rate", liftRateUnits, liftRateUnitCodes),
                coded(injectionRate, "Injection rate", liftRateUnits, liftRateUnitCodes),
                coded(criticalRate, "Critical rate", liftRateUnits, liftRateUnitCodes),
                {injectionValve, "Injection valve", "%"}};
    case AppType::PadController: {
        Values values =
            listed({PadRegister::wellCount, "Wells"},
                   {{PadRegister::wellName, "Well 1"}, {PadRegister::plungerState, "State", {}, wellStatuses}});
        values.insert(values.begin(), {padName, "Pad"});
        return values;
    }
    case AppType::PulseAccumulator:
        // In the units that the K factor gives, which the app does not know.
        return {{pulseToday, "Today's volume"},
                {pulseYesterday, "Yesterday's volume"},
                {pulseTotal, "Long-term total"},
                {pulseHourlyRate, "Rate, per hour"},
                {pulsesLastSecond, "Pulses in the last second"}};
    case AppType::OilTransfer:
        // Levels and volumes in the gauge's units.
        return listed({oilTanks, "Tanks"}, {{transferState, "Tank 1"},
                                            {oilLevel, "Its level"},
                                            {oilVolume, "Its volume"},
                                            {oilPercentFull, "Full", "%"},
                                            {oilTransferredToday, "Transferred today"},
                                            {tickets, "Tickets"}});
    case AppType::Operations:
        return listed({mathCount, "Math operations"},
                      {{mathDescription, "Math operation 1"}, {mathResult, "Its result"}});
    case AppType::Iec:
        return {{iecState, "Runtime", {}, iecStates},
                {iecVariables, "Variables"},
                {iecRequests, "Requests received"},
                {iecReplies, "Replies sent"}};
    default: return {};
    }
}

Values deviceValues(AppType type)
{
    switch (type) {
    case AppType::Transmitters:
        return listed(
            {TransmitterRegister::deviceCount, "Transmitters"},
            {{TransmitterRegister::deviceName, "Transmitter 1"},
             {{JmtArray::pollStatus, 0}, "Its last poll", {}, pollStatus},
             coded(TransmitterRegister::dp, "Differential pressure", transmitterUnits, pressureUnitCodes),
             coded(TransmitterRegister::staticPressure, "Static pressure", transmitterUnits.next(1), pressureUnitCodes),
             coded(TransmitterRegister::temperature, "Temperature", transmitterUnits.next(2), temperatureUnitCodes)});
    case AppType::CoriolisInterface:
        return listed(
            {CoriolisRegister::deviceCount, "Meters"},
            {{{CoriolisArray::deviceName, 0}, "Meter 1"},
             {CoriolisRegister::commStatus, "Its last request", {}, requestStatus},
             {CoriolisRegister::forwardMassFlow, "Forward mass rate", "kg/s"},
             {CoriolisRegister::reverseMassFlow, "Reverse mass rate", "kg/s"},
             coded(CoriolisRegister::measuredDensity, "Density", CoriolisRegister::usUnits, densityUnitCodes)});
    case AppType::HostInterface:
        return {{HostRegister::name, "Host"}, {HostRegister::station, "Station"}, {HostRegister::partNumber}};
    case AppType::TankGauge:
        return listed({TankRegister::tankCount, "Tanks"}, {{TankRegister::tankName, "Tank 1"},
                                                           {TankRegister::level, "Its level", "in", noReading},
                                                           {tankVolume, "Its volume", {}, noReading},
                                                           {TankRegister::pollStatus, "Its last poll", {}, tankPolls},
                                                           {tankReadAt, "Read at"}});
    case AppType::ThermsMaster:
    case AppType::KroClient: return chromatographValues();
    case AppType::ThermsSlave:
        return {{receivedTime, "Analysis received"},
                {analysesReceived, "Analyses of stream 1"},
                {CommRegister::portName, "Port"},
                {CommRegister::counters.next(static_cast<unsigned>(CommCounter::BadFrames)), "Bad messages"}};
    case AppType::EnronInterface: {
        Values values = lineValues();
        values.insert(values.begin(), {enronDevices, "Meter runs served"});
        return values;
    }
    case AppType::Pump:
        return listed({PumpRegister::pumpCount, "Pumps"}, {{PumpRegister::pumpName, "Pump 1"},
                                                           {pumpRunState, "State", {}, pumpRunStates},
                                                           {pumpFaultState, "Fault", {}, pumpFaultStates},
                                                           {PumpRegister::controlMode, "Control", {}, pumpModes},
                                                           {pumpLink, "Its drive", {}, pumpLinks}});
    default: return controlValues(type);
    }
}

} // namespace

bool servesTheDevice(AppType type)
{
    constexpr AppType services[] = {AppType::System,        AppType::Communications,   AppType::Web,
                                    AppType::Display,       AppType::HoldingRegisters, AppType::Trend,
                                    AppType::AnalysisTrend, AppType::Alarms,           AppType::UnitsConversion,
                                    AppType::HostInterface, AppType::Facility};
    return std::ranges::find(services, type) != std::end(services);
}

std::vector<OperatorValue> operatorValuesOf(AppType type)
{
    if (const MeterResults* const results = meterResultsOf(type))
        return meterRunValues(type, *results);
    if (isInCategory(type, AppCategory::PlungerLift))
        return {{PlungerRegister::state, "Plunger state", {}, plungerStates},
                {PlungerRegister::casing, "Casing pressure"},
                {PlungerRegister::tubing, "Tubing pressure"},
                {PlungerRegister::runningTimer},
                {PlungerRegister::arrivalTimer, "Arrival timer"}};
    switch (type) {
    case AppType::System:
        return {{ofSystem(SystemRegister::dateAndTimeText), "Date and time"},
                {ofSystem(SystemRegister::externalPower), "External power", {}, absentPresent},
                {processorLoad, "Processor load"},
                {ofSystem(SystemRegister::freeDataStore), "Free data store"},
                {restarts, "Restarts"}};
    case AppType::Io: return {{IoRegister::batteryVoltage}, {IoRegister::chargerVoltage}};
    case AppType::Display: return {{displayLine, "Line 1"}, {displayLine.next(1), "Line 2"}};
    case AppType::Communications: return lineValues();
    case AppType::Trend:
    case AppType::AnalysisTrend: return trendValues();
    case AppType::Alarms:
        return {{alarmsEnabled, "Alarms enabled", {}, noYes},
                {AlarmAppRegister::definitionCount, "Alarms defined"},
                {AlarmAppRegister::activeHighCount, "Active, high priority"},
                {AlarmAppRegister::activeMidCount, "Active, mid priority"},
                {newAlarms, "Not yet acknowledged"},
                {newestHighAlarm, "Newest high-priority alarm"}};
    case AppType::HoldingRegisters:
        return listed({holdingArrays, "Arrays"}, {{holdingArrayName, "Array 0"}, {holdingArraySize, "Its registers"}});
    case AppType::UnitsConversion:
        return listed({conversionChannels, "Channels"},
                      {{entryName, "Entry 1"}, labelled(entryValue, "Its value", entryLabel)});
    case AppType::Web:
        return {{WebRegister::loginRequired, "Login required", {}, noYes},
                {WebRegister::httpsEnabled, "HTTPS", {}, noYes},
                {WebRegister::sessionMinutes, "Session time-out"},
                {WebRegister::sessionCount, "Sessions at once"},
                {WebRegister::contentSource, "Pages from", {}, contentSources}};
    case AppType::Facility:
        return {{FacilityRegister::facilityName, "Facility"},
                {FacilityRegister::stationCount, "Stations"},
                {facilityAppCount, "Apps"}};
    default: return deviceValues(type);
    }
}

} // namespace qd
