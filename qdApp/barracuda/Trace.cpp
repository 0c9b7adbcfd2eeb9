#include "barracuda/Trace.h"

#include "platform/Board.h"
#include "platform/Console.h"
#include "platform/Threads.h"
#include "qdCommon/Files.h"

#include <cstdio>
#include <fmt/format.h>

namespace qd {
namespace {

constexpr std::string_view traceFilePath = "\\HttpTrace.txt";
/// Anybody who can reach the server can make a script fail, and must not fill the flash that way.
constexpr u32 largestTraceFile = 256 * 1024;
constexpr int cannotOpenTrace = 77;

struct TraceState {
    Mutex mutex; ///< recursive: a fatal error may be raised while the file is opened
    File httpTraceFile;
};

File openTraceFile()
{
    if (!fileExists(traceFilePath, PathKind::Absolute))
        fileSystem().replace(traceFilePath, {});
    File file = fileSystem().open(traceFilePath);
    if (!file) {
        tellConsoleOnce("web trace", "cannot open the web server's log HttpTrace.txt; its texts come here meanwhile");
        webServerFatalError(WebFault::TraceFile, cannotOpenTrace);
    }
    return file;
}

void append(File& file, std::string_view text)
{
    if (file.size() > largestTraceFile)
        file.resize(0);
    file.writeAt(file.size(), bytesOfText(text));
}

} // namespace

// The web server's own texts belong in its log; the console says only where the device listens and what failed.
void webServerPrint(std::string_view text)
{
    webServerTraceWrite(text);
}

void webServerTraceWrite(std::string_view text)
{
    auto& [mutex, file] = board().part<TraceState>();
    const MutexLock lock(mutex);
    if (!file)
        file = openTraceFile();
    if (file) {
        append(file, text);
        return;
    }
    // Without its log, nothing that the server has to say is lost.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void webServerFatalError(WebFault ecode1, int ecode2, std::source_location where)
{
    const auto codes = fmt::format("ecode1={}, ecode2={}", static_cast<int>(ecode1), ecode2);
    const auto place = fmt::format("file={}, line={}", fileNameOf(where.file_name()), where.line());
    // A fault that comes back at every request is told once.
    tellConsoleOnce(fmt::format("web fault {}", codes),
                    fmt::format("web server: fatal error ({}, {}); HttpTrace.txt tells more", codes, place));
    auto& [mutex, file] = board().part<TraceState>();
    const MutexLock lock(mutex);
    if (file)
        append(file, fmt::format("Fatal error: {}, {}\n", codes, place));
    // The next trace opens the file again, which may have been removed or replaced meanwhile.
    file = File();
}

} // namespace qd
