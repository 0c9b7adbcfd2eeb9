#include "web/exports/CollectionFile.h"

#include "measurement/TubeDescriptors.h"
#include "qdCommon/Checksums.h"
#include "qdCommon/Files.h"

namespace qd::exports {
namespace {

u32 chunksFor(u32 length)
{
    return (length + ChunkHead::mostData - 1) / ChunkHead::mostData;
}

bool writeHeaderAt(File& collection, u32 at, u32 chunks)
{
    const CollectionBlockHeader header = makeBlockHeader(chunks);
    return collection.writeAt(at, bytesOf(header)) == sizeof header;
}

/// A meter run's reply: its descriptor, its two further records, then its daily, log and event records.
u32 writeTubeReply(File& collection, CSpillBuffer& reply)
{
    TubeArchiveDescriptor descriptor{};
    if (!reply.ReadValue(descriptor))
        return 0;
    reply.Seek(0);
    // Copied out of the packed descriptor, so that a member is read through an aligned object.
    const PerLog<u16> following = descriptor.recordsFollowing;
    const PerLog<u16> sizes = descriptor.recordSizes;
    const auto sectionOf = [&](u16 PerLog<u16>::*log) { return u32{following.*log} * (sizes.*log); };
    const std::pair<u32, u8> sections[] = {{u32{descriptor.length}, 'P'},
                                           {u32{descriptor.currentDataLength}, 'Q'},
                                           {u32{descriptor.configurationLength}, 'R'},
                                           {sectionOf(&PerLog<u16>::daily), 'T'},
                                           {sectionOf(&PerLog<u16>::log), 'U'},
                                           {sectionOf(&PerLog<u16>::event), 'S'}};
    u32 chunks = 0;
    for (const auto& [length, kind] : sections)
        chunks += writeCollectionBlocks(collection, reply, length, kind);
    return chunks;
}

/// An analyser's reply is a run of records, each behind a 12-byte head: u32 length (the head's last 4 bytes
/// among them) and the kind at byte 11.
u32 writeAnalyserReply(File& collection, CSpillBuffer& reply)
{
    constexpr u32 recordHead = 12, countedOfHead = 4;
    u32 chunks = 0;
    while (reply.Tell() < reply.Size()) {
        u8 head[recordHead]{};
        if (reply.Read(head) != recordHead)
            break;
        const u32 length = load<u32>(head);
        if (length <= countedOfHead)
            continue;
        const u32 wanted = length - countedOfHead;
        const u32 written = writeCollectionBlocks(collection, reply, wanted, head[11]);
        chunks += written;
        if (written < chunksFor(wanted))
            break;
    }
    return chunks;
}

u32 plannedChunks(CSpillBuffer& reply, ReplyMode mode)
{
    if (mode == ReplyMode::TrendFile)
        return chunksFor(reply.Size());
    if (mode == ReplyMode::Analyser)
        return 0;
    TubeArchiveDescriptor descriptor{};
    reply.Seek(0);
    if (!reply.ReadValue(descriptor))
        return 0;
    reply.Seek(0);
    constexpr u32 records = 3;
    const PerLog<u16>& sent = descriptor.recordsFollowing;
    const PerLog<u16>& size = descriptor.recordSizes;
    return records + chunksFor(u32{sent.event} * size.event) + chunksFor(u32{sent.daily} * size.daily) +
           chunksFor(u32{sent.log} * size.log);
}

} // namespace

CollectionBlockHeader makeBlockHeader(u32 chunks)
{
    CollectionBlockHeader header;
    header.chunks = static_cast<u8>(chunks);
    header.crc = calcCrc16(0, bytesOf(header).first(offsetof(CollectionBlockHeader, crc)));
    return header;
}

u32 writeCollectionBlocks(File& collection, CSpillBuffer& reply, u32 length, u8 kind)
{
    u32 chunks = 0;
    std::vector<u8> data;
    while (length > 0) {
        const u32 size = std::min(length, ChunkHead::mostData);
        data.resize(size);
        if (reply.Read(data) != size)
            break;
        const auto counted = static_cast<u16>(size + ChunkHead::overhead);
        const ChunkHead head{counted, static_cast<u16>(~counted), {}, kind};
        const u16 crc = calcCrc16(0, data);
        if (collection.write(bytesOf(head)) != sizeof head || collection.write(data) != size ||
            collection.write(bytesOf(crc)) != sizeof crc)
            break;
        ++chunks;
        length -= size;
    }
    return chunks;
}

// The header comes first, with the chunks that the reply should give; when fewer came, it is written again with
// those that did, so that the count never promises a chunk that is not there.
void writeCollectionReply(File& collection, CSpillBuffer& reply, ReplyMode mode)
{
    const u32 headerAt = collection.position();
    const u32 planned = plannedChunks(reply, mode);
    if (!writeHeaderAt(collection, headerAt, planned))
        return;
    reply.Seek(0);
    collection.seek(headerAt + sizeof(CollectionBlockHeader));
    u32 chunks = 0;
    if (mode == ReplyMode::MeterRun)
        chunks = writeTubeReply(collection, reply);
    else if (mode == ReplyMode::Analyser)
        chunks = writeAnalyserReply(collection, reply);
    else
        chunks = writeCollectionBlocks(collection, reply, reply.Size(), ChunkKind::trendFile);
    if (chunks != planned) {
        const u32 end = collection.position();
        writeHeaderAt(collection, headerAt, chunks);
        collection.seek(end);
    }
}

void appendReplyToCollection(std::string_view path, CSpillBuffer& reply, ReplyMode mode)
{
    File collection = fileOpen(path, PathKind::Absolute);
    if (!collection || !collection.seek(collection.size()))
        return;
    writeCollectionReply(collection, reply, mode);
    collection.close();
}

} // namespace qd::exports
