/*
 * Counts requests, responses, logins and session failures, and writes them out as a text report.
 * The counters are one part of the board, and each access goes through withStatistics, which holds
 * their lock. Requests and responses are mapped to a counter and end in countWebEvent, which also
 * keeps the peak of unanswered requests. The report adds the users from the session table.
 */
#include "web/Statistics.h"

#include "framework/Registers.h"
#include "platform/Board.h"
#include "platform/Threads.h"
#include "web/Api.h"
#include "web/Sessions.h"
#include "web/WebApp.h"

#include <fmt/format.h>

namespace qd {
namespace {

// A report of 4095 characters is returned, one of 4096 comes back empty.
constexpr size_t reportCapacity = 4096;
constexpr unsigned firstSuccess = 200;
constexpr unsigned firstRedirection = 300;
constexpr unsigned notModified = 304;

struct Counters {
    Mutex httpStatisticsLock;
    HttpStatistics statistics{};
};

template <class Action>
auto withStatistics(Action action)
{
    auto& counters = board().part<Counters>();
    const MutexLock lock(counters.httpStatisticsLock);
    return action(counters.statistics);
}

} // namespace

void initHttpStatistics()
{
    withStatistics([](HttpStatistics& statistics) { statistics = {}; });
}

// The counter is chosen by a member pointer, so that counting and updating the peak happen under
// one lock. With 5 requests and 3 responses, 2 are unanswered, and a peak of 1 rises to 2.
void countWebEvent(u32 HttpStatistics::*counter)
{
    withStatistics([&](HttpStatistics& s) {
        ++(s.*counter);
        // Negative for a while when the counters were cleared between a request and its response.
        const auto unanswered = static_cast<s32>(s.httpRequests + s.httpsRequests - s.normalResponses -
                                                 s.notModifiedResponses - s.errorResponses);
        if (unanswered > static_cast<s32>(s.peakConcurrentRequests))
            s.peakConcurrentRequests = static_cast<u32>(unanswered);
    });
}

void countHttpRequest(bool isHttps)
{
    countWebEvent(isHttps ? &HttpStatistics::httpsRequests : &HttpStatistics::httpRequests);
}

void countHttpResponse(unsigned status)
{
    // Tested before the redirections, or a 304 would count as an error as 302 does. Interim
    // statuses below 200 count nothing, as the final response is still to come.
    if (status == notModified)
        countWebEvent(&HttpStatistics::notModifiedResponses);
    else if (status >= firstRedirection)
        countWebEvent(&HttpStatistics::errorResponses);
    else if (status >= firstSuccess)
        countWebEvent(&HttpStatistics::normalResponses);
}

std::string webAppGetStatistics()
{
    // Copied out so that the statistics lock is free again before the session table is locked.
    const HttpStatistics s = withStatistics([](const HttpStatistics& statistics) { return statistics; });
    // A user with two sessions is listed twice, so the size of this list is the number of entries
    // in use.
    const std::vector<std::string> users = webSessionUsers();
    const std::pair<std::string_view, u32> lines[] = {
        {"HTTP Requests Received", s.httpRequests},
        {"HTTPS Requests Received", s.httpsRequests},
        {"Peak Concurrent Requests", s.peakConcurrentRequests},
        {"Normal Responses Sent", s.normalResponses},
        {"304 Responses Sent", s.notModifiedResponses},
        {"Error Responses Sent", s.errorResponses},
        {"Active User Sessions", users.size()},
        {"Total Session Failures", s.sessionFailures},
        {"Total Login Attempts", s.loginAttempts},
        {"Total Login Failures", s.loginFailures},
    };
    std::string report;
    for (const auto& [what, count] : lines)
        report += fmt::format("Number of {} = {}\r\n", what, static_cast<s32>(count));
    report += fmt::format("Currently Active Users = {}", fmt::join(users, ","));
    return report.size() < reportCapacity ? report : "";
}

bool webAppClearStatistics()
{
    initHttpStatistics();
    // Written after the counters' lock has been released; the result is true whatever becomes of
    // this write.
    writeRegU32(WebRegister::abortSignal.in(webAppGetSlot()), UploadRegisters::carryOn);
    return true;
}

} // namespace qd
