#pragma once

#include <source_location>
#include <string_view>

/// \file
/// What the web server has to say to a developer. Any thread.

namespace qd {

/// What the kit and its scripts print: the text goes to the log, as a trace does.
void webServerPrint(std::string_view text);
/// To "\HttpTrace.txt", which starts anew when it has grown large; to the console only while it cannot be opened.
void webServerTraceWrite(std::string_view text);

enum class WebFault { TraceFile = 21, ContentFolder = 101, StartScript = 102, ContentArchive = 103 };

/// Reports in the log and, once for each pair of codes, on the console; returns: the server does as much as it still
/// can.
void webServerFatalError(WebFault ecode1, int ecode2 = 0, std::source_location where = std::source_location::current());

} // namespace qd
