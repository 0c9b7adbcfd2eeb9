#include "web/layout/AppDefinitions.h"

#include "control/plunger/PlungerRegisters.h"
#include "framework/RegisterTable.h"
#include "measurement/MeterResults.h"
#include "system/SystemRegisters.h"
#include "units/UnitTable.h"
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

std::string addressText(AppRegister reg)
{
    return fmt::format("{}.{}", reg.array, reg.index);
}

/// The numbered meanings after ": 0 ", each a number, a blank and its words, separated by ", " before a number. A row
/// of many registers lists there what each index holds, which is no meaning of a value.
std::vector<std::pair<u32, std::string>> statesInName(const RegisterRow& row)
{
    const std::string& name = row.name();
    static const std::regex state("(?:^|, )([0-9]+) ((?:(?!, [0-9]+ ).)+)");
    std::vector<std::pair<u32, std::string>> states;
    const size_t list = name.find(": 0 ");
    if (list == std::string::npos || row.count() != 1)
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
/// is one; a range or a remark is no unit, and neither is the name of a quantity whose unit the app does not know.
void describeUnit(pugi::xml_node value, const std::string& unit)
{
    static const std::regex unitsRow("units row ([0-9]+)");
    static const std::regex plainUnit("[^\\s,']+( [^\\s,']+)?");
    static const std::regex quantity("(level|volume|drive)(/[a-z]+)?|[0-9]+ characters");
    std::smatch match;
    if (std::regex_match(unit, match, unitsRow))
        value.append_attribute("unitReg") = fmt::format("{}.{}", UnitsRegister::label.array, match[1].str()).c_str();
    else if (std::regex_match(unit, plainUnit) && unit.find(" to ") == std::string::npos &&
             !std::regex_match(unit, quantity))
        value.append_attribute("unit") = unit.c_str();
}

void appendStates(pugi::xml_node value, const std::vector<StateText>& states, const char* tag = "State")
{
    for (const auto& [number, words] : states) {
        pugi::xml_node state = value.append_child(tag);
        state.append_attribute("value") = number;
        state.append_attribute("text") = std::string(words).c_str();
    }
}

/// Every unit of the class, by its code, as the device's unit table names it.
std::vector<std::string> unitLabels(UnitClass unitClass)
{
    std::vector<std::string> labels;
    for (u8 code = 0; unitTable().HasUnit(unitClass, code); ++code)
        labels.push_back(unitTable().MakeLabel(unitClass, {code}));
    return labels;
}

void appendUnitsOfClass(pugi::xml_node value, UnitClass unitClass, const char* tag)
{
    const std::vector<std::string> labels = unitLabels(unitClass);
    for (size_t code = 0; code < labels.size(); ++code) {
        pugi::xml_node choice = value.append_child(tag);
        choice.append_attribute("value") = code;
        choice.append_attribute("text") = labels[code].c_str();
    }
}

/// The units that a code register selects: as the card lists them, a class of the unit table, or what the code's
/// row lists.
void describeCodedUnit(pugi::xml_node value, CqdBaseApp& app, const OperatorValue& shown)
{
    value.append_attribute("unitBy") = addressText(*shown.unitBy).c_str();
    if (shown.gaugeBy)
        value.append_attribute("gaugeBy") = addressText(*shown.gaugeBy).c_str();
    if (shown.unitClass) {
        appendUnitsOfClass(value, *shown.unitClass, "Unit");
        if (shown.gaugeBy && *shown.unitClass == UnitClass::Pressure)
            appendUnitsOfClass(value, UnitClass::GagePressure, "GaugeUnit");
        return;
    }
    if (!shown.units.empty())
        return appendStates(value, {shown.units.begin(), shown.units.end()}, "Unit");
    const auto listed = statesInName(rowOf(app, shown.unitBy->array, shown.unitBy->index));
    for (const auto& [code, label] : listed)
        appendStates(value, {{static_cast<s32>(code), label}}, "Unit");
}

/// A unit that the card gives: its text, the register of its label, or the register whose code selects it.
bool describeGivenUnit(pugi::xml_node value, CqdBaseApp& app, const OperatorValue& shown)
{
    if (!shown.unit.empty())
        value.append_attribute("unit") = std::string(shown.unit).c_str();
    else if (shown.unitLabel)
        value.append_attribute("unitReg") = addressText(*shown.unitLabel).c_str();
    else if (shown.unitBy)
        describeCodedUnit(value, app, shown);
    else
        return false;
    if (shown.unitsOf)
        value.append_attribute("unitApp") = addressText(*shown.unitsOf).c_str();
    return true;
}

/// How the apps write a time of the clock's 0, which stands for none: month, day and year of two digits, then the time.
constexpr const char* timeTextOfZero = "01/01/70 00:00:00";

/// A plunger lift's pressures are in the units of the meter run that its register names.
constexpr std::string_view meterPressure = "meter's pressure";

/// The name, the states and the scale of a value that an operator card shows: a list of the values' meanings after
/// a colon ("Transfer state: 0 idle, 1 rising") is taken apart into states.
void describeShown(pugi::xml_node value, const RegisterRow& row, const OperatorValue& shown)
{
    const std::string name = shownName(row.name());
    value.attribute("name") =
        (shown.name.empty() ? name.substr(0, name.find(": 0 ")) : std::string(shown.name)).c_str();
    const auto inName = statesInName(row);
    std::vector<StateText> states(shown.states.begin(), shown.states.end());
    if (states.empty())
        for (const auto& [number, words] : inName)
            states.push_back({static_cast<s32>(number), words});
    appendStates(value, states);
    const auto appendText = [&](const char* text, std::string_view words) {
        pugi::xml_node state = value.append_child("State");
        state.append_attribute("value") = text;
        state.append_attribute("text") = std::string(words).c_str();
    };
    if (shown.neverAtZero)
        appendText(timeTextOfZero, "Never");
    if (!shown.whenEmpty.empty())
        appendText("", shown.whenEmpty);
    if (shown.scale != 1)
        value.append_attribute("scale") = shown.scale;
    if (shown.decimals)
        value.append_attribute("decimals") = *shown.decimals;
    if (shown.shownWhile)
        value.append_attribute("while") = addressText(*shown.shownWhile).c_str();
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
    if (describeGivenUnit(value, app, shown))
        return;
    if (row.unit() != meterPressure || !isInCategory(app.GetType(), AppCategory::PlungerLift) || !meter) {
        describeUnit(value, row.unit());
        return;
    }
    const RegisterRow& pressure = rowOf(*meter, TubeRegister::staticPressure.array, TubeRegister::staticPressure.index);
    describeUnit(value, pressure.unit());
    value.append_attribute("unitApp") = addressText(PlungerRegister::tubeApp).c_str();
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

} // namespace

std::string operatorAppDefinitions(std::span<CqdBaseApp* const> apps)
{
    pugi::xml_document document;
    pugi::xml_node definitions = document.append_child("AppDefs");
    const auto meter = std::ranges::find_if(apps, [](CqdBaseApp* app) { return meterResultsOf(app->GetType()); });
    for (CqdBaseApp* const app : apps) {
        pugi::xml_node definition = definitions.append_child("AppDef");
        definition.append_attribute("type") = static_cast<int>(app->GetType());
        if (servesTheDevice(app->GetType()))
            definition.append_attribute("kind") = "device";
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
