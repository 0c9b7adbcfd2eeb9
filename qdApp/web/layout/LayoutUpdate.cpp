#include "platform/LetterCase.h"
#include "qdCommon/Files.h"
#include "web/layout/Layout.h"
#include "web/layout/LayoutFiles.h"
#include "web/layout/UIPadGroup.h"

#include <pugixml.hpp>

namespace qd {
namespace {

constexpr u32 stationMode = 1;
constexpr char commandSeparator = '^';
/// Of a rename command, only so much is read.
constexpr size_t renameCommandLength = 65;

/// The decimal number at the front, ended by the separator, which is taken off too.
std::optional<u32> takeField(std::string_view& text)
{
    const size_t digits = text.find_first_not_of("0123456789");
    if (digits == 0 || digits == text.npos || digits > 9 || text[digits] != commandSeparator)
        return std::nullopt;
    const u32 value = static_cast<u32>(std::stoul(std::string(text.substr(0, digits))));
    text.remove_prefix(digits + 1);
    return value;
}

/// The stations file, or a new one when there is none, with its "Stations" element. False for a file that is there
/// but cannot be read: it is kept as it is for whoever can mend it.
bool loadOrStartStations(pugi::xml_document& document)
{
    if (!layout_files::loadStations(document) && fileExists(layout_files::stationsPath))
        return false;
    if (!document.child("Stations"))
        document.append_child("Stations");
    return true;
}

/// Removes each station of that name (ignoring case) from the list; true when there was one.
bool removeStations(pugi::xml_node stations, std::string_view name)
{
    bool removed = false;
    for (pugi::xml_node station = stations.first_child(); station;) {
        const pugi::xml_node next = station.next_sibling();
        if (equalsIgnoreCase(station.attribute("name").value(), name))
            removed = stations.remove_child(station);
        station = next;
    }
    return removed;
}

} // namespace

std::optional<LayoutUpdateCommand> parseLayoutUpdateCommand(std::string_view text)
{
    const auto mode = takeField(text);
    const auto skip = mode ? takeField(text) : std::nullopt;
    const auto spare = skip ? takeField(text) : std::nullopt;
    if (!spare)
        return std::nullopt;
    return LayoutUpdateCommand{.mode = *mode, .skip = *skip, .xml = text};
}

bool CUIPadGroup::UpdateFromXml(u32 mode, std::string_view xml)
{
    pugi::xml_document document;
    if (!document.load_buffer(xml.data(), xml.size()))
        return false;
    if (mode != stationMode)
        return ExpandAppNodes(document) && StoreFacility(document.child("Facility"));
    const pugi::xml_node station = document.child("Station");
    // A station has a name and names its apps by slot; one that does not is refused whole.
    if (*station.attribute("name").value() == '\0' || !NamesOnlySlots(station))
        return false;
    const bool stored = StoreStation(station);
    // The apps follow the station even when the file could not take it.
    AssignStationApps(station.attribute("name").value(), station.child("Apps"));
    return stored;
}

bool CUIPadGroup::StoreStation(const pugi::xml_node& station)
{
    const std::string_view name = station.attribute("name").value();
    if (!station || name.empty())
        return false;
    const layout_files::FilesLock lock;
    pugi::xml_document file;
    if (!loadOrStartStations(file))
        return false;
    pugi::xml_node stations = file.child("Stations");
    removeStations(stations, name);
    stations.append_copy(station);
    return layout_files::saveStations(file);
}

/// A text without a facility stores nothing: it must not take the stored one away.
bool CUIPadGroup::StoreFacility(const pugi::xml_node& facility)
{
    if (!facility)
        return false;
    const layout_files::FilesLock lock;
    pugi::xml_document file;
    layout_files::loadStations(file);
    file.remove_child("Facility");
    file.append_copy(facility);
    return layout_files::saveStations(file);
}

void CUIPadGroup::RemoveStationFromFile(std::string_view name)
{
    const layout_files::FilesLock lock;
    pugi::xml_document file;
    if (layout_files::loadStations(file) && removeStations(file.child("Stations"), name))
        layout_files::saveStations(file);
}

void CUIPadGroup::RenameStationInFile(std::string_view oldName, std::string_view newName)
{
    const layout_files::FilesLock lock;
    pugi::xml_document file;
    if (!layout_files::loadStations(file))
        return;
    bool renamed = false;
    for (pugi::xml_node station : file.child("Stations").children())
        if (equalsIgnoreCase(station.attribute("name").value(), oldName))
            renamed = station.attribute("name").set_value(std::string(newName).c_str());
    if (renamed)
        layout_files::saveStations(file);
}

u32 regenerateOperatorLayout(ConstBytes builtInContent)
{
    CUIPadGroup(builtInContent).BuildOperatorLayout();
    return 1;
}

u32 runOperatorLayoutCommand(u32 code, std::string_view text, ConstBytes builtInContent)
{
    switch (static_cast<LayoutCommandCode>(code)) {
    case LayoutCommandCode::Rebuild: return regenerateOperatorLayout(builtInContent);
    case LayoutCommandCode::Update: return runLayoutUpdateCommand(text, builtInContent);
    case LayoutCommandCode::DeleteStation: deleteLayoutStation(text); return 0;
    case LayoutCommandCode::RenameStation: return renameLayoutStationCommand(text);
    }
    return 0;
}

u32 runLayoutUpdateCommand(std::string_view text, ConstBytes builtInContent)
{
    const auto command = parseLayoutUpdateCommand(text);
    return command ? updateLayoutFromXml(command->mode, command->skip, command->xml, builtInContent) : 0;
}

u32 updateLayoutFromXml(u32 mode, u32 skip, std::string_view xml, ConstBytes builtInContent)
{
    CUIPadGroup group(builtInContent);
    const bool stored = skip == 0 && group.UpdateFromXml(mode, xml);
    group.BuildOperatorLayout();
    return stored ? 1 : 0;
}

void deleteLayoutStation(std::string_view name)
{
    CUIPadGroup group;
    group.RenameAppStations(name, "");
    group.RemoveStationFromFile(name);
}

void renameLayoutStation(std::string_view oldName, std::string_view newName)
{
    CUIPadGroup group;
    group.RenameAppStations(oldName, newName);
    group.RenameStationInFile(oldName, newName);
}

u32 renameLayoutStationCommand(std::string_view text)
{
    text = text.substr(0, renameCommandLength);
    const size_t separator = text.find(commandSeparator);
    if (separator != text.npos)
        renameLayoutStation(text.substr(0, separator), text.substr(separator + 1));
    return 0;
}

} // namespace qd
