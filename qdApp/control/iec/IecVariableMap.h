#pragma once

#include "qdCommon/Fields.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace qd::iec {

/// A runtime variable of a resource, one per simple variable and per element that arrays and structures expand into.
/// Its position is its place in the map's variable list.
struct Variable {
    char name[68];      ///< zero-terminated
    u32 address;        ///< in the runtime
    s32 type;           ///< the basic type code, once expanded
    s32 size;           ///< bytes, once expanded
    s32 value1, value3; ///< stored for the registers, not used
    u32 registerNumber; ///< 0: none; the low 12 bits are the index in its named list
    s32 value5;         ///< stored, not used
    u8 char8, char11, char9, char7;

    std::string_view nameView() const;
};
static_assert(sizeof(Variable) == 100 && offsetof(Variable, address) == 68 && offsetof(Variable, registerNumber) == 88);

/// The value lists by basic type: list k holds the variables of `basicTypes[k]`.
constexpr size_t listCount = 14;
constexpr std::array<s32, listCount> basicTypes = {1, 2, 8, 9, 10, 3, 11, 12, 13, 5, 15, 6, 4, 14};
constexpr std::array<u32, listCount> valueSizes = {1, 1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 65, 4, 4};
constexpr s32 stringType = 6;
constexpr s32 unsignedLongType = 11;
/// A runtime string: capacity, length, then the characters.
constexpr u32 stringValueSize = 65;
/// Names and numbers of variables are cut to this, with room for the zero.
constexpr size_t nameRoom = 65;
/// No more variables than positions that a list element can hold.
constexpr size_t maxVariables = 65535;
/// Elements of arrays nested in arrays or structures, beyond this depth, are not expanded.
constexpr int maxNesting = 8;

/// The list of a basic type; nothing for element (7) and unknown types.
std::optional<size_t> listOfType(s32 basicType);

/// Element 0 counts the variables filed; elements 1 and up hold positions, or `freeElement`.
class IndexList {
public:
    static constexpr u32 freeElement = 0xFFFFFFFF;

    IndexList() : elements_{0} {}
    u32 filed() const { return elements_[0]; }
    u32 size() const { return static_cast<u32>(elements_.size()); }
    /// The position held by element i (from 1), or nothing for element 0, free elements and those beyond the end.
    std::optional<u32> positionAt(u32 element) const;
    /// Where the register number asks (its low 12 bits), unless that element is taken; else the first free one.
    void fileNamed(u32 position, u32 registerNumber);
    void append(u32 position);

private:
    std::vector<u32> elements_;
};

/// The variables of a resource as its map file describes them, expanded and filed.
struct VariableMap {
    std::vector<Variable> variables;
    std::array<IndexList, listCount> named, other;
};

/// Reads the text of a map file: 64 bytes of head, then [TYPE] and [VARIABLE] sections. What it can't use adds nothing.
VariableMap parseVariableMap(std::string_view text);

} // namespace qd::iec
