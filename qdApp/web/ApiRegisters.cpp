#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "platform/Board.h"
#include "platform/Threads.h"
#include "qdCommon/Time.h"
#include "web/Api.h"
#include "web/ApiLists.h"
#include "web/WebApp.h"
#include "web/WebFacility.h"

#include <fmt/format.h>
#include <set>

namespace qd {
namespace {

constexpr size_t valuesCapacity = 8192;

} // namespace

std::string webAppGetValues(std::string_view addresses)
{
    return mapList(addresses, valuesCapacity, CqdwebApp::ReadRegisterText);
}

namespace {

/// The addresses whose fault was told: a page that polls one every second tells it once. Any thread.
class ToldFaults {
public:
    static constexpr size_t most = 256;

    bool first(std::string_view address)
    {
        const MutexLock lock(mutex_);
        return told_.size() < most && told_.emplace(address).second;
    }

private:
    Mutex mutex_;
    std::set<std::string, std::less<>> told_;
};

} // namespace

std::vector<std::string> webAppValueFaults(std::string_view addresses, std::string_view values)
{
    std::vector<std::string> faults;
    if (!values.empty() && values.find("???") == values.npos)
        return faults;
    for (const std::string_view address : listItems(addresses)) {
        const auto why = CqdwebApp::WhyNoRegisterText(address);
        if (why && board().part<ToldFaults>().first(address))
            faults.push_back(*why);
    }
    return faults;
}

namespace {

bool writePairs(std::string_view pairs, WebFacility* facility)
{
    while (!pairs.empty()) {
        const size_t equals = pairs.find_first_of("=~");
        if (equals == pairs.npos || pairs[equals] != '=')
            return false;
        const std::string_view address = pairs.substr(0, equals);
        pairs.remove_prefix(equals + 1);

        const size_t mark = pairs.find_first_of("=~^");
        const char next = mark == pairs.npos ? '\0' : pairs[mark];
        const std::string_view value = next == itemSeparator ? pairs.substr(0, mark) : pairs;
        if (facility && value.size() + 1 >= pairs.size())
            facility->MarkLastWrite();
        if (next == '=' || !CqdwebApp::WriteRegisterText(address, value))
            return false;
        pairs.remove_prefix(std::min(value.size() + 1, pairs.size()));
    }
    return true;
}

} // namespace

// The facility's node names may be exchanged within one list; they are checked once it has been written.
// The page has its answer once every app that the pairs changed has saved them, once.
bool webAppSetValues(std::string_view pairs)
{
    SaveBeforeAnswer request;
    const auto facility = getAppAs<WebFacility>(findAppOfType(AppType::Facility));
    if (!facility) {
        const bool written = writePairs(pairs, nullptr);
        return request.save() && written;
    }
    facility->BeginWebBatch();
    const bool written = writePairs(pairs, &*facility);
    const bool namesHold = facility->EndWebBatch();
    return request.save() && namesHold && written;
}

std::string webAppGetDeviceName()
{
    std::string name = webAppGetValues("0.0.5~0.0.4~0.0.2~0.0.12");
    if (const size_t first = name.find(itemSeparator); first != name.npos)
        name[first] = ':';
    return replaceAll(name, "~", ",");
}

std::string webAppGetCurrentDateAndTime()
{
    constexpr int noon = 12;
    const DateRecord now = secondsToDate(nowSeconds());
    return fmt::format("{}/{}/{} {:02}:{:02}:{:02} {}", now.month, now.day, now.fullYear(),
                       now.hour > noon ? now.hour - noon : now.hour, now.minute, now.second,
                       now.hour >= noon ? "PM" : "AM");
}

std::string webAppGetFlashVersion()
{
    return "0.0";
}

int webAppGetBoardType()
{
    return 0;
}

} // namespace qd
