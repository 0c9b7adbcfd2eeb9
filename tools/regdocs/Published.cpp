#include "Published.h"

#include "framework/AppTable.h"
#include "framework/RegisterTable.h"

#include <algorithm>
#include <filesystem>
#include <fmt/core.h>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace qd::regdocs {
namespace {

/// Whose registers each group names: a register of a group of any slot must be a row of each of these types.
const std::map<std::string, std::vector<AppType>> groupOwners = {
    {"TubeRegister", {AppType::OrificeRun, AppType::LinearRun}},
    {"DpRegister", {AppType::OrificeRun}},
    {"MeterInputs", {AppType::OrificeRun, AppType::LinearRun}},
    {"AlarmAppRegister", {AppType::Alarms}},
    {"CommRegister", {AppType::Communications}},
    {"IoRegister", {AppType::Io}},
    {"DisplayRegister", {AppType::Display}},
    {"WebRegister", {AppType::Web}},
    {"TransmitterRegister", {AppType::Transmitters}},
    {"ValveRegister", {AppType::Valve}},
    {"PlungerRegister", {AppType::Plunger}},
    {"UnitsRegister", {AppType::OrificeRun, AppType::LinearRun, AppType::UnitsConversion}},
    {"TankRegister", {AppType::TankGauge}},
    {"ShutdownRegister", {AppType::Shutdown}},
    {"CoriolisRegister", {AppType::CoriolisInterface}},
    {"CoriolisRunRegister", {AppType::CoriolisRun}},
    {"HostRegister", {AppType::HostInterface}},
    {"PumpRegister", {AppType::Pump}},
    {"Nist14Register", {AppType::Nist14GasRun, AppType::Nist14LiquidRun}},
    {"PadRegister", {AppType::PadController}},
    {"FacilityRegister", {AppType::Facility}},
    {"HoldingRegister", {AppType::HoldingRegisters}},
    {"ConversionRegister", {AppType::UnitsConversion}},
    {"TrendRegister", {AppType::Trend, AppType::AnalysisTrend}},
    {"IecRegister", {AppType::Iec}},
    {"OperationsRegister", {AppType::Operations}},
    {"PidRegister", {AppType::Pid}},
    {"GasLiftRegister", {AppType::GasLift}},
    {"PulseRegister", {AppType::PulseAccumulator}},
    {"OilTransferRegister", {AppType::OilTransfer}},
    {"ChromatographRegister", {AppType::ThermsMaster, AppType::KroClient}},
    {"ChromatographSlaveRegister", {AppType::ThermsSlave}},
    {"EnronRegister", {AppType::EnronInterface}},
};

/// Apps whose folders publish the registers that others read before the app itself is built. Their names go to the
/// pages; there is no table yet to hold them against.
const std::vector<AppType> yetToBeBuilt = {};

const std::map<std::string, std::vector<RegType>> typeWords = {
    {"u8", {RegTypeUCHAR, RegTypeBOOL}},
    {"s8", {RegTypeSCHAR}},
    {"u16", {RegTypeUINT}},
    {"s16", {RegTypeSINT}},
    {"u32", {RegTypeULONG}},
    {"s32", {RegTypeSLONG}},
    {"u64", {RegTypeUINT64}},
    {"s64", {RegTypeSINT64}},
    {"f32", {RegTypeFLOAT}},
    {"f64", {RegTypeDOUBLE}},
    {"text", {RegTypeSTRING}},
    {"address", {RegTypeREGISTER}},
    {"StatusFloat", {RegTypeSTATUSFLOAT}},
    {"record", {RegTypeRECORD}},
};

std::string contentOf(const std::filesystem::path& path)
{
    std::ostringstream content;
    content << std::ifstream(path).rdbuf();
    return content.str();
}

/// A header that needs no more than an address, or other published headers.
bool isPublishedHeader(const std::string& text)
{
    static const std::regex include(R"re(#include "([^"]+)")re");
    for (auto match = std::sregex_iterator(text.begin(), text.end(), include); match != std::sregex_iterator();
         ++match) {
        const std::string named = (*match)[1];
        if (named != "qdCommon/RegAddr.h" && !named.ends_with("Registers.h"))
            return false;
    }
    return true;
}

void readHeader(const std::string& relative, const std::string& text, std::vector<PublishedRegister>& out)
{
    static const std::regex namespaceLine(R"(^namespace (?:qd::)?(\w+) \{)");
    static const std::regex fixed(R"(^constexpr RegAddr (\w+)\{(\d+), (\d+), (\d+)\}; *///< (\w+))");
    static const std::regex ofAnySlot(R"(^constexpr (?:AppRegister|OwnRegister) (\w+)\{(\d+), (\d+)\}; *///< (\w+))");
    std::string group;
    std::istringstream lines(text);
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, match, namespaceLine) && match[1] != "qd")
            group = match[1];
        else if (std::regex_search(line, match, fixed))
            out.push_back({relative, group, match[1], std::stoi(match[2]), unsigned(std::stoul(match[3])),
                           unsigned(std::stoul(match[4])), match[5]});
        else if (std::regex_search(line, match, ofAnySlot))
            out.push_back({relative, group, match[1], -1, unsigned(std::stoul(match[2])),
                           unsigned(std::stoul(match[3])), match[4]});
    }
}

