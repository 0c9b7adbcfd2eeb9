/*
 * Turns the alarm requests of the web pages into calls on the installed exports. Each query first
 * checks its arguments, then builds the scope text and asks the exports, or answers as for a
 * device without alarms when none are installed. The tank query needs no exports: it takes its
 * levels from the caller's function. The one shared state is the pointer to the exports.
 */
#include "web/events/AlarmEventQueries.h"

#include <atomic>
#include <vector>

namespace qd::webtext {
namespace {

// Not owned. It is atomic because request threads read it while another may install or remove the
// exports. A query goes on using the pointer it loaded, so the object must outlive such queries.
std::atomic<AlarmEventExports*> installedExports{nullptr};

/// A tank's name and its app's slot, as the tank queries take them, are at most this long.
constexpr size_t longestTankKey = 255;

// Gives one item more than there are separators: "a~~b" gives three, the middle one empty, and an
// empty text gives one empty item. The items are views into the text.
std::vector<std::string_view> splitAt(std::string_view text, char separator)
{
    std::vector<std::string_view> items;
    for (size_t start = 0;;) {
        const size_t end = text.find(separator, start);
        // At the last item end is npos, and the huge length makes substr take all that remains.
        items.push_back(text.substr(start, end - start));
        if (end == text.npos)
            return items;
        start = end + 1;
    }
}

} // namespace

std::optional<Scope> scopeNamed(std::string_view name)
{
    if (name == "Facility")
        return Scope::Facility;
    if (name == "SubFacility")
        return Scope::SubFacility;
    if (name == "Station")
        return Scope::Station;
    return std::nullopt;
}

std::string composeScopeText(AlarmView view, Scope scope, std::string_view node, std::string_view extraAddresses)
{
    std::string text(node);
    if (scope != Scope::Facility && view != AlarmView::Events && !extraAddresses.empty())
        text.append(1, ',').append(extraAddresses);
    return text;
}

std::string_view headerOf(AlarmView view)
{
    switch (view) {
    case AlarmView::AlarmLog: return alarmLogHeader;
    case AlarmView::Events: return eventListHeader;
    // Active and unacknowledged alarms share one set of columns.
    default: return alarmListHeader;
    }
}

void installAlarmEventExports(AlarmEventExports* exports)
{
    installedExports.store(exports);
}

std::optional<std::string> queryAlarmView(AlarmView view, std::string_view node, std::string_view extraAddresses,
                                          std::string_view scopeName, size_t capacity)
{
    const std::optional<Scope> scope = scopeNamed(scopeName);
    if (capacity == 0 || node.empty() || !scope)
        return std::nullopt;
    const std::string scopeText = composeScopeText(view, *scope, node, extraAddresses);
    AlarmEventExports* exports = installedExports.load();
    std::string text = exports ? exports->Collect(view, *scope, scopeText, capacity) : std::string(headerOf(view));
    // Checked again here for the header and the export alike. A text of exactly the capacity is
    // refused, so the longest answer is one character shorter.
    if (text.size() >= capacity)
        return std::nullopt;
    return text;
}

int queryHighestSeverity(std::string_view node, std::string_view extraAddresses, std::string_view scopeName)
{
    // Tested before the name is looked up, because an empty scope name gives -1 whereas an unknown
    // one gives 0.
    if (node.empty() || scopeName.empty())
        return -1;
    const std::optional<Scope> scope = scopeNamed(scopeName);
    AlarmEventExports* exports = installedExports.load();
    // Without the exports there is no facility model, and so no node that could have an alarm.
    if (!scope || !exports)
        return 0;
    const std::string scopeText = composeScopeText(AlarmView::ActiveAlarms, *scope, node, extraAddresses);
    return exports->HighestSeverity(*scope, scopeText).value_or(0);
}

std::optional<std::string> queryTankSeverities(std::string_view pairs, size_t capacity,
                                               const std::function<unsigned(std::string_view)>& levelOf)
{
    if (capacity == 0)
        return std::nullopt;
    std::string levels;
    const std::vector<std::string_view> items = splitAt(pairs, '~');
    for (size_t i = 0; i < items.size(); ++i) {
        // An empty list also ends here, since it splits into one item without "=".
        const size_t equals = items[i].find('=');
        if (equals == items[i].npos)
            return std::nullopt;
        std::string key(items[i].substr(0, equals));
        // "T1=3" becomes "T1,3". The split is at the first "=", so any further one stays in the
        // slot part.
        key.append(1, ',').append(items[i].substr(equals + 1));
        if (key.size() > longestTankKey)
            return std::nullopt;
        levels += std::to_string(levelOf(key));
        if (i + 1 < items.size())
            levels += '~';
        // Tested for each item, so an over-long list stops early. Two one-digit levels make "1~2",
        // which needs a capacity of at least 4.
        if (levels.size() >= capacity)
            return std::nullopt;
    }
    return levels;
}

} // namespace qd::webtext
