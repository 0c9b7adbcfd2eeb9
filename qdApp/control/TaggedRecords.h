#pragma once

#include "framework/CfgHeaders.h"
#include "platform/FileSystem.h"

/// \file
/// Settings files made of several blocks, each behind a `TaggedRecordHeader`, so that a block can grow from one
/// version to the next without moving the others.

namespace qd {

/// A bit that writers may set in a tag, and that readers ignore.
constexpr u8 recordTagMark = 0x80;

struct TaggedBlock {
    u8 tag; ///< as it is written
    Bytes bytes;
};

/// At the file's position, in the order given, each with version 0.
bool writeTaggedRecords(File& file, std::span<const TaggedBlock> blocks);

/// Reads up to `most` records from the file's position into the blocks of their tags. A longer record is cut, a shorter
/// one fills the start of its block, and one without a block is skipped. Returns the headers that it met, their tags
/// without the mark, and leaves the position behind the last record.
std::vector<TaggedRecordHeader> readTaggedRecords(File& file, std::span<const TaggedBlock> blocks, size_t most = -1);

} // namespace qd
