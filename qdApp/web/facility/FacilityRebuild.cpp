/*
 * Rebuilds the facility model from the apps the device runs, in two steps. ReadDevice copies what
 * is needed from the other apps' registers into a DeviceView, and RebuildModel then empties every
 * list and fills it from that copy. Sub-facilities and stations come first, because applications
 * and unassociated apps are sorted by looking up their station among the nodes already made. Nodes
 * that would bear the facility's name get a substitute, kept in two members that the later steps
 * use to redirect parents.
 */
#include "control/pad/PadRegisters.h"
#include "control/plunger/PlungerRegisters.h"
#include "devices/tank/TankRegisters.h"
#include "devices/transmitters/JmtRegisters.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "qdCommon/Text.h"
#include "system/alarms/AlarmRegisters.h"
#include "web/facility/FacilityApp.h"

#include <algorithm>
#include <cctype>
#include <fmt/core.h>
#include <ranges>

namespace qd {

using namespace facility;

namespace {

constexpr u32 lastSourceSlot = 253;

// A failed read and a blank text both come out empty, which NameForNew later refuses as a node
// name.
std::string trimmed(const std::optional<RegText>& text)
{
    return text ? std::string(trim(text->view(), " ")) : "";
}

/// The names of a source app's devices: `count` registers from `first` on.
DeviceView::Source sourceOf(u8 slot, u32 count, AppRegister first, bool trimNames)
{
    // An unreadable name is kept as an empty entry instead of being dropped, because the position
    // in the list becomes the device number in BuildDevices. With trimNames a blank name counts as
    // none too; without it the text is kept as read.
    DeviceView::Source source{slot, {}};
    for (u32 d = 0; d < count; ++d) {
        auto name = readRegisterAs<RegText>(first.next(d).in(slot));
        if (name && trimNames)
            name = RegText(trim(name->view(), " "));
        if (name && trimNames && name->view().empty())
            name.reset();
        source.names.push_back(name ? std::optional(std::string(name->view())) : std::nullopt);
    }
    return source;
}

// Slot 0 is never a source, and the upper bound lets the slot fit the u8 fields of the view.
bool isSourceSlot(u32 slot)
{
    return slot >= 1 && slot <= lastSourceSlot;
}

// Texts of different length are unequal. The casts matter because tolower is undefined for
// negative values, which a signed char gives for bytes from 0x80 up.
bool equalsWithoutCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

CfacilityApp::DeviceView CfacilityApp::ReadDevice()
{
    DeviceView device;
    // Must come before the plunger loop, which takes each station from this table.
    device.apps = ReadAppTable();
    // Without a usable pad controller the pad stays unset, and that choice steers the whole
    // rebuild: with a pad, groups and wells give the sub-facilities and stations; without one, the
    // apps' own stations give the sub-facilities.
    if (const u32 slot = findAppOfType(AppType::PadController); isSourceSlot(slot) && slot < getAppCount()) {
        DeviceView::Pad pad{static_cast<u8>(slot), {}, {}};
        for (u32 i = 0; i < regU8(PadRegister::groupCount.in(slot)); ++i)
            pad.groups.push_back(
                trimmed(readRegisterAs<RegText>(PadRegister::groupName.next(PadRegister::stride * i).in(slot))));
        for (u32 i = 0; i < regU8(PadRegister::wellCount.in(slot)); ++i)
            pad.wells.push_back(
                {trimmed(readRegisterAs<RegText>(PadRegister::wellName.next(PadRegister::stride * i).in(slot))),
                 regString(PadRegister::wellGroup.next(PadRegister::stride * i).in(slot))});
        device.pad = std::move(pad);
    }
    // The table was read earlier, so a slot beyond its end is skipped rather than used as an
    // index.
    for (const u8 slot : slotsIn(AppCategory::PlungerLift))
        if (slot < device.apps.size())
            device.plungers.push_back({device.apps[slot].station, regU8(PlungerRegister::tubeApp.in(slot))});
    for (const u8 slot : slotsOfType(AppType::TankGauge))
        if (isSourceSlot(slot))
            device.tanks.push_back(
                sourceOf(slot, regU16(TankRegister::tankCount.in(slot)), TankRegister::tankName, false));
    for (const u8 slot : slotsOfType(AppType::Transmitters))
        if (isSourceSlot(slot))
            device.transmitters.push_back(sourceOf(slot, regU16(TransmitterRegister::deviceCount.in(slot)),
                                                   TransmitterRegister::deviceName, false));
    for (const u8 slot : slotsOfType(AppType::Alarms))
        if (isSourceSlot(slot))
            device.alarms.push_back(
                sourceOf(slot, regU16(AlarmAppRegister::definitionCount.in(slot)), AlarmAppRegister::alarmText, true));
    return device;
}

// Everything but the facility node's own fields is thrown away and made anew from what the device runs.
void CfacilityApp::RebuildModel(const DeviceView& device)
{
    // Bytes and counts are cleared together, since a count left standing would promise records
    // that are gone.
    for (const ListInfo& list : lists()) {
        lists_[listIndex(list.kind)].bytes.clear();
        cfg_.counts[list.countSlot] = 0;
    }
    // Pending renames refer to nodes by index, and those indexes mean nothing once the lists are
    // empty.
    renames_.clear();
    WriteFacilityXml();
    // The empty lists are written now because the build steps write a list only when they have
    // something to go through. A device without tank gauges would otherwise keep its old tank
    // file.
    for (const ListInfo& list : lists())
        WriteList(list.kind);
    MarkCfg();
    // A substitute left from an earlier rebuild would make NameForNew refuse the first node named
    // like the facility.
    subFacilitySubstitute_.clear();
    stationSubstitute_.clear();
    if (device.pad) {
        BuildSubFacilitiesFromPad(device);
        BuildStationsFromPad(device);
    } else {
        BuildSubFacilitiesFromStations(device);
    }
    BuildApplications(device);
    BuildUnAssociatedApps(device);
    BuildDevices(Kind::TankDevice, device.tanks);
    BuildDevices(Kind::JmtDevice, device.transmitters);
    BuildDevices(Kind::Alarm, device.alarms);
}

// A node may not bear the facility's name: the first that would is named after its kind and position instead, and
// takes the place of the facility for the apps placed under that name.
std::optional<std::string> CfacilityApp::NameForNew(std::string name, Kind kind, std::string& substitute)
{
    if (name.empty())
        return std::nullopt;
    // Names are compared exactly and within the one kind, so a station may share its name with a
    // sub-facility at this point.
    for (u32 i = 0; i < Count(kind); ++i)
        if (NameOf(kind, i) == name)
            return std::nullopt;
    if (name == std::string_view(cfg_.name)) {
        // The node already standing in for the facility is stored under its new name, so the
        // duplicate check above cannot see it. This test catches the second request.
        if (!substitute.empty())
            return std::nullopt;
        // The count is the position the node is about to take: in a facility "North" with two
        // sub-facilities already made, the name becomes "North_SubFacility_2".
        name += fmt::format("{}{}", kind == Kind::SubFacility ? "_SubFacility_" : "_Station_", Count(kind));
        substitute = name;
    }
    return name;
}

void CfacilityApp::BuildSubFacilitiesFromPad(const DeviceView& device)
{
    for (const std::string& group : device.pad->groups)
        AddSubFacility(group);
}

// Under the facility itself.
void CfacilityApp::AddSubFacility(const std::string& wanted)
{
    const auto name = NameForNew(wanted, Kind::SubFacility, subFacilitySubstitute_);
    if (!name)
        return;
    // Added without writing, so that the file is written once with name and parent filled in. When
    // the list is full there is no node and the list is written unchanged.
    if (const auto node = AddNode(Kind::SubFacility, false)) {
        SetText(Kind::SubFacility, *node, at::name, *name);
        SetText(Kind::SubFacility, *node, at::parent, cfg_.name);
    }
    WriteList(Kind::SubFacility);
}

void CfacilityApp::BuildStationsFromPad(const DeviceView& device)
{
    const DeviceView::Pad& pad = *device.pad;
    for (u32 i = 0; i < pad.wells.size(); ++i) {
        const DeviceView::Well& well = pad.wells[i];
        // A well name that appears again moves the existing station instead of adding one: well A
        // under X and later A under Y leave a single station A under Y.
        bool known = false;
        for (u32 s = 0; s < Count(Kind::Station); ++s)
            if (NameOf(Kind::Station, s) == well.name) {
                known = true;
                if (Text(Kind::Station, s, at::parent) != well.parent) {
                    SetText(Kind::Station, s, at::parent, well.parent);
                    WriteList(Kind::Station);
                }
                break;
            }
        const auto name = known ? std::nullopt : NameForNew(well.name, Kind::Station, stationSubstitute_);
        if (!name)
            continue;
        const auto node = AddNode(Kind::Station, false);
        if (!node)
            continue;
        std::string parent(trim(well.parent, " "));
        // A station cannot hang under the facility's name here, so it goes to the sub-facility
        // that took that name. The parent stays empty if no group bore it, which is why the
        // sub-facilities are built first.
        if (parent == std::string_view(cfg_.name))
            parent = subFacilitySubstitute_;
        SetText(Kind::Station, *node, at::name, *name);
        SetText(Kind::Station, *node, at::parent, parent);
        // The plunger app's station is matched against the well's parent, not the well's own name.
        // The first match wins, and a tube slot of 0 stands for no match.
        const auto plunger = std::ranges::find_if(
            device.plungers, [&](const DeviceView::Plunger& p) { return equalsWithoutCase(p.station, parent); });
        Set<u8>(Kind::Station, *node, at::plungerTubeSlot, plunger != device.plungers.end() ? plunger->tubeSlot : 0);
        // Uses the well's position on the pad, not the node's, because skipped wells make the two
        // differ. The address is stored as text: app 7, array 12, index 3 becomes "7.12.3".
        const RegAddr state = PadRegister::plungerState.next(PadRegister::stride * i).in(pad.slot);
        SetText(Kind::Station, *node, at::plungerState,
                fmt::format("{}.{}.{}", state.app, state.array, u32{state.index}));
        WriteList(Kind::Station);
    }
}

void CfacilityApp::BuildSubFacilitiesFromStations(const DeviceView& device)
{
    // Several apps usually share a station; NameForNew drops the repeats and the empty ones, so
    // each station yields one sub-facility.
    for (const AppEntry& app : device.apps)
        if (app.name && !isInCategory(app.type, AppCategory::DeviceService))
            AddSubFacility(app.station);
}

void CfacilityApp::BuildApplications(const DeviceView& device)
{
    for (const AppEntry& app : device.apps) {
        if (!app.name || app.station.empty() || isInCategory(app.type, AppCategory::DeviceService))
            continue;
        // Such an app follows the substitute node. Without a pad, an app at station "North" in
        // facility "North" goes under "North_SubFacility_0" if that was the first sub-facility
        // made.
        const bool underFacility = app.station == std::string_view(cfg_.name);
        std::string parent = app.station;
        bool placed;
        if (device.pad) {
            parent = underFacility ? stationSubstitute_ : parent;
            // With a pad only a station will do as parent. An empty substitute matches nothing,
            // because no station is made without a name, and the app is then not placed.
            placed = std::ranges::any_of(std::views::iota(0u, u32{Count(Kind::Station)}),
                                         [&](u32 s) { return NameOf(Kind::Station, s) == parent; });
        } else {
            parent = underFacility ? subFacilitySubstitute_ : parent;
            placed = IsValidParent(parent, Kind::Application);
        }
        if (!placed)
            continue;
        if (const auto node = AddNode(Kind::Application, false)) {
            FillAppRecord(Kind::Application, *node, app);
            SetText(Kind::Application, *node, at::parent, parent);
        }
        WriteList(Kind::Application);
    }
}

// The station is compared as it is: an app under the facility's own name is also listed here.
void CfacilityApp::BuildUnAssociatedApps(const DeviceView& device)
{
    for (const AppEntry& app : device.apps) {
        // Slot 0 is left out of this list only; BuildApplications has no such test.
        if (!app.name || app.slot == 0)
            continue;
        bool unassociated = isInCategory(app.type, AppCategory::DeviceService) || app.station.empty();
        if (!unassociated && device.pad)
            unassociated = std::ranges::none_of(std::views::iota(0u, u32{Count(Kind::Station)}),
                                                [&](u32 s) { return NameOf(Kind::Station, s) == app.station; });
        else if (!unassociated) {
            const auto found = FindNodeByName(app.station);
            // Relies on the enum order: a name borne by an application or a later kind is no place
            // for an app, so the app counts as unassociated.
            unassociated = !found || found->kind > Kind::Station;
        }
        if (unassociated)
            ListAppAsUnassociated(app);
    }
}

void CfacilityApp::BuildDevices(Kind kind, std::span<const DeviceView::Source> sources)
{
    for (const DeviceView::Source& source : sources) {
        for (u32 d = 0; d < source.names.size(); ++d) {
            if (!source.names[d])
                continue;
            const std::string& name = *source.names[d];
            // A device is identified by name and slot together. Names A, none, A, B from slot 4
            // give two nodes, A with number 0 and B with number 3, while an A from slot 5 gets a
            // node of its own.
            const bool present = std::ranges::any_of(std::views::iota(0u, u32{Count(kind)}), [&](u32 i) {
                return NameOf(kind, i) == name && Get<u8>(kind, i, at::deviceSlot) == source.slot;
            });
            if (present)
                continue;
            if (const auto node = AddNode(kind, false)) {
                SetText(kind, *node, at::name, name);
                Set<u8>(kind, *node, at::deviceSlot, source.slot);
                Set<u8>(kind, *node, at::deviceNumber, static_cast<u8>(d));
            }
        }
        // Written once per source app, after all its devices are in. The parent is not set here
        // and keeps the default that AddNode gave it.
        WriteList(kind);
    }
}

} // namespace qd
