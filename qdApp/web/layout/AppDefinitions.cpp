#include "web/layout/AppDefinitions.h"

#include "control/plunger/PlungerRegisters.h"
#include "control/shutdown/ShutdownRegisters.h"
#include "control/valve/ValveRegisters.h"
#include "devices/tank/TankRegisters.h"
#include "framework/RegisterTable.h"
#include "io/IoRegisters.h"
#include "measurement/MeterResults.h"
#include "sumeters/coriolis/CoriolisRunRegisters.h"
#include "system/SystemRegisters.h"
#include "units/UnitsRegisters.h"
#include "web/WebRegisters.h"

#include <algorithm>
#include <cctype>
#include <fmt/format.h>
#include <pugixml.hpp>
#include <regex>
#include <stdexcept>

namespace qd {
namespace {

/// A name is shown without the remark behind it: "Flow rate, as displayed" is "Flow rate", and "Temperature; a write
/// records a check" is "Temperature".
std::string shownName(const std::string& name)
{
    return name.substr(0, std::min({name.find(';'), name.find(", as "), name.find(", logged as ")}));
}

/// The numbered meanings after ": 0 ", each a number, a blank and its words, separated by ", " before a number.
std::vector<std::pair<u32, std::string>> statesInName(const std::string& name)
{
    static const std::regex state("(?:^|, )([0-9]+) ((?:(?!, [0-9]+ ).)+)");
    std::vector<std::pair<u32, std::string>> states;
    const size_t list = name.find(": 0 ");
    if (list == std::string::npos)
        return states;
    const std::string text = name.substr(list + 2, name.find(';', list) - list - 2);
    for (auto match = std::sregex_iterator(text.begin(), text.end(), state); match != std::sregex_iterator(); ++match) {
        std::string words = (*match)[2].str();
        words[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(words[0])));
        states.emplace_back(static_cast<u32>(std::stoul((*match)[1].str())), std::move(words));
    }
    return states;
}

const RegisterRow& rowOf(CqdBaseApp& app, u32 array, u32 index)
{
    const RegisterArray* const registers = app.Registers().find(array);
    for (const RegisterRow* row : registers ? registers->rows() : std::vector<const RegisterRow*>())
        if (index >= row->first() && index - row->first() < row->count())
            return *row;
    throw std::logic_error(
        fmt::format("app type {} has no register {}.{}", static_cast<int>(app.GetType()), array, index));
}

/// The unit of a row as a value element takes it: the label of the units row it names, or the unit itself when it
/// is one; a range or a remark is no unit.
void describeUnit(pugi::xml_node value, const std::string& unit)
{
    static const std::regex unitsRow("units row ([0-9]+)");
    static const std::regex plainUnit("[^\\s,']+( [^\\s,']+)?");
    std::smatch match;
    if (std::regex_match(unit, match, unitsRow))
        value.append_attribute("unitReg") = fmt::format("{}.{}", UnitsRegister::label.array, match[1].str()).c_str();
    else if (std::regex_match(unit, plainUnit) && unit.find(" to ") == std::string::npos)
        value.append_attribute("unit") = unit.c_str();
}

/// A plunger lift's pressures are in the units of the meter run that its register names.
constexpr std::string_view meterPressure = "meter's pressure";

void appendStates(pugi::xml_node value, const std::vector<std::pair<u32, std::string>>& states)
{
    for (const auto& [number, words] : states) {
        pugi::xml_node state = value.append_child("State");
        state.append_attribute("value") = number;
        state.append_attribute("text") = words.c_str();
    }
}

/// The name and the states of a value that an operator card shows: a list of the values' meanings after a colon
/// ("Mass source: 0 pulses, 1 the interface") is taken apart into states.
void describeShown(pugi::xml_node value, const RegisterRow& row, const OperatorValue& shown)
{
    const std::string name = shownName(row.name());
    value.attribute("name") =
        (shown.name.empty() ? name.substr(0, name.find(": 0 ")) : std::string(shown.name)).c_str();
    std::vector<std::pair<u32, std::string>> states = statesInName(row.name());
    if (!shown.states.empty())
        states.clear();
    for (u32 number = 0; number < shown.states.size(); ++number)
        states.emplace_back(number, shown.states[number]);
    appendStates(value, states);
}

/// Of an operator card when `card` is set, else of the layout's settings, which name a value as its row does.
void appendValue(pugi::xml_node parent, CqdBaseApp& app, std::string_view reg, const OperatorValue& shown, bool card,
                 CqdBaseApp* meter = nullptr)
{
    const RegisterRow& row = rowOf(app, shown.reg.array, shown.reg.index);
    pugi::xml_node value = parent.append_child("Value");
    value.append_attribute("reg") = std::string(reg).c_str();
    value.append_attribute("name") = shownName(row.name()).c_str();
    if (card)
        describeShown(value, row, shown);
    if (!shown.unit.empty()) {
        value.append_attribute("unit") = std::string(shown.unit).c_str();
        return;
    }
    if (row.unit() != meterPressure || !isInCategory(app.GetType(), AppCategory::PlungerLift) || !meter) {
        describeUnit(value, row.unit());
        return;
    }
    const RegisterRow& pressure = rowOf(*meter, TubeRegister::staticPressure.array, TubeRegister::staticPressure.index);
    describeUnit(value, pressure.unit());
    value.append_attribute("unitApp") =
        fmt::format("{}.{}", PlungerRegister::tubeApp.array, PlungerRegister::tubeApp.index).c_str();
}

std::string textOf(const pugi::xml_document& document)
{
    struct Collect : pugi::xml_writer {
        std::string text;
        void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    } collected;
    document.save(collected, "  ", pugi::format_indent);
    return collected.text;
}

std::vector<OperatorValue> meterRunValues(const MeterResults& results)
{
    std::vector<OperatorValue> values{{TubeRegister::staticPressure}};
    if (results.differentialPressure)
        values.push_back({*results.differentialPressure});
    if (results.pulses)
        values.push_back({*results.pulses});
    for (const AppRegister value : {TubeRegister::temperature, results.shownFlowRate, results.volumeToday,
                                    results.volumeYesterday, results.accumulatedVolume})
        values.push_back({value});
    return values;
}

constexpr std::string_view plungerStates[] = {"Failed",           "Closing the valve", "Valve closed",
                                              "Plunger arriving", "Blow valve open",   "Plunger arrived",
                                              "After flow"};
constexpr std::string_view shutdownStates[] = {"Disabled", "Manual", "Running", "Starting", "Shut down"};
constexpr std::string_view noYes[] = {"No", "Yes"};

} // namespace

