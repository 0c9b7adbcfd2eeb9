/*
 * Reads, stores and deletes the definition files that pages work on. placeOf turns a page's kind
 * number into trend or analysis and into the folders concerned. Changes in a trend app's folder
 * are requested through that app's transfer register, while temporary files are written and
 * deleted directly. Storing a temporary file first sweeps out the old ones.
 */
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "measurement/TrendApp.h"
#include "native/Requests.h"
#include "qdCommon/Time.h"
#include "web/ApiLists.h"
#include "web/facility/FacilityApp.h"
#include "web/trends/TrendText.h"
#include "web/trends/TrendWeb.h"

#include <fmt/core.h>

namespace qd {
namespace {

/// Where pages prepare definitions, on the flash, before they apply them.
constexpr std::string_view temporaryFolder = "\\Flash\\web\\Temp";
// In seconds, so five minutes after its last change a file may be swept.
constexpr LocalSeconds temporaryLifetime = 300;
constexpr size_t downloadNameSize = 25;
constexpr size_t downloadBlockData = TransferBlockHead::dataLimit - 1;

namespace SetupStatus {
// These numbers are sent to the pages as text, so their values must stay as they are.
enum : int {
    Done = 0,
    Refused = 1,
    AppFileFailed = 2,
    TemporaryFileFailed = 3,
    OnlyAppFile = 4,
    OnlyTemporaryFile = 5,
    NeitherFile = 6,
    NoApp = 7,
};
}

// Both folders may be set, but only for storing; reading and deleting refuse such a kind.
struct Place {
    bool isAnalysis = false;
    bool inAppFolder = false;
    bool inTemporaryFolder = false;
};

std::optional<Place> placeOf(int kind)
{
    switch (static_cast<TrendFileKind>(kind)) {
    case TrendFileKind::Trend: return Place{false, true, false};
    case TrendFileKind::Analysis: return Place{true, true, false};
    case TrendFileKind::TemporaryTrend: return Place{false, false, true};
    case TrendFileKind::TemporaryAnalysis: return Place{true, false, true};
    case TrendFileKind::TrendAndTemporary: return Place{false, true, true};
    case TrendFileKind::AnalysisAndTemporary: return Place{true, true, true};
    default: return std::nullopt;
    }
}

/// One name in a folder, short enough that the path in either trend app's folder fits a host's request.
bool isTrendName(std::string_view name)
{
    return isPlainName(name) && name.size() <= longestTrendName;
}

// Empty when no app of the type is found, so callers test the result before use.
AppRefTo<CtrendApp> trendAppFor(bool isAnalysis)
{
    return getAppAs<CtrendApp>(findAppOfType(isAnalysis ? AppType::AnalysisTrend : AppType::Trend));
}

std::string temporaryPath(std::string_view name)
{
    return joinPath(temporaryFolder, name);
}

/// Through the trend app, as a host would download it: the file is replaced whole, and the app drops the old trend
/// with its records under its own lock, so that no pass runs the old trend against the new file. A download that
/// fails leaves everything as it was.
bool downloadDefinition(CtrendApp& app, std::string_view name, TrendDefinitionImage definition)
{
    // Set on this function's own copy, so a temporary file made from the same definition does not
    // carry the flag.
    definition.head.settings.flags |= TrendSettings::discardRecords;
    const std::vector<u8> file = trendDefinitionBytes(definition);
    // The data starts with 25 zeroed bytes that take the name, cut to that length if longer. The
    // file follows without its CfgHeader3.
    std::vector<u8> data(downloadNameSize);
    copyBytes(data, bytesOfText(name.substr(0, downloadNameSize)));
    data.insert(data.end(), file.begin() + sizeof(CfgHeader3), file.end());

    FileTransferContext context{.targetPath = joinPath(app.AppDir(), name)};
    // The name field alone makes the data non-empty, so at least one block is sent. The block that
    // reaches the end of the data is marked as the last.
    for (size_t offset = 0; offset < data.size(); offset += downloadBlockData) {
        const size_t size = std::min(downloadBlockData, data.size() - offset);
        // Once the counter stands at 255 no further block is offered, and the download fails
        // before the app is asked for anything.
        if (context.blocksReceived == UINT8_MAX ||
            !context.receiveBlock(ConstBytes(data).subspan(offset, size), offset + size == data.size()))
            return false;
    }
    FileTransferRequest request;
    FileTransfer download(context, request);
    // An answered request is not enough: the result tells whether the transfer itself was done.
    return requestRegister(app.Slot(), CtrendApp::transferArray, FileTransfer::download, download) > 0 &&
           download.result == TransferResult::Done;
}

bool writeTemporary(std::string_view name, const TrendDefinitionImage& definition)
{
    // This kind sweeps stale files of trends and analyses alike and ignores the name. Its answer
    // is dropped; the write alone decides the result.
    deleteTrendAnalysisFile(static_cast<int>(TrendFileKind::TemporaryTrend), false, "");
    return fileReplace(temporaryPath(name), trendDefinitionBytes(definition), PathKind::Absolute);
}

int deleteStaleTemporaryFiles()
{
    if (!dirExists(temporaryFolder, PathKind::Absolute))
        return 2;
    const LocalSeconds now = nowSeconds();
    // The sum is made in 64 bits so that a late time cannot wrap and look old. A file changed at
    // 1000 is kept at 1300 and deleted at 1301.
    for (const FileInfo& file : findFilesIn(temporaryFolder, PathKind::Absolute))
        if (!file.isDirectory() && u64{file.modified} + temporaryLifetime < now)
            fileDelete(temporaryPath(file.name), PathKind::Absolute);
    return 0;
}

} // namespace

TrendDefinitionText readTrendFile(int kind, std::string_view name, size_t capacity)
{
    const auto place = placeOf(kind);
    // A kind that names both folders is refused, as it does not say which file to read.
    if (capacity == 0 || !place || place->inAppFolder == place->inTemporaryFolder)
        return {TrendFileError::Refused};
    std::string path;
    if (place->inAppFolder) {
        const auto app = trendAppFor(place->isAnalysis);
        if (!app)
            return {TrendFileError::Refused};
        if (app->AppDir().empty() || !dirExists(app->AppDir()) || !isTrendName(name))
            return {TrendFileError::Missing};
        // Made a full path, so that both folders can be read below as absolute paths.
        path = dataPath(joinPath(app->AppDir(), name));
    } else {
        if (!dirExists(temporaryFolder, PathKind::Absolute) || !isTrendName(name))
            return {TrendFileError::Missing};
        path = temporaryPath(name);
    }
    if (!fileExists(path, PathKind::Absolute))
        return {TrendFileError::Missing};
    const auto file = fileReadAll(path, PathKind::Absolute);
    if (!file)
        return {TrendFileError::Refused};
    // Counted accepts leftover bytes after the items as long as they are too few for another item.
    const auto definition = parseTrendDefinition(*file, TrendFileSize::Counted);
    if (!definition)
        return {TrendFileError::Malformed};
    std::string text = place->isAnalysis ? analysisDefinitionText(*definition) : trendDefinitionText(*definition);
    // The text ends with a separator even without items, so there is always a character to remove.
    text.pop_back();
    // A capacity of 100 admits at most 99 characters.
    if (text.size() >= capacity)
        return {TrendFileError::TooLong};
    return {TrendFileError::None, std::move(text)};
}

std::string setupTrendFile(int kind, std::string_view name, std::string_view head, std::string_view items)
{
    const auto place = placeOf(kind);
    const auto answer = [&](int status) {
        // Storing "T1" in both folders answers "0~T1" on success; for the app's folder alone, or
        // an unknown kind, the number stands by itself.
        return place && place->inTemporaryFolder ? fmt::format("{}~{}", status, name) : fmt::format("{}", status);
    };
    if (name.empty() || head.empty() || !isTrendName(name))
        return answer(SetupStatus::Refused);
    // The app and its folder are required even for a temporary file. An unknown kind leaves the
    // app empty and returns here, before the place is used again.
    const auto app = place ? trendAppFor(place->isAnalysis) : AppRefTo<CtrendApp>();
    if (!app || app->AppDir().empty() || !dirExists(app->AppDir()))
        return answer(SetupStatus::NoApp);
    const auto definition = place->isAnalysis ? analysisDefinitionOf(head, items) : trendDefinitionOf(head, items);
    if (!definition)
        return answer(SetupStatus::Refused);

    if (!place->inTemporaryFolder)
        return answer(downloadDefinition(*app, name, *definition) ? SetupStatus::Done : SetupStatus::AppFileFailed);
    if (!place->inAppFolder)
        return answer(writeTemporary(name, *definition) ? SetupStatus::Done : SetupStatus::TemporaryFileFailed);
    // Both writes are tried whatever the first one gives, and the status tells which succeeded: 4
    // when only the app's file was stored, 5 when only the temporary one was.
    const bool temporary = writeTemporary(name, *definition);
    const bool inApp = downloadDefinition(*app, name, *definition);
    return answer(inApp ? (temporary ? SetupStatus::Done : SetupStatus::OnlyAppFile)
                        : (temporary ? SetupStatus::OnlyTemporaryFile : SetupStatus::NeitherFile));
}

int deleteTrendAnalysisFile(int kind, bool notify, std::string_view name)
{
    const auto place = placeOf(kind);
    if (!place)
        return 1;
    // Comes before the name check, because the sweep takes no name.
    if (static_cast<TrendFileKind>(kind) == TrendFileKind::TemporaryTrend)
        return deleteStaleTemporaryFiles();
    // Leaves only the two kinds that lie in an app's folder alone. The answer 1 means that the
    // request cannot be carried out as put.
    if (!place->inAppFolder || place->inTemporaryFolder || name.empty() || !isTrendName(name))
        return 1;
    const auto app = trendAppFor(place->isAnalysis);
    if (!app)
        return 1;
    const std::string path = joinPath(app->AppDir(), name);
    if (app->AppDir().empty() || !dirExists(app->AppDir()) || !fileExists(path))
        return 2;
    // The trend app deletes the trend's records and working copy with it.
    FileTransferContext context;
    // The request holds a view of the path, so the string must live until the transfer is over.
    FileTransferRequest request{.path = std::string_view(path)};
    FileTransfer remove(context, request);
    if (requestRegister(app->Slot(), CtrendApp::transferArray, FileTransfer::remove, remove) == 0 ||
        remove.result != TransferResult::Done)
        return 2;
    if (!notify)
        if (const auto facility = getAppAs<CfacilityApp>(findAppOfType(AppType::Facility)))
            facility->DeleteTrendFilesByFileName(name);
    return 0;
}

std::string webAppReadTrendFile(int kind, std::string_view name)
{
    TrendDefinitionText read = readTrendFile(kind, name);
    // The page receives the text or the error through the same string.
    return read.error == TrendFileError::None ? std::move(read.text) : fmt::format("{}", read.error);
}

std::string webAppSetupTrendFile(int kind, std::string_view name, std::string_view head, std::string_view items)
{
    return setupTrendFile(kind, name, head, items);
}

int webAppDeleteTrendAnalysisFile(int kind, std::string_view name)
{
    return deleteTrendAnalysisFile(kind, false, name);
}

} // namespace qd
