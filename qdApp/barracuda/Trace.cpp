#include "barracuda/Trace.h"

#include "platform/Board.h"
#include "platform/Console.h"
#include "qdCommon/Files.h"

#include <fmt/format.h>
#include <mutex>

namespace qd {
namespace {

constexpr std::string_view traceFilePath = "\\HttpTrace.txt";
/// Anybody who can reach the server can make a script fail, and must not fill the flash that way.
constexpr u32 largestTraceFile = 256 * 1024;
constexpr int cannotOpenTrace = 77;

struct TraceState {
    std::recursive_mutex mutex; ///< a fatal error may be raised while the file is opened
    File httpTraceFile;
};

File openTraceFile()
{
    if (!fileExists(traceFilePath, PathKind::Absolute))
        fileSystem().replace(traceFilePath, {});
    File file = fileSystem().open(traceFilePath);
    if (!file) {
        tellConsoleOnce("web trace", "cannot open the web server's log HttpTrace.txt");
        webServerFatalError(WebFault::TraceFile, cannotOpenTrace);
    }
    return file;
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
    const std::scoped_lock lock(mutex);
    if (!file)
        file = openTraceFile();
    if (!file)
        return;
    if (file.size() > largestTraceFile)
        file.resize(0);
    file.writeAt(file.size(), bytesOfText(text));
}

void webServerFatalError(WebFault ecode1, int ecode2, std::source_location where)
{
    tellConsole(fmt::format("web server: fatal error: ecode1={}, ecode2={}, file={}, line={}", static_cast<int>(ecode1),
                            ecode2, fileNameOf(where.file_name()), where.line()));
    // The next trace opens the file again, which may have been removed or replaced meanwhile.
    auto& [mutex, file] = board().part<TraceState>();
    const std::scoped_lock lock(mutex);
    file = File();
}

} // namespace qd