std::vector<OperatorValue> operatorValuesOf(AppType type)
{
    if (const MeterResults* const results = meterResultsOf(type)) {
        std::vector<OperatorValue> values = meterRunValues(*results);
        if (type == AppType::CoriolisRun)
            values.push_back({CoriolisRunRegister::massSource});
        return values;
    }
    if (isInCategory(type, AppCategory::PlungerLift))
        return {{PlungerRegister::state, "Plunger state", {}, plungerStates},
                {PlungerRegister::casing, "Casing pressure"},
                {PlungerRegister::tubing, "Tubing pressure"},
                {PlungerRegister::runningTimer},
                {PlungerRegister::arrivalTimer, "Arrival timer"}};
    switch (type) {
    case AppType::Io: return {{IoRegister::batteryVoltage}, {IoRegister::chargerVoltage}};
    case AppType::Valve: return {{ValveRegister::analogPosition, "Valve position"}, {ValveRegister::flowSetpoint}};
    case AppType::TankGauge:
        return {{TankRegister::tankCount, "Number of tanks"}, {TankRegister::level, "Level of tank 1", "in"}};
    case AppType::Shutdown:
        return {{ShutdownRegister::systemState, {}, {}, shutdownStates}, {ShutdownRegister::tripped, {}, {}, noYes}};
    default: return {};
    }
}

std::string operatorAppDefinitions(std::span<CqdBaseApp* const> apps)
{
    pugi::xml_document document;
    pugi::xml_node definitions = document.append_child("AppDefs");
    const auto meter = std::ranges::find_if(apps, [](CqdBaseApp* app) { return meterResultsOf(app->GetType()); });
    for (CqdBaseApp* const app : apps) {
        pugi::xml_node definition = definitions.append_child("AppDef");
        definition.append_attribute("type") = static_cast<int>(app->GetType());
        for (const OperatorValue& value : operatorValuesOf(app->GetType()))
            appendValue(definition, *app, fmt::format("{}.{}", value.reg.array, value.reg.index), value, true,
                        meter == apps.end() ? nullptr : *meter);
    }
    return textOf(document);
}

std::string layoutTemplateNodes(CqdBaseApp& system, CqdBaseApp& web)
{
    pugi::xml_document document;
    const auto ofWeb = [&](pugi::xml_node parent, AppRegister value) {
        appendValue(parent, web, fmt::format("@.{}.{}", value.array, value.index), {value}, false);
    };
    const auto ofSystem = [&](pugi::xml_node parent, RegAddr value) {
        appendValue(parent, system, fmt::format("{}.{}.{}", +value.app, +value.array, u32{value.index}),
                    {{value.array, value.index}}, false);
    };
    pugi::xml_node configuration = document.append_child("Configuration");
    for (const AppRegister value : {WebRegister::loginRequired, WebRegister::httpsEnabled, WebRegister::sessionMinutes})
        ofWeb(configuration, value);
    pugi::xml_node upgrade = document.append_child("Upgrade");
    for (const RegAddr value :
         {SystemRegister::deployStatus, SystemRegister::deployTime, SystemRegister::deployMessage})
        ofSystem(upgrade, value);
    for (const AppRegister value : {WebRegister::percentReceived, WebRegister::abortSignal})
        ofWeb(upgrade, value);
    return textOf(document);
}

} // namespace qd
