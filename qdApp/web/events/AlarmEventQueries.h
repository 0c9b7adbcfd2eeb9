#pragma once

#include "platform/Bytes.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

/// \file
/// The alarm and event views of the web pages, for one node of the facility model. These functions check what a
/// page asked for and choose the export; the exports themselves collect the records. Any request thread.

namespace qd::webtext {

enum class AlarmView : u8 { ActiveAlarms, UnacknowledgedAlarms, AlarmLog, Events };

/// How far a node reaches: the whole facility, one sub-facility or one station.
enum class Scope : u8 { Facility, SubFacility, Station };

/// "Facility", "SubFacility" or "Station", exactly as written; nothing for any other text.
std::optional<Scope> scopeNamed(std::string_view name);

/// The node name; for a sub-facility or a station followed by "," and the extra register addresses, when there are
/// any ("2.3.4,5.6.7"). The facility and every event view take the name alone.
std::string composeScopeText(AlarmView view, Scope scope, std::string_view node, std::string_view extraAddresses);

/// Each export's text is a count-prefixed list: the number of columns, the column names, then every record's fields.
constexpr std::string_view alarmListHeader = "6,App Name,Date/Time,Severity,Description,App:Alm Num,Value";
constexpr std::string_view alarmLogHeader = "8,App Name,Date/Time,Severity,Description,App:Alm Num,Value,State,Seq Num";
constexpr std::string_view eventListHeader = "6,App Name,Date/Time,Description,Old Value,New Value,Seq Num";
std::string_view headerOf(AlarmView view);

/// Collects the records of a view from the alarm apps and the system event log, as the facility model scopes them.
class AlarmEventExports {
public:
    virtual ~AlarmEventExports() = default;
    /// The header and the records that fit in fewer than `capacity` characters.
    virtual std::string Collect(AlarmView view, Scope scope, std::string_view scopeText, size_t capacity) = 0;
    /// The highest alarm level of the node's active alarms, 0 to 4; nothing without a facility model.
    virtual std::optional<int> HighestSeverity(Scope scope, std::string_view scopeText) = 0;
};

/// Offered by the exports once they exist; null takes them away again. Without them every view holds its header
/// alone and no node has an alarm, as with a device that has no facility model.
void installAlarmEventExports(AlarmEventExports* exports);

/// Nothing for an empty node or scope name, an unknown scope or no room for the text.
std::optional<std::string> queryAlarmView(AlarmView view, std::string_view node, std::string_view extraAddresses,
                                          std::string_view scopeName, size_t capacity);

/// -1 for an empty node or scope name; 0 for an unknown scope, or when nothing can tell.
int queryHighestSeverity(std::string_view node, std::string_view extraAddresses, std::string_view scopeName);

/// The alarm level of each "tank name=tank app slot" item of a "~" list, joined by "~". Nothing when an item has
/// no "=", or the answer would not be shorter than `capacity`. `levelOf` is given "name,slot".
std::optional<std::string> queryTankSeverities(std::string_view pairs, size_t capacity,
                                               const std::function<unsigned(std::string_view)>& levelOf);

} // namespace qd::webtext
