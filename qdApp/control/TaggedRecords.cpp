/*
 * Writes tagged blocks in sequence, stopping at the first failure, and reads them back by tag,
 * whatever their order in the file.
 */
#include "control/TaggedRecords.h"

#include "framework/BaseApp.h"

#include <algorithm>

namespace qd {

bool writeTaggedRecords(File& file, std::span<const TaggedBlock> blocks)
{
    return std::ranges::all_of(
        blocks, [&](const TaggedBlock& block) { return CqdBaseApp::WriteRecord(file, block.bytes, block.tag, 0); });
}

std::vector<TaggedRecordHeader> readTaggedRecords(File& file, std::span<const TaggedBlock> blocks, size_t most)
{
    const auto unmarked = [](u8 tag) { return static_cast<u8>(tag & ~recordTagMark); };
    std::vector<TaggedRecordHeader> met;
    for (TaggedRecordHeader header; met.size() < most && file.readValue(header);) {
        header.tag = unmarked(header.tag);
        const u32 start = file.position();
        // A record that claims 100 bytes with 40 left in the file counts as 40.
        const u32 length = std::min(u32{header.length}, file.size() - start);
        for (const TaggedBlock& block : blocks)
            if (unmarked(block.tag) == header.tag)
                file.read(block.bytes.first(std::min<size_t>(length, block.bytes.size())));
        // Counts from the record's start, because the block may have taken fewer bytes than the
        // record holds, or none.
        file.seek(start + length);
        met.push_back(header);
    }
    return met;
}

} // namespace qd
