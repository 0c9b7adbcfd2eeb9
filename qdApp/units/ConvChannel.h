#pragma once

#include "framework/CfgHeaders.h"
#include "units/UnitTable.h"

namespace qd {

/// Heads the conversion app's settings and each of its channel files.
struct [[gnu::packed]] ConvStamp {
    CfgHeader3 app;
    UnitTabVersion tableVersion;
    UnitTabVersion tableVersionCopy;
};
static_assert(sizeof(ConvStamp) == 15);

/// A class and a unit of it in one register value.
struct [[gnu::packed]] UnitsWord {
    static constexpr u32 unset = 0;
    static constexpr u32 ofSourceRegister = 255;

    u16 flags;
    u8 code;
    UnitClass unitClass;

    Unit unit() const { return {code, flags}; }
};

struct [[gnu::packed]] ConvEntry {
    RegAddr source;
    u32 sourceUnits; ///< a UnitsWord
    u32 targetUnits;
    RegText name;
};
static_assert(sizeof(ConvEntry) == 77);

/// A channel's file is this, then its entries.
struct [[gnu::packed]] ConvChannelHead {
    ConvStamp stamp;
    RegText name;
    u8 createdWithDefaults;
    u16 index;
    u8 kind;
    u16 entryCount;
};
static_assert(sizeof(ConvChannelHead) == 86 && offsetof(ConvChannelHead, kind) == 83);

/// A list of registers, each with the units in which it is to be shown.
struct ConvChannel {
    static constexpr u16 addressableEntries = 200;
    static constexpr u16 defaultChannels = 18;

    ConvChannelHead head{};
    std::vector<ConvEntry> entries; ///< the addressable ones

    /// One of the channels of a new device.
    static ConvChannel makeDefault(u16 index);
    static std::string fileName(u16 index);
    /// Nothing when the file is missing, or was made by another version or against another unit table.
    static std::optional<ConvChannel> read(std::string_view path, const ConvStamp& stamp);
    bool write(std::string_view path) const;

    /// The entries that stay keep their settings.
    void resize(u16 entryCount);
};

/// These two read the source's app, so call them without a lock.
/// The bytes of the converted float or, for a date, of the source's own seconds.
u32 convertedValue(const ConvEntry& entry);
std::string entryLabel(const ConvEntry& entry);

} // namespace qd
