#include "barracuda/Trace.h"

#include "platform/Board.h"
#include "platform/Threads.h"
#include "qdCommon/Files.h"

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
    webServerPrint("Opening trace file HttpTrace.txt\n");
    if (!fileExists(traceFilePath, PathKind::Absolute))
        fileSystem().replace(traceFilePath, {});
    File file = fileSystem().open(traceFilePath);
    if (!file) {
        webServerPrint("Cannot open HttpTrace.txt\n");
        webServerFatalError(WebFault::TraceFile, cannotOpenTrace);
    }
    return file;
}

} // namespace

void webServerPrint(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void webServerTraceWrite(std::string_view text)
{
    auto& [mutex, file] = board().part<TraceState>();
    const MutexLock lock(mutex);
    if (!file)
        file = openTraceFile();
    webServerPrint(text);
    if (file.size() > largestTraceFile)
        file.resize(0);
    file.writeAt(file.size(), bytesOfText(text));
}

void webServerFatalError(WebFault ecode1, int ecode2, std::source_location where)
{
    webServerPrint(fmt::format("Fatal error: ecode1={}, ecode2={}, file={}, line={}\n", static_cast<int>(ecode1),
                               ecode2, fileNameOf(where.file_name()), where.line()));
    // The next trace opens the file again, which may have been removed or replaced meanwhile.
    auto& [mutex, file] = board().part<TraceState>();
    const MutexLock lock(mutex);
    file = File();
}

} // namespace qd
