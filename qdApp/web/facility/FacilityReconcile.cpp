#include "devices/tank/TankRegisters.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "qdCommon/Text.h"
#include "system/SystemRegisters.h"
#include "web/facility/FacilityApp.h"

#include <algorithm>
#include <charconv>

namespace qd {

using namespace facility;

namespace {

/// The app name that the device shows for itself while it has no other.
constexpr std::string_view deviceName = "QUENDARIS";

RegAddr ofSlot(RegAddr first, u32 slot)
{
    return {first.app, first.array, first.index + slot};
}

std::optional<std::string> trimmedText(RegAddr address)
{
    const auto text = readRegisterAs<RegText>(address);
    return text ? std::optional(std::string(trim(text->view(), " "))) : std::nullopt;
}

} // namespace

AppTable CfacilityApp::ReadAppTable()
{
    AppTable table;
    const std::string count = regString(SystemRegister::appNameCount);
    u32 slots = 0;
    std::from_chars(count.data(), count.data() + count.size(), slots);
    for (u32 slot = 0; slot < std::min<u32>(slots, 255); ++slot) {
        AppEntry entry{static_cast<u8>(slot), getAppType(slot), std::nullopt, "", 0};
        if (entry.type != AppType::None)
            entry.name = trimmedText(ofSlot(SystemRegister::appNames, slot));
        if (entry.name && entry.name->empty())
            entry.name.reset();
        entry.station = trimmedText(ofSlot(SystemRegister::appStations, slot)).value_or("");
        if (entry.type == AppType::TankGauge)
            entry.tankCount = static_cast<u8>(regU16(TankRegister::tankCount.in(slot)));
        table.push_back(std::move(entry));
    }
    return table;
}

// Saves every second tick, and imports what the pages changed every tick. The first pass also drops the nodes of
// apps that left while the device was off.
void CfacilityApp::OnTick()
{
    if (!passesBegun_) {
        passesBegun_ = true;
        const AppTable table = ReadAppTable();
        const AppLock lock(*this);
        PruneUnassociated(table);
        PruneApplicationNodes(table);
    }
    const AppLock lock(*this);
    if (++ticks_ >= 2) {
        SaveMarked();
        ticks_ = 0;
    }
    ImportChangedFiles();
}

void CfacilityApp::SyncAppLists()
{
    const AppTable table = ReadAppTable();
    const AppLock lock(*this);
    Sync(table);
}

void CfacilityApp::PruneUnassociatedApps()
{
    const AppTable table = ReadAppTable();
    const AppLock lock(*this);
    PruneUnassociated(table);
}

void CfacilityApp::PruneApplications()
{
    const AppTable table = ReadAppTable();
    const AppLock lock(*this);
    PruneApplicationNodes(table);
}

namespace {

enum class Match { Known, Rename, NextNode, NextSlot, Unknown };

/// How an application node of the app's slot relates to the app's name. Default names are the type's name, with
/// "-" and a number when several apps share a type: the node follows such changes, and no others.
Match matchOf(std::string_view nodeName, std::string_view name)
{
    const auto hasDash = [](std::string_view text) { return text.find('-') != text.npos; };
    if (nodeName == name)
        return Match::Known;
    if (name == deviceName || nodeName == deviceName)
        return Match::Rename;
    if (name.find(nodeName) != name.npos) {
        if (!hasDash(name))
            return Match::NextSlot;
        return name.front() != '-' ? Match::Rename : Match::NextNode;
    }
    if (nodeName.find(name) != nodeName.npos) {
        if (!hasDash(nodeName))
            return Match::NextSlot;
        return name.empty() ? Match::NextNode : Match::Rename;
    }
    return Match::Unknown;
}

} // namespace

// A name that matches a node in none of the ways above leaves that slot alone, and the others are still looked at.
void CfacilityApp::Sync(const AppTable& table)
{
    for (const AppEntry& app : table) {
        if (!app.name)
            continue;
        Match match = Match::Unknown;
        for (u32 i = 0; i < Count(Kind::Application); ++i) {
            if (Get<u8>(Kind::Application, i, at::appSlot) != app.slot)
                continue;
            match = matchOf(NameOf(Kind::Application, i), *app.name);
            if (match == Match::NextNode)
                continue;
            if (match == Match::Rename) {
                SetText(Kind::Application, i, at::name, *app.name);
                WriteList(Kind::Application);
                const auto lone = FindBySlot(Kind::UnAssociatedApp, app.slot);
                if (Text(Kind::Application, i, at::parent).empty() && lone) {
                    SetText(Kind::UnAssociatedApp, *lone, at::name, *app.name);
                    WriteList(Kind::UnAssociatedApp);
                }
            }
            break;
        }
        if (match == Match::Known || match == Match::Rename || match == Match::NextSlot)
            continue;
        if (const auto lone = FindBySlot(Kind::UnAssociatedApp, app.slot)) {
            if (NameOf(Kind::UnAssociatedApp, *lone) != *app.name) {
                Set<u8>(Kind::UnAssociatedApp, *lone, at::loneType, static_cast<u8>(app.type));
                SetText(Kind::UnAssociatedApp, *lone, at::name, *app.name);
                WriteList(Kind::UnAssociatedApp);
            }
        } else {
            ListAppAsUnassociated(app);
        }
    }
}

namespace {

const AppEntry* entryOf(const AppTable& table, u32 slot)
{
    return slot < table.size() && table[slot].name ? &table[slot] : nullptr;
}

} // namespace

void CfacilityApp::PruneUnassociated(const AppTable& table)
{
    for (u32 i = 0; i < Count(Kind::UnAssociatedApp);) {
        if (entryOf(table, Get<u8>(Kind::UnAssociatedApp, i, at::loneSlot)))
            ++i;
        else
            DeleteNode(Kind::UnAssociatedApp, i + 1);
    }
}

// Besides the applications, the tank, transmitter and alarm nodes of an app that is gone go with it.
void CfacilityApp::PruneApplicationNodes(const AppTable& table)
{
    for (u32 i = 0; i < Count(Kind::Application);) {
        const u8 slot = Get<u8>(Kind::Application, i, at::appSlot);
        const AppEntry* const app = entryOf(table, slot);
        const bool kept = slot == 0 || (app && *app->name == NameOf(Kind::Application, i) &&
                                        !isInCategory(app->type, AppCategory::DeviceService));
        if (kept)
            ++i;
        else
            DeleteNode(Kind::Application, i + 1);
    }
    for (const Kind kind : {Kind::TankDevice, Kind::JmtDevice, Kind::Alarm})
        for (u32 i = 0; i < Count(kind);) {
            const u8 slot = Get<u8>(kind, i, at::deviceSlot);
            if (slot == 0 || entryOf(table, slot))
                ++i;
            else
                DeleteNode(kind, i + 1);
        }
}

void CfacilityApp::RefreshAppNames()
{
    const AppTable table = ReadAppTable();
    const AppLock lock(*this);
    for (const AppEntry& app : table) {
        if (app.slot == 0 || !app.name)
            continue;
        for (const Kind kind : {Kind::Application, Kind::UnAssociatedApp}) {
            const u32 offset = kind == Kind::Application ? at::appSlot : at::loneSlot;
            for (u32 i = 0; i < Count(kind); ++i)
                if (Get<u8>(kind, i, offset) == app.slot && NameOf(kind, i) != *app.name) {
                    SetText(kind, i, at::name, *app.name);
                    WriteList(kind);
                    break;
                }
        }
    }
}

// Only the low byte of Attribute1 is the tank gauge's; the others keep what a page put there.
void CfacilityApp::RefreshAppTypes()
{
    const AppTable table = ReadAppTable();
    const AppLock lock(*this);
    for (const Kind kind : {Kind::Application, Kind::UnAssociatedApp}) {
        const bool placed = kind == Kind::Application;
        for (u32 i = 0; i < Count(kind); ++i) {
            if (Get<u8>(kind, i, placed ? at::appType : at::loneType) != static_cast<u8>(AppType::TankGauge))
                continue;
            const AppEntry* const app = entryOf(table, Get<u8>(kind, i, placed ? at::appSlot : at::loneSlot));
            const u8 tanks = app ? app->tankCount : 0;
            const u32 attribute = placed ? at::appAttribute1 : at::loneAttribute1;
            if (Get<u8>(kind, i, attribute) != tanks) {
                Set<u8>(kind, i, attribute, tanks);
                WriteList(kind);
                return;
            }
        }
    }
}

} // namespace qd