const RegisterRow* rowOf(const RegisterArray& array, unsigned index)
{
    for (const RegisterRow* row : array.rows())
        if (index >= row->first() && index - row->first() < row->count())
            return row;
    return nullptr;
}

std::optional<std::string> complaintAbout(const PublishedRegister& published, u32 slot)
{
    const std::string where = fmt::format("{}: {}::{} ({}.{})", published.header, published.group, published.name,
                                          published.array, published.index);
    const AppRef app = getApp(slot);
    const RegisterArray* const array = app ? app->Registers().find(published.array) : nullptr;
    if (!array || !rowOf(*array, published.index))
        return fmt::format("{} is no register of {}", where, app ? app->GetName() : "an empty slot");
    const auto types = typeWords.find(published.type);
    if (types == typeWords.end())
        return fmt::format("{}: \"{}\" is no type", where, published.type);
    if (!array->typeVaries() && std::ranges::count(types->second, array->type()) == 0)
        return fmt::format("{} is not {} in {}", where, published.type, app->GetName());
    return std::nullopt;
}

/// "0.0.4" for a register of a fixed slot, [0, 3] for one of any.
std::string addressOf(const PublishedRegister& published, std::string_view open, std::string_view close)
{
    return published.slot >= 0 ? fmt::format("\"{}.{}.{}\"", published.slot, published.array, published.index)
                               : fmt::format("{}{}, {}{}", open, published.array, published.index, close);
}

std::map<std::string, std::vector<const PublishedRegister*>> byGroup(const std::vector<PublishedRegister>& registers)
{
    std::map<std::string, std::vector<const PublishedRegister*>> groups;
    for (const PublishedRegister& published : registers)
        groups[published.group].push_back(&published);
    return groups;
}

constexpr std::string_view writtenBy = "Written by tools/regdocs from the apps' published registers: do not edit.";

} // namespace

std::vector<PublishedRegister> readPublishedRegisters(const std::string& sourceFolder)
{
    std::vector<std::filesystem::path> headers;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sourceFolder))
        if (entry.path().filename().string().ends_with("Registers.h"))
            headers.push_back(entry.path());
    std::ranges::sort(headers);
    std::vector<PublishedRegister> registers;
    for (const auto& header : headers)
        if (const std::string text = contentOf(header); isPublishedHeader(text))
            readHeader(std::filesystem::relative(header, sourceFolder).string(), text, registers);
    return registers;
}

std::vector<std::string> checkPublishedRegisters(const std::vector<PublishedRegister>& registers)
{
    std::vector<std::string> complaints;
    for (const PublishedRegister& published : registers) {
        std::vector<u32> slots;
        if (published.slot >= 0)
            slots.push_back(published.slot);
        else if (const auto owners = groupOwners.find(published.group); owners != groupOwners.end())
            for (const AppType type : owners->second) {
                if (std::ranges::count(yetToBeBuilt, type) == 0)
                    slots.push_back(findAppOfType(type));
            }
        else
            complaints.push_back(fmt::format("{}: group {} names no app type in tools/regdocs/Published.cpp",
                                             published.header, published.group));
        for (const u32 slot : slots)
            if (auto complaint = complaintAbout(published, slot))
                complaints.push_back(std::move(*complaint));
    }
    return complaints;
}

std::string publishedScript(const std::vector<PublishedRegister>& registers)
{
    std::string text = fmt::format(
        "// {}\n// A register of a fixed slot is its address; one of any slot is [array, index].\n", writtenBy);
    for (const auto& [group, members] : byGroup(registers)) {
        text += fmt::format("\nexport const {} = Object.freeze({{\n", group);
        for (const PublishedRegister* published : members)
            text += fmt::format("  {}: {},\n", published->name, addressOf(*published, "Object.freeze([", "])"));
        text += "});\n";
    }
    return text + R"(
/** The address `steps` registers further on, as of the app in slot n: `nth(SystemRegister.appNames, slot)`. */
export function nth(address, steps) {
  const [slot, array, index] = address.split(".").map(Number);
  return `${slot}.${array}.${index + steps}`;
}

/** The address of a register of any slot, as of the run in slot 10: `inSlot(TubeRegister.staticPressure, 10)`. */
export function inSlot([array, index], slot) {
  return `${slot}.${array}.${index}`;
}
)";
}

std::string publishedLuaLibrary(const std::vector<PublishedRegister>& registers)
{
    std::string text = fmt::format(
        "-- {}\n-- A register of a fixed slot is its address; one of any slot is {{array, index}}.\n\nreturn {{\n",
        writtenBy);
    for (const auto& [group, members] : byGroup(registers)) {
        text += fmt::format("    {} = {{\n", group);
        for (const PublishedRegister* published : members)
            text += fmt::format("        {} = {},\n", published->name, addressOf(*published, "{", "}"));
        text += "    },\n";
    }
    return text + R"(    -- The address `steps` registers further on.
    nth = function(address, steps)
        local slot, array, index = address:match("^(%d+)%.(%d+)%.(%d+)$")
        return string.format("%d.%d.%d", slot, array, index + steps)
    end,
    -- The address of a register of any slot.
    inSlot = function(register, slot)
        return string.format("%d.%d.%d", slot, register[1], register[2])
    end,
}
)";
}

} // namespace qd::regdocs
