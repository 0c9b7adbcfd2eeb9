#pragma once

#include "framework/RegisterTypes.h"

#include <map>
#include <vector>

namespace qd {

/// Registers that mean nothing to the device: a place for hosts, polls and operations to keep values.
class HoldingArray {
public:
    /// What follows the header of the array's file. Then come the values, and then the descriptions that are not
    /// empty, each behind its index.
    struct [[gnu::packed]] Definition {
        RegText name{};
        u8 type = RegTypeFLOAT;
        u8 isVolatile = 0; ///< the values are not saved and start at zero, which spares the flash when they are polled
        u16 count = 0;
    };
    static_assert(sizeof(Definition) == 69);

    static bool canHold(RegType type);

    Definition definition;

    RegType type() const { return static_cast<RegType>(definition.type); }
    /// Keeps the values and descriptions that still have an element.
    void resize(u16 count);
    /// Clears the values.
    void changeType(u8 type);

    u32 read(u32 index, Bytes to) const;
    /// Up to `count` values from `first` on, one behind the other: how many. 0 unless `width` is the type's.
    u32 readRun(u32 first, u32 count, u32 width, Bytes to) const;
    /// `changed` is set when the value differs from the one before.
    u32 write(u32 index, ConstBytes from, bool& changed);

    std::optional<RegText> description(u32 index) const;
    bool describe(u32 index, std::string_view text);

    std::vector<u8> toBytes() const;
    /// Nothing when the bytes are cut short or make no sense.
    static std::optional<HoldingArray> fromBytes(ConstBytes bytes);

private:
    struct [[gnu::packed]] StoredDescription {
        u16 index;
        RegText text;
    };

    size_t width() const { return regTypeWidth(type()); }

    std::vector<u8> values_;
    std::map<u16, RegText> descriptions_;
};

} // namespace qd
