#pragma once

#include "platform/Bytes.h"

#include <string>

/// \file
/// The web server's counters. Any thread; counting never waits.

namespace qd {

/// The active sessions are not among them: those are counted in the session table.
struct HttpStatistics {
    u32 httpRequests;
    u32 httpsRequests;
    u32 peakConcurrentRequests;
    u32 normalResponses;
    u32 notModifiedResponses;
    u32 errorResponses; ///< redirections too
    u32 sessionFailures;
    u32 loginAttempts;
    u32 loginFailures;
};

void initHttpStatistics();
void countWebEvent(u32 HttpStatistics::*counter);
void countHttpRequest(bool isHttps);
void countHttpResponse(unsigned status);

/// The counters and the users who are logged in; empty when that is too long for a page.
std::string webAppGetStatistics();
/// Also withdraws a request to abort an upload.
bool webAppClearStatistics();

} // namespace qd
