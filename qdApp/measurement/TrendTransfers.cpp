/*
 * Serves the file transfers by which a host lists, fetches, replaces and deletes trend
 * definitions. ServeTransfer takes the app's lock, picks the handler by command and leaves the
 * outcome in the transfer's result. A download is joined from its blocks, given the fields that
 * the device sets, and written; then the trend in memory either takes over the new settings and
 * goes on, or is removed. The pass shares this state: it compares download times to notice a
 * replaced definition, and looks at the folder again after a transfer.
 */
#include "measurement/TrendApp.h"
#include "measurement/TrendState.h"
#include "native/Requests.h"
#include "qdCommon/Text.h"
#include "qdCommon/Time.h"

#include <algorithm>

namespace qd {
namespace {

struct ListingHead {
    u32 entries;
    u32 freeBytes;
};

struct ListingEntry {
    u8 name[trendNameSize];
    u8 definition[42]; ///< from the description to the flags
};
// The entries go to the host as raw bytes, so the size is pinned: 67 less the 42 of the definition
// leaves 25 for the name.
static_assert(sizeof(ListingEntry) == 67);

/// Appends the data of the blocks to `definition`, without the name that opens the first.
TransferResult joinBlocks(FileTransferContext& context, std::vector<u8>& definition)
{
    context.input.Seek(0);
    for (u32 block = 0; block < context.blocksReceived; ++block) {
        const size_t nameSize = block == 0 ? trendNameSize : 0;
        TransferBlockHead head;
        // The first block must hold at least the whole name, or the insert below would start
        // beyond the end of its data.
        if (!context.input.ReadValue(head) || !head.isValid() || head.dataSize() < nameSize)
            return TransferResult::BadBlock;
        std::vector<u8> data(head.dataSize());
        if (context.input.Read(data) != data.size())
            return TransferResult::BufferFailed;
        definition.insert(definition.end(), data.begin() + static_cast<std::ptrdiff_t>(nameSize), data.end());
        if (head.last == 1)
            return TransferResult::Done;
    }
    // Reached when the received blocks run out before one is marked as last, and also when there
    // were none.
    return TransferResult::NoLastBlock;
}

/// Fills in the fields that are the device's to set. True when the trend goes on with its records.
bool completeSettings(TrendSettings& received, const TrendState* loaded)
{
    // RefreshTrendList compares this time with that of the loaded trend, so it is what marks a
    // definition as replaced.
    received.downloadTime = nowSeconds();
    const bool discards = (received.flags & TrendSettings::discardRecords) != 0;
    // The flag is an order for this download only, and is cleared so that it is not stored with
    // the definition.
    received.flags &= static_cast<u8>(~TrendSettings::discardRecords);
    if (!loaded) {
        received.firstItemCount = received.itemCount;
        received.recordCount = 0;
        received.recordSize = received.definedRecordSize;
        return false;
    }
    const bool keeps = !discards && received.hasLayoutOf(loaded->settings);
    if (keeps)
        received.recordCount = loaded->recordsWritten;
    return keeps;
}

} // namespace

u32 CtrendApp::ServeRequest(u32 array, u32 index, RegisterRequest& request)
{
    return array == transferArray ? ServeTransfer(index, request) : CqdApp::ServeRequest(array, index, request);
}

u32 CtrendApp::ServeTransfer(u32 command, RegisterRequest& request)
{
    // Gives null for a request of another kind, which is then answered with 0 bytes.
    auto* const transfer = dynamic_cast<FileTransfer*>(&request);
    const AppLock lock(*this);
    if (!transfer || trendFolder_.empty())
        return 0;
    if (command == FileTransfer::list)
        transfer->result = ListFolder(transfer->request, transfer->context.output);
    else if (command == FileTransfer::upload)
        transfer->result = Upload(transfer->request, transfer->context.output);
    else if (command == FileTransfer::download)
        transfer->result = Download(transfer->context);
    else if (command == FileTransfer::remove)
        transfer->result = DeleteFile(transfer->request);
    else
        return 0;
    // Ends the wait between looks after any known command, even one that failed. The size returned
    // below does not tell success either; the result does.
    passesUntilLook_ = 0;
    return transferSize;
}

bool CtrendApp::IsTrendFolder(std::string_view path) const
{
    const std::string full = dataPath(path);
    // Two folders that each lie within the other are the same one.
    return isWithin(full, trendFolder_) && isWithin(trendFolder_, full);
}

/// Hosts reach the files that lie directly in the trend folder, and no others.
std::optional<std::string> CtrendApp::NameInTrendFolder(std::string_view path) const
{
    // The path is normalised before it is split, so that the folder checked is the one the path
    // really leads to.
    const std::string full = normalisePath(dataPath(path)).value_or("");
    const std::string_view name = fileNameOf(full);
    if (!isPlainName(name) || name.size() >= sizeof(TrendProgress::name) || !IsTrendFolder(directoryOf(full)) ||
        dirExists(full))
        return std::nullopt;
    return std::string(name);
}

TransferResult CtrendApp::ListFolder(const FileTransferRequest& request, CSpillBuffer& output)
{
    if (!IsTrendFolder(request.path))
        return TransferResult::NoSuchFile;
    std::vector<ListingEntry> entries;
    for (const FileInfo& file : findFilesIn(trendFolder_)) {
        ListingEntry entry{};
        // A longer name is cut: of 30 characters the host sees the first 25.
        copyBytes(entry.name, bytesOfText(std::string_view(file.name).substr(0, trendNameSize)));
        // Reading starts behind the file's header. A file too short to fill the 42 bytes is left
        // out of the list.
        if (!file.name.starts_with('.') &&
            fileReadFrom(DefinitionPath(file.name), entry.definition, sizeof(CfgHeader3)) == sizeof entry.definition)
            entries.push_back(entry);
    }

    // The field has 32 bits, so 8 GiB free is reported as 4294967295 and not as a wrapped
    // remainder.
    const auto freeBytes = static_cast<u32>(std::min<u64>(fileSystem().space().free, UINT32_MAX));
    output.Seek(0);
    const bool written = output.WriteValue(ListingHead{static_cast<u32>(entries.size()), freeBytes}) &&
                         std::ranges::all_of(entries, [&](const auto& entry) { return output.WriteValue(entry); });
    return written ? TransferResult::Done : TransferResult::BufferFailed;
}

/// A download that fails leaves the trend as it was.
TransferResult CtrendApp::Download(FileTransferContext& context)
{
    const auto name = NameInTrendFolder(context.targetPath);
    if (!name)
        return TransferResult::CannotCreate;
    // Room for the header comes first, since the blocks bring only what follows it. The device's
    // own type and version are filled in below.
    std::vector<u8> definition(sizeof(CfgHeader3));
    if (const TransferResult result = joinBlocks(context, definition); result != TransferResult::Done)
        return result;
    if (definition.size() < sizeof(TrendDefinitionFile))
        return TransferResult::HeaderFailed;

    Trend trend = FindTrend(*name);
    if (!trend && fileExists(DefinitionPath(*name)))
        trend = LoadWorkingCopy(*name); // the first pass is yet to come
    auto head = load<TrendDefinitionFile>(definition);
    head.header = {GetType(), GetVersion()};
    const bool keeps = completeSettings(head.settings, trend.get());
    store(definition, head);

    File file = fileCreate(DefinitionPath(*name));
    if (!file)
        return TransferResult::CannotCreate;
    // The close is checked as well, because a write may fail only when the file is closed.
    if (file.write(definition) != definition.size() || !file.close())
        return TransferResult::WriteFailed;
    // This is true only with a trend at hand, so the pointer is not null. Its settings take the
    // new download time too, or the next refresh would remove the trend as replaced.
    if (keeps) {
        trend->settings = head.settings;
        SaveWorkingCopy(*trend);
    } else {
        RemoveTrend(*name);
    }
    return TransferResult::Done;
}

TransferResult CtrendApp::DeleteFile(FileTransferRequest& request)
{
    const auto name = NameInTrendFolder(request.path);
    if (!name || !fileExists(DefinitionPath(*name)) || !fileDelete(DefinitionPath(*name)))
        return TransferResult::NoSuchFile;
    RemoveTrend(*name);
    // The host gets the folder back in place of the file's path, which is no longer needed once
    // the name has been taken from it.
    request.path = directoryOf(request.path);
    return TransferResult::Done;
}

} // namespace qd
