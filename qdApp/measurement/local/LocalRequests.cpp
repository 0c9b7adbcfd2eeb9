/*
 * Answers a host's batch of record packets, or its single file request, by turning them into
 * register requests to the apps. For a batch, the header selects one meter run, and each packet
 * appends its records to the reply while TubeBatch keeps count of what went out. Once the last
 * packet is done, completeDescriptor goes back and writes those counts into the descriptor sent
 * earlier. A file request is instead offered to the trend apps one after the other until one knows
 * the file.
 */
#include "measurement/local/LocalRequests.h"

#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "measurement/TrendApp.h"
#include "measurement/TubeDescriptors.h"
#include "measurement/TubeRegisters.h"
#include "measurement/TubeRequests.h"

namespace qd {
namespace {

constexpr size_t largestPacket = 275;
// FileTransferRequest includes the four bytes of length words, which do not count in the length
// they state: 82 - 4 = 78.
constexpr size_t fileRequestLength = sizeof(FileTransferRequest) - 4;
constexpr u16 noLimit = 0xFFFF;
/// The native protocol's answer to a request type that it does not know.
constexpr auto unknownRequest = TransferResult{106};

struct [[gnu::packed]] LengthWords {
    u16 length;
    u16 complement;
};

// An empty result means that the position in the stream can no longer be relied on as a packet
// boundary, so the caller must stop reading. A payload has at least 2 bytes, because the type is
// at byte 1.
std::optional<std::vector<u8>> nextPacket(CSpillBuffer& requests, size_t largest)
{
    LengthWords words{};
    // The complement is worked out as int, so it must be cut back to 16 bits to compare: length 7
    // goes with 0xFFF8. The length is checked before memory is taken for it.
    if (!requests.ReadValue(words) || words.complement != static_cast<u16>(~words.length) || words.length > largest ||
        words.length < 2)
        return std::nullopt;
    std::vector<u8> payload(words.length);
    if (requests.Read(payload) != payload.size())
        return std::nullopt;
    return payload;
}

/// A meter run's answers to one batch: where its descriptor lies in the reply, and the records sent after it.
struct TubeBatch {
    u8 slot;
    // Set only when the descriptor read is long enough to be completed; if several are sent, the
    // last one counts.
    std::optional<u32> descriptorAt;
    // Empty while the batch has not asked for that record; the descriptor then keeps the length it
    // came with.
    std::optional<u16> currentDataLength;
    std::optional<u16> configurationLength;
    PerLog<u16> sent{};
};

// P, Q and R name single records, S, T and U lists of them. The two senders tell these apart by
// comparing with Configuration and Events, so the numeric order of the TubeArray values matters.
std::optional<u32> recordArrayOf(u8 letter)
{
    switch (letter) {
    case 'P': return TubeArray::ArchiveDescriptor;
    case 'Q': return TubeArray::CurrentData;
    case 'R': return TubeArray::Configuration;
    case 'S': return TubeArray::Events;
    case 'T': return TubeArray::Days;
    case 'U': return TubeArray::Logs;
    default: return std::nullopt;
    }
}

void sendRecord(TubeBatch& batch, u8 letter, CSpillBuffer& reply)
{
    const auto array = recordArrayOf(letter);
    if (!array || *array > TubeArray::Configuration)
        return;
    std::vector<u8> record(getRegisterSize(batch.slot, *array));
    // Cut to what the read delivered, so that no unfilled bytes reach the reply.
    record.resize(readRegister({batch.slot, *array, 0}, record));
    if (*array == TubeArray::ArchiveDescriptor && record.size() >= sizeof(TubeArchiveDescriptor))
        batch.descriptorAt = reply.Tell();
    const auto written = static_cast<u16>(reply.Write(record));
    if (*array == TubeArray::CurrentData)
        batch.currentDataLength = written;
    else if (*array == TubeArray::Configuration)
        batch.configurationLength = written;
}

/// Sequence numbers run from `start`, 0xFFFF or more meaning the oldest; days count the running one; 0 days, or a
/// count of 0 or 0xFFFF, leave the records unlimited.
void sendRecords(TubeBatch& batch, std::span<const u8> payload, CSpillBuffer& reply)
{
    const auto array = recordArrayOf(payload[2]);
    if (!array || *array < TubeArray::Events)
        return;
    // The limit is at bytes 3-4 and the start at bytes 5-8, hence the 9 bytes that the caller
    // insists on.
    const u16 most = load<u16>(payload, 3);
    const u32 start = load<u32>(payload, 5);
    // By days, 0 asks for every record: from the oldest, which after the numbers wrapped is not number 0.
    const bool byDays = payload[1] == PacketType::RecordsByDays;
    const u32 first =
        byDays ? (start == 0 ? RecordIndexQuery::openEnd : start) : std::min<u32>(start, RecordIndexQuery::openEnd);
    RecordIndexQuery query{{},
                           byDays && start != 0 ? RecordIndexQuery::Kind::ContractDays
                                                : RecordIndexQuery::Kind::Sequences,
                           static_cast<u8>(*array),
                           0,
                           first,
                           RecordIndexQuery::openEnd};
    // The query goes in as the question and comes back as the answer, with start and count filled
    // in.
    if (readRegister({batch.slot, TubeArray::IndexQuery, 0}, writableBytesOf(query)) != sizeof query ||
        query.count == 0)
        return;
    // With 20 records found, a limit of 50 or of 0 sends 20 and a limit of 5 sends 5.
    const u16 count = most == 0 || most == noLimit ? query.count : std::min(most, query.count);
    RecordUploadRequest upload(reply, static_cast<u16>(query.start), count);
    // The upload writes into the reply itself. Its count is added up, as one batch may ask for the
    // same kind of record twice.
    const auto records = static_cast<u16>(requestRegister(batch.slot, TubeArray::Upload, *array, upload));
    if (*array == TubeArray::Events)
        batch.sent.event = static_cast<u16>(batch.sent.event + records);
    else if (*array == TubeArray::Days)
        batch.sent.daily = static_cast<u16>(batch.sent.daily + records);
    else
        batch.sent.log = static_cast<u16>(batch.sent.log + records);
}

// The value is at bytes 2-5, so the payload needs 6. It becomes a marker event of the run and adds
// nothing to the reply.
void writeSiteCode(u8 slot, std::span<const u8> payload)
{
    const TubeEventEntry entry{TubeEvent::Marker, 0, EventValue(0.0f), EventValue(load<float>(payload, 2))};
    writeRegister({slot, TubeArray::EventEntry, 0}, bytesOf(entry));
}

/// The host reads the lengths of the records that follow from the descriptor, which comes before them: they are
/// those that the reply holds.
void completeDescriptor(const TubeBatch& batch, CSpillBuffer& reply)
{
    if (!batch.descriptorAt)
        return;
    // Kept so that the position can return to the end; later output would otherwise overwrite the
    // records behind the descriptor.
    const u32 end = reply.Tell();
    TubeArchiveDescriptor descriptor{};
    if (reply.Seek(*batch.descriptorAt) && reply.ReadValue(descriptor)) {
        descriptor.recordsFollowing = batch.sent;
        descriptor.currentDataLength = batch.currentDataLength.value_or(u16{descriptor.currentDataLength});
        descriptor.configurationLength = batch.configurationLength.value_or(u16{descriptor.configurationLength});
        reply.Seek(*batch.descriptorAt);
        reply.WriteValue(descriptor);
    }
    reply.Seek(end);
}

std::optional<u8> nthOf(const std::vector<u8>& slots, u16 number)
{
    return number < slots.size() ? std::optional(slots[number]) : std::nullopt;
}

} // namespace

// The payload must fit a 16-bit length. The length words count the payload alone: 78 bytes make a
// packet of 82.
std::vector<u8> framePacket(std::span<const u8> payload)
{
    const auto length = static_cast<u16>(payload.size());
    std::vector<u8> packet(sizeof(LengthWords) + payload.size());
    store(packet, LengthWords{length, static_cast<u16>(~length)});
    copyBytes(Bytes(packet).subspan(sizeof(LengthWords)), payload);
    return packet;
}

void processRequestPackets(const PacketHeader& header, CSpillBuffer& requests, CSpillBuffer& reply)
{
    const u16 target = load<u16>(header, 13);
    const auto run = nthOf(slotsIn(AppCategory::Measurement), target);
    // Slot 0 merely fills the place when there is no such run; the loop skips each packet before
    // the slot is used.
    TubeBatch batch{run.value_or(0), std::nullopt, {}};
    for (u8 packet = 0; packet < header[6]; ++packet) {
        // Read before the run is checked, so that packets for a missing run are still taken off
        // the stream.
        const auto payload = nextPacket(requests, largestPacket);
        if (!payload)
            break;
        const u8 type = (*payload)[1];
        // No app of type 41 is served here; item-file packets find none and add nothing.
        if (!run || type == PacketType::ItemFile)
            continue;
        if (type == PacketType::SiteCode && payload->size() >= 6)
            writeSiteCode(*run, *payload);
        else if (type == PacketType::RecordByLetter && payload->size() >= 3)
            sendRecord(batch, (*payload)[2], reply);
        else if ((type == PacketType::RecordsBySequence || type == PacketType::RecordsByDays) && payload->size() >= 9)
            sendRecords(batch, *payload, reply);
    }
    // Has to wait for the last packet, because records sent after the descriptor still change the
    // counts.
    completeDescriptor(batch, reply);
}

TransferResult processFileRequest(CSpillBuffer& requests, FileTransferContext& transfer)
{
    const auto payload = nextPacket(requests, fileRequestLength);
    if (!payload || payload->size() != fileRequestLength)
        return TransferResult::BufferFailed;
    // nextPacket took the length words off, but the request structure begins with them, so they
    // are put back before loading.
    FileTransferRequest request = load<FileTransferRequest>(framePacket(*payload));
    constexpr u16 upload = 0, highestRequestType = 31;
    const auto requestType = static_cast<u16>(request.kind);
    if (requestType > highestRequestType || requestType != upload)
        return unknownRequest;
    for (const AppType type : {AppType::Trend, AppType::AnalysisTrend})
        for (const u8 slot : slotsOfType(type)) {
            // A fresh copy for each app, so that a change made by one does not reach the next.
            FileTransferRequest asked = request;
            FileTransfer fileTransfer(transfer, asked);
            // An app that returns 0 or does not know the file passes the turn on. Any other
            // result, a failure included, ends the search.
            if (requestRegister(slot, CtrendApp::transferArray, FileTransfer::upload, fileTransfer) != 0 &&
                fileTransfer.result != TransferResult::NoSuchFile)
                return fileTransfer.result;
        }
    return TransferResult::NoSuchFile;
}

} // namespace qd
