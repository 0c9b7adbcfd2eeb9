/*
 * Answers a host's request for a trend with its definition and records, its records alone, or one
 * record of present values made on the spot. A stored upload looks the trend up, narrows its ring
 * to a run of slots, then writes a head or the definition and after it the records. The request
 * doubles as working state: its start and count arrive as times, record numbers or a plain count,
 * and are overwritten with the first slot and the number of records before anything is sent.
 */
#include "measurement/TrendApp.h"
#include "measurement/TrendState.h"
#include "native/Requests.h"
#include "qdCommon/Time.h"

#include <algorithm>

namespace qd {
namespace {

// Blocks of records are cut to whole records, so a record larger than this cannot be sent.
constexpr u32 chunkSize = 32768;
/// A host that asks for current values writes "\Trend\" before the name, whichever app it asks.
constexpr size_t currentValuesNameOffset = 7;
// Limits the values alone, without the time that stands before them.
constexpr size_t mostCurrentValueBytes = 65525;

/// Stands before records that are sent without their definition.
struct [[gnu::packed]] RecordsHead {
    // The length of this head itself; without packing, a gap before `recordSize` would make it
    // longer.
    u8 size = 10;
    u8 tag = 129;
    u32 recordSize;
    u32 records;
};
static_assert(sizeof(RecordsHead) == 10);

/// Consecutive slots of the ring.
struct Selection {
    // `start + count` may pass the capacity: the run then goes on at slot 0.
    u32 start = 0;
    u32 count = 0;
};

/// The slots that may hold the requested records.
Selection candidates(const TrendState& trend, const FileTransferRequest& request)
{
    const u32 capacity = trend.settings.capacity;
    const u32 written = trend.recordsWritten;
    if (request.mode == FileUploadMode::LatestRecords) {
        const u32 count = std::min(u32{request.count}, capacity);
        return {trend.slotBefore(count), count};
    }
    if (request.mode == FileUploadMode::TimeWindow)
        return {trend.slotBefore(0), capacity};

    // Older records are overwritten: with 250 written and a capacity of 100, the oldest left is
    // number 150. The inner `min` keeps the subtraction from wrapping while fewer than `capacity`
    // are written.
    const u32 first = std::max(u32{request.start}, written - std::min(written, capacity));
    const u32 last = request.count;
    // The last test also catches a trend without records, for which `written - 1` below would
    // wrap.
    if (request.mode != FileUploadMode::RecordNumbers || first > last || first >= written)
        return {};
    // Asked for 240 to 300 with 250 written, this starts 10 slots back and ends at 249, which
    // makes 10 records.
    return {trend.slotBefore(written - first), std::min(written - 1, last) - first + 1};
}

/// Takes empty slots, and records outside a time window, off both ends.
Selection selectRecords(const TrendState& trend, const FileTransferRequest& request, File& records)
{
    if (!trend.settings.holdsRecords() || trend.items.empty())
        return {};
    const u32 capacity = trend.settings.capacity;
    const bool byTime = request.mode == FileUploadMode::TimeWindow;
    // Outside a time window both limits are 0: every time passes the first, and the second
    // switches the loop at the newest end off.
    const LocalSeconds earliest = byTime ? request.start : 0;
    const LocalSeconds latest = byTime ? request.count : 0;
    LocalSeconds time = 0;
    const auto readTime = [&](u32 slot) { return records.seek(trend.offsetOfSlot(slot)) && records.readValue(time); };

    auto [start, count] = candidates(trend, request);
    while (count > 0) {
        // An empty slot 0 is taken for a ring without records.
        if (!readTime(start) || (time == 0 && start == 0))
            return {};
        if (time != 0 && time >= earliest)
            break;
        // An empty slot means that the rest up to the ring's end is empty too. From slot 80 of 100
        // with 50 to go, this skips 20 and leaves 30 from slot 0.
        const u32 skipped = time == 0 ? capacity - start : 1;
        count -= std::min(count, skipped);
        start = (start + skipped) % capacity;
    }
    // Works back from the newest record, where the candidates of a time window end. A `latest` of
    // 0 leaves the window open.
    for (u32 age = 1; latest != 0 && count > 0; ++age, --count) {
        if (!readTime(trend.slotBefore(age)))
            return {};
        if (time <= latest)
            break;
    }
    return {start, count};
}

bool sendDefinition(const FileTransferRequest& request, const TrendDefinitionFile& head, File& rest,
                    CSpillBuffer& output)
{
    const auto send = [&output](ConstBytes bytes) { return output.Write(bytes) == bytes.size(); };
    // The path's first bytes take the place of the file's header. `head` is sent from memory
    // because `Upload` has put the number of selected records into it.
    if (!send(bytesOf(request.path).first(trendNameSize)) || !send(bytesOf(head).subspan(sizeof head.header)))
        return false;
    std::vector<u8> chunk(chunkSize);
    // Goes on where the reading of `head` left the file.
    while (const size_t size = rest.read(chunk))
        if (!send(ConstBytes(chunk).first(size)))
            return false;
    return true;
}

/// Moves the request's start on and counts it down.
TransferResult sendRecords(const TrendState& trend, File& records, FileTransferRequest& request, CSpillBuffer& output)
{
    const TrendSettings& settings = trend.settings;
    std::vector<u8> chunk(chunkSize);
    while (request.count > 0) {
        if (request.start == settings.capacity)
            request.start = 0;
        // Stops at the ring's end: 30 records from slot 90 of 100 go as 10 and then 20.
        const u32 count =
            std::min({u32{request.count}, settings.capacity - request.start, chunkSize / settings.recordSize});
        const Bytes bytes = Bytes(chunk).first(count * settings.recordSize);
        // A count of 0, from a record larger than the chunk, would otherwise repeat this loop
        // without end.
        if (count == 0 || records.readAt(trend.offsetOfSlot(request.start), bytes) != bytes.size())
            return TransferResult::UploadFailed;
        if (output.Write(bytes) != bytes.size())
            return TransferResult::BufferFailed;
        // Moved only after the write, so that after a failure the request still names the first
        // record not sent.
        request.start += count;
        request.count -= count;
    }
    return TransferResult::Done;
}

} // namespace

TransferResult CtrendApp::Upload(FileTransferRequest& request, CSpillBuffer& output)
{
    if (request.kind == FileUploadKind::CurrentValues)
        return UploadCurrentRecord(request, output);
    if (request.path.view().ends_with('\\'))
        CompleteFolderPath(request);
    const auto name = NameInTrendFolder(request.path);
    File definition = name ? fileSystem().openToRead(DefinitionPath(*name)) : File();
    if (!definition)
        return TransferResult::NoSuchFile;

    TrendDefinitionFile head;
    const Trend trend = FindTrend(*name);
    File records = fileOpen(RecordFilePath(*name));
    // Reading `head` also moves the file past it, as `sendDefinition` needs.
    if (!definition.readValue(head) || !trend || !records)
        return TransferResult::UploadFailed;
    const Selection selection = selectRecords(*trend, request, records);
    // From here on these are a slot and a number of records, no longer what the host asked for.
    request.start = selection.start;
    request.count = head.settings.recordCount = selection.count;

    const RecordsHead recordsHead{.recordSize = trend->settings.recordSize, .records = selection.count};
    if (request.kind == FileUploadKind::RecordsOnly ? !output.WriteValue(recordsHead)
                                                    : !sendDefinition(request, head, definition, output))
        return TransferResult::BufferFailed;
    // Tested after the head or definition is written, so the output already holds that when this
    // fails.
    if (head.settings.definedRecordSize == 0 && selection.count > 0)
        return TransferResult::UploadFailed;
    return sendRecords(*trend, records, request, output);
}

/// Appends the name of the folder's default trend, if there is one and the path has room for it.
void CtrendApp::CompleteFolderPath(FileTransferRequest& request) const
{
    if (!IsTrendFolder(request.path))
        return;
    for (const FileInfo& file : findFilesIn(trendFolder_)) {
        // Cleared for each file, so that the flags of the one before cannot count for it.
        u8 flags = 0;
        fileReadFrom(DefinitionPath(file.name), writableBytesOf(flags), offsetof(TrendDefinitionFile, settings.flags));
        // The whole byte must match: a file with further flags set is passed over.
        if (flags != TrendSettings::defaultOfFolder)
            continue;
        // The strict comparison leaves at least one byte of the path unused.
        if (const std::string path = joinPath(request.path, file.name); path.size() < sizeof request.path)
            request.path = path;
        return;
    }
}

TransferResult CtrendApp::UploadCurrentRecord(const FileTransferRequest& request, CSpillBuffer& output)
{
    const std::string_view named = textIn(bytesOf(request.path).subspan(currentValuesNameOffset));
    // A path outside the trend folder still names a trend by its text from the fixed offset on.
    const std::vector<u8> record = CurrentRecord(NameInTrendFolder(request.path).value_or(std::string(named)));
    // A trend that was found gives at least the time, so an empty record means that there is none.
    if (record.empty())
        return TransferResult::UploadFailed;
    const bool sent = output.WriteValue(RecordsHead{.recordSize = static_cast<u32>(record.size()), .records = 1}) &&
                      output.Write(record) == record.size();
    return sent ? TransferResult::Done : TransferResult::BufferFailed;
}

// Builds the time followed by the items' values in their order, unpadded. A trend that `FindTrend`
// does not know is loaded from its working copy, provided the name is plain.
std::vector<u8> CtrendApp::CurrentRecord(std::string_view name)
{
    Trend trend = FindTrend(name);
    if (!trend && (!isPlainName(name) || !(trend = LoadWorkingCopy(name))))
        return {};
    std::vector<u8> record(sizeof(LocalSeconds));
    store(record, nowSeconds());
    for (const TrendItem& item : trend->items) {
        const TrendValue value = ReadTrendSource(*trend, item.settings.source, item.settings.type);
        // A `Bit` item has size 0 and so adds nothing.
        const ConstBytes bytes = bytesOf(value).first(trendSize(item.settings.type));
        record.insert(record.end(), bytes.begin(), bytes.end());
    }
    // Too many values are dropped together, not cut short: the host then gets a record of the time
    // alone.
    if (record.size() - sizeof(LocalSeconds) > mostCurrentValueBytes)
        record.resize(sizeof(LocalSeconds));
    return record;
}

} // namespace qd
