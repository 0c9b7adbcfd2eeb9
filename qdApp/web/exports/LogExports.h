#pragma once

#include "web/events/AlarmEventQueries.h"

/// \file
/// The alarm lists, the alarm log and the system event log of a node of the facility model, as the count-prefixed
/// text of the web's views: the number of columns, their names, then each record's fields, all joined by commas.
/// Fields are written as they are. Any request thread; every register read takes its owner's lock for that read.

namespace qd::exports {

class LogExports final : public webtext::AlarmEventExports {
public:
    std::string Collect(webtext::AlarmView view, webtext::Scope scope, std::string_view scopeText,
                        size_t capacity) override;
    std::optional<int> HighestSeverity(webtext::Scope scope, std::string_view scopeText) override;
};

/// "General", "Warning", "Fault" or "System Fault", by the priority's band.
std::string_view severityText(u8 priority);

/// Offers the exports to the web's views and the SD-card collection to the web app, once for the process.
void installWebExports();

} // namespace qd::exports
