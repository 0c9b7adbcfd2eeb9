#pragma once

#include <source_location>
#include <string_view>

/// \file
/// What the web server has to say to a developer. Any thread.

namespace qd {

void webServerPrint(std::string_view text);
/// To the console and to "\HttpTrace.txt", which starts anew when it has grown large.
void webServerTraceWrite(std::string_view text);

enum class WebFault { TraceFile = 21, ContentFolder = 101, StartScript = 102, ContentArchive = 103 };

/// Reports on the console, and returns: the server does as much as it still can.
void webServerFatalError(WebFault ecode1, int ecode2 = 0, std::source_location where = std::source_location::current());

} // namespace qd
