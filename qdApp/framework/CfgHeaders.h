#pragma once

#include "framework/AppTypes.h"

namespace qd {

/// The head of a configuration file. Only an app of that type reads the file.
struct [[gnu::packed]] CfgHeader3 {
    AppType type;
    u16 version;
};

/// The head of a file that also tells the length of its block.
struct [[gnu::packed]] CfgHeader7 {
    AppType type;
    u16 version;
    u32 length;
};

/// The head of each record in a file of several.
struct [[gnu::packed]] TaggedRecordHeader {
    u8 tag;
    u16 version;
    u32 length;
};

static_assert(sizeof(CfgHeader3) == 3 && sizeof(CfgHeader7) == 7 && sizeof(TaggedRecordHeader) == 7);

} // namespace qd
