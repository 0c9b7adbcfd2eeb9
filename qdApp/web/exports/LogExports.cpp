/*
 * Turns the alarm lists, the alarm log and the system event log into the text of one view, limited
 * to the apps of one facility node. Collect starts with the view's header, works out the node
 * once, then walks the records and appends those whose source belongs to the node until the
 * capacity is nearly used up. HighestSeverity uses the same node lookup but keeps only the highest
 * alarm level. Nothing is stored between calls.
 */
#include "web/exports/LogExports.h"

#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "framework/Services.h"
#include "system/SystemRegisters.h"
#include "system/alarms/AlarmRecords.h"
#include "system/alarms/AlarmRegisters.h"
#include "web/WebApp.h"
#include "web/events/EnumTexts.h"
#include "web/events/EventFormat.h"
#include "web/exports/NodeScope.h"

#include <fmt/printf.h>

namespace qd::exports {
namespace {

using webtext::AlarmView;

/// The room that must be free before a record is begun: what the longest ordinary record takes.
constexpr size_t alarmRoom = 194;
// The same for an event record. With a capacity of 2000, a facility's events stop once the text is
// longer than 895 bytes, those of a smaller node once it is longer than 1150.
constexpr size_t facilityEventRoom = 1105;
constexpr size_t nodeEventRoom = 850;

/// How one view of one kind of node reads the alarm apps.
struct AlarmMember {
    AppRegister list;
    bool skipsUntimed;  ///< passes over a record whose time is 0
    bool withAddresses; ///< takes the registers that the scope text names
    bool isLog;
    bool namesMissingApps;
};

// An untimed record is passed over in the unacknowledged list of every node, but in the other two
// lists only for the facility. Named registers count only below the facility, whose scope text is
// a plain name.
AlarmMember memberOf(AlarmView view, Scope scope)
{
    const bool facility = scope == Scope::Facility;
    switch (view) {
    case AlarmView::UnacknowledgedAlarms: return {AlarmAppRegister::newReports, true, !facility, false, false};
    case AlarmView::AlarmLog: return {AlarmAppRegister::logReports, facility, !facility, true, facility};
    default: return {AlarmAppRegister::activeReports, facility, !facility, false, false};
    }
}

std::optional<std::string> appNameOf(u32 slot)
{
    // Names lie in consecutive registers, slot n standing n places after the first. A failed read
    // gives nothing, so each caller picks its own substitute.
    const RegAddr first = SystemRegister::appNames;
    const auto name = readRegisterAs<RegText>({first.app, first.array, first.index + slot});
    return name ? std::optional(std::string(name->view())) : std::nullopt;
}

std::string alarmLine(const AlarmReportRecord& alarm, u8 alarmSlot, const AlarmMember& member)
{
    const std::optional<std::string> known = appNameOf(alarm.source.app);
    const std::string name = known                     ? *known
                             : member.namesMissingApps ? fmt::format("No App Number: {}", alarm.source.app)
                                                       : std::string();
    std::string line = fmt::format("{},{},{},{},{}:{},", name, webtext::formatDateTime(alarm.time),
                                   severityText(alarm.priority), alarm.text.view(), alarmSlot, alarm.event.definition);
    // The event keeps its value as raw bytes, so the source register goes along for the
    // conversion. %f writes six decimals: 1.5 becomes 1.500000.
    line += fmt::sprintf("%f", registerValueToFloat(alarm.source, bytesOf(alarm.event.value)));
    if (member.isLog)
        line += fmt::format(",{},{}", alarm.state != 0 ? "Active" : "Inactive", alarm.sequence);
    return line;
}

/// Appends ",line" unless the text would no longer stay below the capacity.
bool append(std::string& text, const std::string& line, size_t capacity)
{
    // The 1 is the comma. With 90 characters in the text, a line of 9 needs 100 and is refused at
    // a capacity of 100 but fits at 101.
    if (text.size() + 1 + line.size() >= capacity)
        return false;
    text.append(1, ',').append(line);
    return true;
}

size_t freeBytes(const std::string& text, size_t capacity)
{
    // The header goes in unchecked and may already exceed the capacity; a plain unsigned
    // subtraction would then wrap to a huge number.
    return capacity > text.size() ? capacity - text.size() : 0;
}

NodeScope alarmScope(const WebFacility::Tree& tree, Scope scope, std::string_view scopeText)
{
    const NamedAddresses named =
        scope == Scope::Facility ? NamedAddresses{scopeText, {}} : parseNamedAddressList(scopeText);
    NodeScope node = resolveNode(tree, scope, named.name, true);
    node.addresses = named.addresses;
    return node;
}

void collectAlarms(std::string& text, const AlarmMember& member, const NodeScope& node, size_t capacity)
{
    for (const u8 slot : slotsOfType(AppType::Alarms)) {
        for (const AlarmReportRecord& alarm : CqdwebApp::ReadAlarmReports(member.list.in(slot))) {
            if (member.skipsUntimed && alarm.time == 0)
                continue;
            // Checked before the node filter, so a nearly full text ends the walk over all alarm
            // apps even if the next record would not be listed.
            if (freeBytes(text, capacity) < alarmRoom)
                return;
            if (!node.holds(alarm.source, member.withAddresses))
                continue;
            // The room above is only an estimate; a longer record that does not fit is refused
            // here as a whole.
            if (!append(text, alarmLine(alarm, slot, member), capacity))
                return;
        }
    }
}

std::vector<EventRecord> readEventLog()
{
    const RegAddr log = SystemRegister::allEvents;
    std::vector<u8> block(getRegisterSize(log.app, log.array));
    // Cut to the bytes really read; the division below then drops a trailing part of a record.
    block.resize(readRegister(log, block));
    std::vector<EventRecord> events(block.size() / sizeof(EventRecord));
    for (size_t i = 0; i < events.size(); ++i)
        events[i] = load<EventRecord>(block, i * sizeof(EventRecord));
    return events;
}

std::string eventLine(const EventRecord& event)
{
    const auto value = [&event](const u8(&bytes)[regValueSize]) {
        return webtext::systemEventValueText(bytes, event.valueType, event.appType, event.eventCode);
    };
    return fmt::format("{},{},{},{},{},{}", appNameOf(event.appSlot).value_or(""), webtext::formatDateTime(event.time),
                       event.text.view(), value(event.oldValue), value(event.newValue), event.sequence);
}

void collectEvents(std::string& text, Scope scope, const NodeScope& node, size_t capacity)
{
    const size_t room = scope == Scope::Facility ? facilityEventRoom : nodeEventRoom;
    for (const EventRecord& event : readEventLog()) {
        if (freeBytes(text, capacity) < room)
            return;
        // Tested before the cast: slot 256 cut to a byte would pass for slot 0, the system app.
        if (event.appSlot > 0xFF || !node.holdsSlot(static_cast<u8>(event.appSlot)))
            continue;
        if (!append(text, eventLine(event), capacity))
            return;
    }
}

} // namespace

std::string_view severityText(u8 priority)
{
    constexpr std::string_view texts[] = {"General", "Warning", "Fault", "System Fault"};
    // Levels count from 1, so level 3 picks texts[2], "Fault". AlarmLevelOf has to stay within 1
    // to 4.
    return texts[CqdwebApp::AlarmLevelOf(priority) - 1];
}

namespace {

/// The node that a view reads; nothing where there is none. Without a facility model only the facility is a node,
/// and it is the whole device.
std::optional<NodeScope> viewedNode(AlarmView view, Scope scope, std::string_view scopeText)
{
    const std::optional<WebFacility::Tree> tree = facilityTree();
    if (!tree)
        return scope == Scope::Facility ? std::optional(deviceNode()) : std::nullopt;
    // The event view takes the whole scope text as the name and asks for a facility without the
    // system app; the alarm views split off registers and ask for it.
    return view == AlarmView::Events ? resolveNode(*tree, scope, scopeText, false)
                                     : alarmScope(*tree, scope, scopeText);
}

} // namespace

std::string LogExports::Collect(AlarmView view, Scope scope, std::string_view scopeText, size_t capacity)
{
    std::string text(webtext::headerOf(view));
    const std::optional<NodeScope> node = viewedNode(view, scope, scopeText);
    if (!node)
        return text;
    if (view == AlarmView::Events)
        collectEvents(text, scope, *node, capacity);
    else
        collectAlarms(text, memberOf(view, scope), *node, capacity);
    return text;
}

std::optional<int> LogExports::HighestSeverity(Scope scope, std::string_view scopeText)
{
    const std::optional<NodeScope> node = viewedNode(AlarmView::ActiveAlarms, scope, scopeText);
    if (!node)
        return std::nullopt;
    const bool withAddresses = scope != Scope::Facility;
    // 0 stands for a node without active alarms and lies below every real level. Records with time
    // 0 count here, though the facility's active list passes over them.
    unsigned level = 0;
    for (const u8 slot : slotsOfType(AppType::Alarms))
        for (const AlarmReportRecord& alarm : CqdwebApp::ReadAlarmReports(AlarmAppRegister::activeReports.in(slot)))
            if (node->holds(alarm.source, withAddresses))
                level = std::max(level, CqdwebApp::AlarmLevelOf(alarm.priority));
    return static_cast<int>(level);
}

} // namespace qd::exports
