#include "web/layout/UIPadGroup.h"

#include "control/plunger/PlungerRegisters.h"
#include "control/shutdown/ShutdownRegisters.h"
#include "devices/tank/TankRegisters.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "io/IoApp.h"
#include "platform/LetterCase.h"
#include "qdCommon/Text.h"
#include "system/SystemRegisters.h"
#include "web/WebRegisters.h"
#include "web/layout/LayoutFiles.h"

#include <algorithm>
#include <fmt/format.h>
#include <pugixml.hpp>

namespace qd {
namespace {

/// A kind of I/O module, told by the part number at the front of its identity.
struct ModuleKind {
    std::string_view name;
    std::string_view partNumber;
};

// In the layout's order. The board makes modules of these two kinds alone, and nothing tells the part numbers of the
// others (8/AI, 4/TC, 4/RTD, CIM, D/A VC and the error kind), so their modules are passed over as of no known kind.
constexpr ModuleKind moduleKinds[] = {
    {"QDIO DI/DO", ValveModuleRegisters::partNumber},
    {"QDIO 4/AO", AnalogModuleRegisters::partNumber},
};
/// The part number lies in this much of the identity.
constexpr size_t identityPrefix = 14;
constexpr u32 positionsPerKind = IoRegister::modulesPerKind;
/// What the web app's content-source register reads while its server serves the pages built into the program.
constexpr u16 servingBuiltInContent = 1;

/// A module's place among those of its kind: bits 1 to 3 of its bus address.
u32 positionOnTheBus(u8 address)
{
    return (address >> 1) & 7u;
}

RegAddr ofSlot(RegAddr first, u32 slot)
{
    return {first.app, first.array, first.index + slot};
}

/// The element of a live-value app, whose children are what the layout adds to an empty one.
std::string liveElement(std::string_view appDef, u8 slot, std::string_view children)
{
    return fmt::format(R"(<App appDef="{}" slot="{}">{}</App>)", appDef, slot, children);
}

s32 liveValue(RegAddr address)
{
    return readRegisterAs<s32>(address).value_or(0);
}

/// An App element that a facility text may leave empty, and the values that fill it.
struct LiveAppKind {
    AppType type;
    std::string_view appDef;
    std::string (*compose)(u8 slot);
};

const LiveAppKind liveAppKinds[] = {
    {AppType::TankGauge, "TankApp",
     [](u8 slot) {
         return liveElement("TankApp", slot,
                            fmt::format("<NoOfTanks>{}</NoOfTanks>", liveValue(TankRegister::tankCount.in(slot))));
     }},
    {AppType::Shutdown, "ShutDownApp",
     [](u8 slot) {
         return liveElement(
             "ShutDownApp", slot,
             fmt::format("<DILoopValue>{}</DILoopValue><AILoopValue>{}</AILoopValue><DOLoopValue>{}</DOLoopValue>",
                         liveValue(ShutdownRegister::diLoopSize.in(slot)),
                         liveValue(ShutdownRegister::aiLoopSize.in(slot)),
                         liveValue(ShutdownRegister::doLoopSize.in(slot))));
     }},
    {AppType::Plunger56, "PlungerApp",
     [](u8 slot) {
         return liveElement("PlungerApp", slot,
                            fmt::format("<StatsLoopCounter>{}</StatsLoopCounter>",
                                        liveValue(PlungerRegister::statisticsLog.in(slot))));
     }},
    {AppType::Plunger, "PlungerSUApp",
     [](u8 slot) {
         return liveElement("PlungerSUApp", slot,
                            fmt::format("<StatsLoopCounter>{}</StatsLoopCounter>",
                                        liveValue(PlungerRegister::statisticsLog.in(slot))));
     }},
};

/// The slot that an attribute names: a plain decimal number below the slot count.
std::optional<u8> slotIn(const pugi::xml_attribute& attribute, u32 slotCount)
{
    const std::string_view text = attribute.value();
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const u32 slot = parseUnsigned(text);
    return slot < slotCount ? std::optional(static_cast<u8>(slot)) : std::nullopt;
}

void appendFragment(pugi::xml_document& layout, std::string_view text)
{
    pugi::xml_document fragment;
    pugi::xml_node role = layout.first_child().first_child();
    if (!role || !fragment.load_buffer(text.data(), text.size()))
        return;
    role.append_copy(fragment.first_child());
}

/// The template's element of that name, without indentation, each "@" replaced by the slot of the web app.
std::string templateNodeText(const pugi::xml_document& nodes, std::string_view name, u32 webSlot)
{
    const pugi::xml_node node = nodes.child(std::string(name).c_str());
    if (!node)
        return "";
    struct Collect : pugi::xml_writer {
        std::string text;
        void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    } collected;
    node.print(collected, "", pugi::format_raw);
    return replaceAll(collected.text, "@", std::to_string(webSlot));
}

} // namespace

CUIPadGroup::CUIPadGroup(ConstBytes builtInContent) : builtInContent_(builtInContent), slotCount_(getAppCount()) {}

CUIPadGroup::~CUIPadGroup() = default;

void CUIPadGroup::LoadAppList()
{
    apps_.clear();
    for (u32 slot = 1; slot < slotCount_; ++slot) {
        const AppType type = getAppType(slot);
        if (type == AppType::None)
            continue;
        LayoutApp app{.type = type, .slot = static_cast<u8>(slot), .plungerTubeSlot = 0};
        app.name = regString(ofSlot(SystemRegister::appNames, slot));
        if (type != AppType::Trend && type != AppType::Alarms && type != AppType::AnalysisTrend)
            app.station = regString(ofSlot(SystemRegister::appStations, slot));
        if (isInCategory(type, AppCategory::PlungerLift))
            app.plungerTubeSlot = regU8(PlungerRegister::tubeApp.in(slot));
        apps_.push_back(std::move(app));
    }
}

u8 CUIPadGroup::FindAppSlot(AppType type, u32 n) const
{
    const u32 slot = findAppOfType(type, n);
    return slot < slotCount_ ? static_cast<u8>(slot) : 255;
}

u8 CUIPadGroup::FindAppByName(std::string_view station) const
{
    for (const LayoutApp& app : apps_)
        if (isInCategory(app.type, AppCategory::PlungerLift) && equalsIgnoreCase(app.station, station))
            return app.plungerTubeSlot;
    return 0;
}

std::string CUIPadGroup::ComposeIoModules()
{
    const u32 slot = findAppOfType(AppType::Io);
    const auto io = slot < slotCount_ ? getAppAs<CqdioApp>(slot) : AppRefTo<CqdioApp>();
    if (!io)
        return "";
    std::vector<std::string> identities = io->ModuleIdentities();
    if (identities.empty()) {
        io->DiscoverModules();
        identities = io->ModuleIdentities();
    }
    std::vector<std::string> positions[std::size(moduleKinds)];
    for (u32 module = 0; module < identities.size(); ++module) {
        const std::string_view identity = std::string_view(identities[module]).substr(0, identityPrefix);
        const auto kind = std::ranges::find_if(
            moduleKinds, [&](const ModuleKind& each) { return identity.find(each.partNumber) != identity.npos; });
        if (kind == std::end(moduleKinds))
            continue;
        auto& found = positions[kind - std::begin(moduleKinds)];
        if (found.size() == positionsPerKind)
            continue;
        const u8 address = regU8({slot, IoRegister::ModuleAddresses, module});
        found.push_back(fmt::format("{:02d}", positionOnTheBus(address)));
    }
    std::string text = "<IOInterfaceModules>";
    for (size_t kind = 0; kind < std::size(moduleKinds); ++kind)
        if (!positions[kind].empty())
            text +=
                fmt::format(R"(<qdio name="{}" mode="{}"/>)", moduleKinds[kind].name, fmt::join(positions[kind], ","));
    return text + "</IOInterfaceModules>";
}

void CUIPadGroup::BuildOperatorLayout()
{
    // What the device tells is gathered first: the files are not held across a register's call.
    const std::string modules = ComposeIoModules();
    const u32 webSlot = findAppOfType(AppType::Web);
    const bool servesBuiltIn =
        webSlot < slotCount_ && regU16(WebRegister::contentSource.in(webSlot)) == servingBuiltInContent;
    const ConstBytes fallback = servesBuiltIn ? builtInContent_ : ConstBytes();

    const layout_files::FilesLock lock;
    pugi::xml_document nodes;
    pugi::xml_document layout;
    layout_files::loadTemplate(nodes, layout_files::templateNodes, fallback);
    layout_files::loadTemplate(layout, layout_files::layoutTemplate, fallback);
    if (!modules.empty())
        appendFragment(layout, modules);
    for (const std::string_view name : {"Configuration", "Upgrade", "About"})
        appendFragment(layout, templateNodeText(nodes, name, webSlot));
    layout_files::saveLayout(layout);
}

void CUIPadGroup::RenameAppStations(std::string_view oldName, std::string_view newName)
{
    if (oldName.empty())
        return;
    LoadAppList();
    for (const LayoutApp& app : apps_)
        if (equalsIgnoreCase(app.station, oldName))
            writeRegString(ofSlot(SystemRegister::appStations, app.slot), newName);
}

void CUIPadGroup::AssignStationApps(std::string_view station, const pugi::xml_node& apps)
{
    RenameAppStations(station, "");
    for (const pugi::xml_node& app : apps.children()) {
        // A slot beyond the table names no app: it must not wrap onto one that it does.
        const auto slot = slotIn(app.attribute("slot"), slotCount_);
        if (slot && getAppType(*slot) != AppType::None)
            writeRegString(ofSlot(SystemRegister::appStations, *slot), station);
    }
}

bool CUIPadGroup::NamesOnlySlots(const pugi::xml_node& station) const
{
    // Every App element counts, wherever it stands in the station: what is stored is read back by the pages.
    return !station.find_node([&](const pugi::xml_node& node) {
        return std::string_view(node.name()) == "App" && !slotIn(node.attribute("slot"), slotCount_);
    });
}

bool CUIPadGroup::ExpandAppNodes(pugi::xml_document& document)
{
    for (const LiveAppKind& kind : liveAppKinds) {
        u32 passes = countAppsOfType(kind.type);
        const pugi::xpath_node_set found = document.select_nodes(fmt::format("//*[@appDef='{}']", kind.appDef).c_str());
        for (const pugi::xpath_node& each : found) {
            pugi::xml_node app = each.node();
            if (passes-- == 0)
                break;
            const auto slot = slotIn(app.attribute("slot"), slotCount_);
            if (!slot || *slot == 0)
                break;
            // Only an empty element is filled; one that holds values already keeps them.
            if (app.first_child())
                continue;
            pugi::xml_document live;
            const std::string text = kind.compose(*slot);
            if (!live.load_buffer(text.data(), text.size()))
                return false;
            for (const pugi::xml_node& child : live.first_child().children())
                app.append_copy(child);
        }
    }
    return true;
}

} // namespace qd
