#include "framework/Registers.h"
#include "system/SystemRegisters.h"
#include "web/Api.h"
#include "web/WebApp.h"
#include "web/events/AlarmEventQueries.h"

namespace qd {
namespace {

using webtext::AlarmView;

// Room that a page's answer may take, in bytes, its terminating zero among them.
constexpr size_t activeAlarmsCapacity = 102000;
constexpr size_t unacknowledgedAlarmsCapacity = 102000;
constexpr size_t alarmLogCapacity = 40000;
constexpr size_t tankSeveritiesCapacity = 8192;
/// For each record that the system event log can hold.
constexpr size_t bytesPerEvent = 240;

std::string viewText(AlarmView view, std::string_view node, std::string_view extra, std::string_view scope,
                     size_t capacity)
{
    return webtext::queryAlarmView(view, node, extra, scope, capacity).value_or("");
}

} // namespace

std::string webAppGetCurrentActiveAlarms(std::string_view node, std::string_view extra, std::string_view scope)
{
    return viewText(AlarmView::ActiveAlarms, node, extra, scope, activeAlarmsCapacity);
}

std::string webAppGetUnAcknowledgedAlarms(std::string_view node, std::string_view extra, std::string_view scope)
{
    return viewText(AlarmView::UnacknowledgedAlarms, node, extra, scope, unacknowledgedAlarmsCapacity);
}

std::string webAppGetCurrentAlarmLog(std::string_view node, std::string_view extra, std::string_view scope)
{
    return viewText(AlarmView::AlarmLog, node, extra, scope, alarmLogCapacity);
}

std::string webAppGetEvents(std::string_view node, std::string_view scope)
{
    const size_t capacity = bytesPerEvent * regU16(SystemRegister::eventLogSize);
    return viewText(AlarmView::Events, node, {}, scope, capacity);
}

int webAppGetCurrentHighestSeverity(std::string_view node, std::string_view extra, std::string_view scope)
{
    return webtext::queryHighestSeverity(node, extra, scope);
}

std::string webAppGetHighestSeverityTankAlarm(std::string_view pairs)
{
    const auto levelOf = [](std::string_view nameAndSlot) {
        return CqdwebApp::GetHighestTankSeverity(nameAndSlot).highestLevel;
    };
    return webtext::queryTankSeverities(pairs, tankSeveritiesCapacity, levelOf).value_or("");
}

} // namespace qd
