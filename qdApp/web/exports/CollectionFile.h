#pragma once

#include "native/SpillBuffer.h"

/// \file
/// The SD-card collection file: for each app collected, one block header and the app's reply behind it, cut into
/// framed chunks. Each header and each chunk carries a CRC-16 (seed 0), so that a reader can tell a torn file.
/// One thread at a time, under the web app's lock.

namespace qd::exports {

struct [[gnu::packed]] CollectionBlockHeader {
    static constexpr u16 headLength = 21;

    u16 length = headLength;
    u16 complement = static_cast<u16>(~headLength);
    u16 reserved4 = 0;
    u8 chunks = 0; ///< that follow, modulo 256
    u8 reserved7[18] = {};
    u16 crc = 0; ///< of the 25 bytes before it
};
static_assert(sizeof(CollectionBlockHeader) == 27);

struct [[gnu::packed]] ChunkHead {
    static constexpr u32 mostData = 4088;
    static constexpr u16 overhead = 4; ///< counted in `length` besides the data

    u16 length; ///< data bytes plus `overhead`
    u16 complement;
    u8 reserved4[3];
    u8 kind;
};
static_assert(sizeof(ChunkHead) == 8);

/// What a chunk holds: a meter run's record of that letter ("P" to "U"), a trend file, or for an analyser the kind
/// byte of its reply.
namespace ChunkKind {
constexpr u8 trendFile = 0xFE;
} // namespace ChunkKind

enum class ReplyMode : u8 { MeterRun, Analyser, TrendFile };

CollectionBlockHeader makeBlockHeader(u32 chunks);
/// The reply's next `length` bytes, as chunks of `kind`. Returns the number of chunks written; stops at a short read
/// or write.
u32 writeCollectionBlocks(File& collection, CSpillBuffer& reply, u32 length, u8 kind);
/// The whole reply, from its start, as the block of one app.
void writeCollectionReply(File& collection, CSpillBuffer& reply, ReplyMode mode);
/// At the end of the existing file; nothing when it cannot be opened.
void appendReplyToCollection(std::string_view path, CSpillBuffer& reply, ReplyMode mode);

} // namespace qd::exports
