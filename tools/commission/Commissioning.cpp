/*
 * Turns a parsed site file into the storage of a device that is ready for service. commission()
 * opens a stepped board on the root, and setUpApps() starts a program on it, creates the apps of
 * all headings and then applies the lines one by one as register writes, names, Modbus maps and
 * polls, trends or input values. Once the configuration is saved and that program is gone, the
 * cold files are copied over the data root and the factory copy, and the clock is set on a fresh
 * board. A faulty line ends the work with a SiteError, a failed write with a plain runtime_error.
 */
#include "Commissioning.h"

#include "../AppKeywords.h"
#include "AllApps.h"
#include "comm/CommRegisters.h"
#include "comm/modbus/ModbusMap.h"
#include "comm/modbus/PollRequest.h"
#include "framework/AppLifecycle.h"
#include "framework/AppTable.h"
#include "framework/NumberTypes.h"
#include "framework/Program.h"
#include "framework/RegisterTable.h"
#include "framework/Registers.h"
#include "measurement/TrendDefinition.h"
#include "platform/Board.h"
#include "platform/Inputs.h"
#include "qdCommon/Files.h"
#include "units/SuBaseApp.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fmt/core.h>

namespace qd::site {
namespace {

// Polls use these kinds as they are, but addMap casts them to MapDataType, so the numbers of the
// two enums must agree for each kind listed.
constexpr std::pair<ValueKind, std::string_view> kindKeywords[] = {
    {ValueKind::UInt16, "u16"}, {ValueKind::UInt32, "u32"},       {ValueKind::Float, "float"},
    {ValueKind::Bit, "bit"},    {ValueKind::Structure, "record"},
};

// The keywords passed on the way are collected for the message, so an unknown "s8" is answered
// with "'s8' is none of: u16 u32 float bit record". No return follows, as reject() does not come
// back.
template <class Meaning, size_t N>
Meaning lookUp(const std::pair<Meaning, std::string_view> (&keywords)[N], std::string_view word, const Line& line)
{
    std::string known;
    for (const auto& [meaning, keyword] : keywords) {
        if (keyword == word)
            return meaning;
        known += fmt::format(" {}", keyword);
    }
    line.reject(fmt::format("'{}' is none of:{}", word, known));
}

// Not a SiteError, because a failed write is not the fault of a line in the site file.
void must(bool succeeded, std::string_view what)
{
    if (!succeeded)
        throw std::runtime_error(fmt::format("cannot write {}", what));
}

bool isInputs(const Section& section)
{
    return section.heading.words == std::vector<std::string>{"inputs"};
}

u8 slotOf(const Line& heading)
{
    // Every heading other than [inputs] ends up here, so a misspelt one is rejected too. The size
    // is tested first, since the words are then read by position; createApp looks at the third.
    if (heading.words.size() != 3 || heading.words[0] != "slot")
        heading.reject("expected [inputs] or [slot NUMBER KIND]");
    return static_cast<u8>(heading.toWholeNumber(heading.words[1], 0, getAppCount() - 1));
}

/// The word of a site file for the kind, or the kind's name where a site file cannot make it.
std::string keywordOf(AppType type)
{
    const auto* const known = std::ranges::find(appKeywords, type, &std::pair<AppType, std::string_view>::first);
    return std::string(known == std::end(appKeywords) ? getAppTypeName(type) : known->second);
}

/// The slots without an app, as runs: "5, 12 to 253". The first four always hold the system and its ports.
std::string freeSlots()
{
    // A free slot right after the last run extends it, any other starts a new one: 5, 12, 13 and
    // 14 become {5, 5} and {12, 14}, printed as "5, 12 to 14".
    std::vector<std::pair<u32, u32>> runs;
    for (u32 slot = 4; slot < getAppCount(); ++slot) {
        if (getApp(slot))
            continue;
        if (!runs.empty() && runs.back().second + 1 == slot)
            runs.back().second = slot;
        else
            runs.emplace_back(slot, slot);
    }
    std::string text;
    for (const auto& [first, last] : runs)
        text += (text.empty() ? "" : ", ") +
                (first == last ? fmt::format("{}", first) : fmt::format("{} to {}", first, last));
    return text.empty() ? "none" : text;
}

void createApp(const Line& heading)
{
    const u8 slot = slotOf(heading);
    const AppType type = lookUp(appKeywords, heading.words[2], heading);
    // An app of the same kind that is already in the slot is kept and gets the lines of the
    // section; one of another kind is not replaced.
    if (!getApp(slot))
        createAppInSlot(slot, type);
    else if (getAppType(slot) != type)
        heading.reject(
            fmt::format("slot {} already holds an app of another kind ({}); the slots free for a new app: {}", slot,
                        keywordOf(getAppType(slot)), freeSlots()));
    // The slot is looked at again because a creation that was turned down shows only in its still
    // being empty.
    if (!getApp(slot))
        heading.reject("the device does not take this app, or not a second one");
}

/// An array that the app's table declares has no other registers than its rows; others are served by code, and
/// their indexes are for the app to judge.
bool exists(RegAddr address)
{
    if (getRegisterSize(address.app, address.array) == 0)
        return false;
    const AppRef app = getApp(address.app);
    const RegisterArray* const array = app ? app->Registers().find(address.array) : nullptr;
    return !array || array->declares(address.index);
}

// Hands the address back so that the check can wrap an address where it is used.
RegAddr existing(RegAddr address, const Line& line)
{
    if (!exists(address))
        line.reject(fmt::format("there is no register {}", formatDottedAddress(address)));
    return address;
}

std::vector<RegAddr> existingAddresses(const Line& line)
{
    std::vector<RegAddr> list = line.addresses();
    for (const RegAddr address : list)
        existing(address, line);
    return list;
}

bool fits(double number, RegType type)
{
    bool result = false;
    // The limits are compared as doubles, before any conversion. For a u16, 65535 passes, while
    // 65536, -1 and 2.5 do not. lowest() is needed because min() of a floating type is its
    // smallest positive number. For a type that does not reach the lambda the result stays false.
    withNumberType(type, [&]<class T>(T) {
        result = number >= static_cast<double>(std::numeric_limits<T>::lowest()) &&
                 number <= static_cast<double>(std::numeric_limits<T>::max()) &&
                 (std::is_floating_point_v<T> || number == std::floor(number));
    });
    return result;
}

void writeSetting(u8 slot, const Line& line)
{
    line.allowAttributes({});
    // The site file leaves out the slot: "0.6" in the section of slot 7 becomes "7.0.6".
    const RegAddr address = existing(line.toAddress(fmt::format("{}.{}", slot, line.words[0])), line);
    const RegType type = getRegisterType(slot, address.array);
    // Stays 0 when a text is too long or a number does not fit, so that these share the rejection
    // below with a write that the register refuses.
    u32 taken = 0;
    if (type == RegTypeREGISTER) {
        // A reference is followed later, by the app that holds it: one that leads nowhere reads nothing for ever.
        const RegAddr target = line.toAddress(line.value);
        // A null address skips the check, so a line can leave the reference empty.
        if (!isNullRegAddr(target))
            existing(target, line);
        taken = writeRegister(address, bytesOf(target));
    } else if (type == RegTypeSTRING)
        taken = line.value.size() < sizeof(RegText) ? writeRegString(address, line.value) : 0;
    else if (const double number = line.toNumber(line.value); fits(number, type))
        taken = writeRegDouble(address, number);
    if (taken == 0)
        line.reject(fmt::format("register {} does not take '{}'", formatDottedAddress(address), line.value));
}

void setName(u8 slot, const Line& line)
{
    // The call takes the slot plus one: slot 0 is passed as 1.
    if (!setAppName(slot + 1u, line.value))
        line.reject("this app keeps no name");
}

/// Named after the line, so that the device takes the files in the order of the site file.
std::string modbusFile(u8 slot, const Line& line, std::string_view extension)
{
    // The category is tested before the register is read, as other kinds of app have no such
    // folder here. Lines are applied in file order, so the one that sets the protocol must stand
    // above the maps and polls of its section.
    const std::string folder = isInCategory(getAppType(slot), AppCategory::Communication)
                                   ? regString(CommRegister::modbusFolder.in(slot))
                                   : "";
    if (folder.empty())
        line.reject("this needs a communications app whose protocol (0.6) is set");
    // Padding to four digits makes the order of names that of lines: 0009.MRM comes before
    // 0012.MRM.
    return joinPath(folder, fmt::format("{:04}.{}", line.number, extension));
}

void addMap(u8 slot, const Line& line)
{
    line.allowAttributes({"from", "as"});
    const ModbusMap map{static_cast<MapDataType>(lookUp(kindKeywords, line.required("as"), line)),
                        static_cast<u16>(line.toWholeNumber(line.required("from"), 0, 0xFFFF)),
                        existingAddresses(line)};
    // The range check on "from" covers just the first Modbus address. Encoding the map and parsing
    // it back tests the whole of it before a file is written.
    if (!parseMapFile(encodeMapFile(map)))
        line.reject("this map does not fit the Modbus addresses");
    must(writeMapFile(modbusFile(slot, line, "MRM"), map), "a map");
}

void addPoll(u8 slot, const Line& line)
{
    line.allowAttributes({"station", "function", "from", "as", "every", "status"});
    // "every" and "status" are optional; without them the request keeps its own defaults.
    PollRequest request;
    request.station = static_cast<u8>(line.toWholeNumber(line.required("station"), 0, 0xFF));
    request.function = static_cast<ModbusFunction>(line.toWholeNumber(line.required("function"), 1, 16));
    request.firstRegister = static_cast<u16>(line.toWholeNumber(line.required("from"), 0, 0xFFFF));
    request.kind = lookUp(kindKeywords, line.required("as"), line);
    if (const auto seconds = line.attribute("every"))
        request.setInterval(line.toWholeNumber(*seconds, 1, 0xFFFFFFFF));
    if (const auto status = line.attribute("status"))
        request.status = existing(line.toAddress(*status), line);
    for (const RegAddr address : existingAddresses(line))
        request.add(address);
    must(writeRequestFile(modbusFile(slot, line, "MRB"), request), "a request");
}

/// Each register is sampled every second and logged as its average.
void addTrend(u8 slot, const Line& line)
{
    line.allowAttributes({"named", "every", "keeping"});
    const std::string_view name = line.required("named");
    if (getAppType(slot) != AppType::Trend || !isPlainName(name) || name.size() >= trendNameSize)
        line.reject("this needs a trend app, and a short name that a file can have");
    const std::vector<RegAddr> sources = existingAddresses(line);
    // A record is its time followed by one float for each register, so three registers take
    // sizeof(LocalSeconds) + 12 bytes.
    const auto recordSize = static_cast<u32>(sizeof(LocalSeconds) + sources.size() * sizeof(float));

    const AppRef app = getApp(slot);
    File file = fileCreate(app->MakeAppPath(name));
    // The header goes first, and itemCount must match the item definitions that the loop below
    // appends, one for each source.
    file.writeValue(TrendDefinitionFile{{app->GetType(), app->GetVersion()},
                                        name,
                                        {.recordSize = recordSize,
                                         .capacity = line.toWholeNumber(line.required("keeping"), 1, 1'000'000),
                                         .flags = TrendSettings::defaultOfFolder,
                                         .stateSource = {TrendSource::Kind::U8, static_cast<u32>(TrendMode::Interval)},
                                         .sampleInterval = 1,
                                         .recordInterval = line.toWholeNumber(line.required("every"), 1, 86'400),
                                         .itemCount = static_cast<u32>(sources.size()),
                                         .definedRecordSize = recordSize}});
    // The first value lies right behind the time and each next one 4 bytes further, which ends
    // exactly at recordSize. Items are named after their dotted address.
    for (u32 offset = sizeof(LocalSeconds); const RegAddr source : sources) {
        file.writeValue(TrendItemDefinition{.name = std::string_view(formatDottedAddress(source)),
                                            .settings = {.source = TrendSource::ofRegister(source),
                                                         .type = TrendType::Float,
                                                         .statistic = TrendStatistic::Average,
                                                         .offset = offset}});
        offset += sizeof(float);
    }
    must(file.close(), "a trend");
}

void apply(u8 slot, const Line& line)
{
    using Action = void (*)(u8, const Line&);
    constexpr std::pair<Action, std::string_view> actions[] = {
        {setName, "name"}, {addMap, "map"}, {addPoll, "poll"}, {addTrend, "trend"}};
    // A dot marks a register address such as "0.6"; other words must be one of the actions.
    // words[0] exists because parseSiteFile refuses a line that begins with the equals sign.
    const bool isRegister = line.words[0].find('.') != std::string::npos;
    (isRegister ? writeSetting : lookUp(actions, line.words[0], line))(slot, line);
}

void setInput(const Line& line)
{
    line.allowAttributes({});
    inputs().set(line.words[0], line.value);
}

/// All apps first, so that a line may refer to one that comes later.
void setUpApps(const std::vector<Section>& site)
{
    AppCatalog catalog;
    addAllApps(catalog);
    // Set after addAllApps, so that this root stands whatever the catalog was given before.
    catalog.makeRoot = [] { return std::make_unique<CqdApp>(false); };
    Program program(std::move(catalog));
    program.waitUntilStarted();

    for (const Section& section : site)
        if (!isInputs(section))
            createApp(section.heading);
    for (const Section& section : site)
        for (const Line& line : section.lines)
            isInputs(section) ? setInput(line) : apply(slotOf(section.heading), line);
    // Comes last, so that it covers what all the lines have set; a rejected line throws before
    // anything is saved here.
    saveConfig(0);
}

} // namespace

void commission(const std::vector<Section>& site, const std::string& root, LocalSeconds now)
{
    {
        const Board bench({.root = root, .speed = BoardOptions::stepped});
        setLocalTime(now);
        dirCreateTree(dataRoot, PathKind::Absolute); // or it would be a cold start, which resets the clock
        // The program ends within this call, so it no longer runs when the data root is deleted
        // and replaced below.
        setUpApps(site);

        // The device leaves with its settings, and without a record of having been set up.
        must(deleteTreeAll(dataRoot, PathKind::Absolute) && copyTree(coldRoot, dataRoot) &&
                 copyTree(coldRoot, "\\Flash\\Factory\\qdCold"),
             "the factory copy");
    }
    // Runs after the bench board is closed. Of what it left in its folder, just the inputs and the
    // settings stay.
    for (const auto& entry : std::filesystem::directory_iterator(root + "/board"))
        if (const auto name = entry.path().filename(); name != "inputs.ini" && name != "settings.ini")
            std::filesystem::remove_all(entry);

    // The clock is set again because the first setting was made before the board's folder was
    // cleared.
    const Board inService({.root = root});
    must(setLocalTime(now), "the clock");
}

} // namespace qd::site
