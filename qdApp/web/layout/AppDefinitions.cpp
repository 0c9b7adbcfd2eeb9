#include "web/layout/AppDefinitions.h"

#include "control/plunger/PlungerRegisters.h"
#include "control/shutdown/ShutdownRegisters.h"
#include "control/valve/ValveRegisters.h"
#include "devices/tank/TankRegisters.h"
#include "framework/RegisterTable.h"
#include "io/IoRegisters.h"
#include "measurement/MeterResults.h"
#include "system/SystemRegisters.h"
#include "units/UnitsRegisters.h"
#include "web/WebRegisters.h"

#include <algorithm>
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
    return name.substr(0, std::min(name.find(';'), name.find(", as ")));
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

void appendValue(pugi::xml_node parent, CqdBaseApp& app, std::string_view reg, u32 array, u32 index,
                 CqdBaseApp* meter = nullptr)
{
    const RegisterRow& row = rowOf(app, array, index);
    pugi::xml_node value = parent.append_child("Value");
    value.append_attribute("reg") = std::string(reg).c_str();
    value.append_attribute("name") = shownName(row.name()).c_str();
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

std::vector<AppRegister> meterRunValues(const MeterResults& results)
{
    std::vector<AppRegister> values{TubeRegister::staticPressure};
    if (results.differentialPressure)
        values.push_back(*results.differentialPressure);
    if (results.pulses)
        values.push_back(*results.pulses);
    values.insert(values.end(), {TubeRegister::temperature, results.shownFlowRate, results.volumeToday,
                                 results.volumeYesterday, results.accumulatedVolume});
    return values;
}

} // namespace

std::vector<AppRegister> operatorValuesOf(AppType type)
{
    if (const MeterResults* const results = meterResultsOf(type))
        return meterRunValues(*results);
    if (isInCategory(type, AppCategory::PlungerLift))
        return {PlungerRegister::state, PlungerRegister::casing, PlungerRegister::tubing, PlungerRegister::runningTimer,
                PlungerRegister::arrivalTimer};
    switch (type) {
    case AppType::Io: return {IoRegister::batteryVoltage, IoRegister::chargerVoltage};
    case AppType::Valve: return {ValveRegister::analogPosition, ValveRegister::flowSetpoint};
    case AppType::TankGauge: return {TankRegister::tankCount, TankRegister::level};
    case AppType::Shutdown: return {ShutdownRegister::systemState, ShutdownRegister::tripped};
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
        for (const AppRegister value : operatorValuesOf(app->GetType()))
            appendValue(definition, *app, fmt::format("{}.{}", value.array, value.index), value.array, value.index,
                        meter == apps.end() ? nullptr : *meter);
    }
    return textOf(document);
}

std::string layoutTemplateNodes(CqdBaseApp& system, CqdBaseApp& web)
{
    pugi::xml_document document;
    const auto ofWeb = [&](pugi::xml_node parent, AppRegister value) {
        appendValue(parent, web, fmt::format("@.{}.{}", value.array, value.index), value.array, value.index);
    };
    const auto ofSystem = [&](pugi::xml_node parent, RegAddr value) {
        appendValue(parent, system, fmt::format("{}.{}.{}", +value.app, +value.array, u32{value.index}), value.array,
                    value.index);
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
