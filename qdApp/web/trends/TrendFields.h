#pragma once

#include "qdCommon/RegAddr.h"
#include "web/trends/TrendText.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// \file
/// Private to the texts of the trend pages: what the trend's and the analysis's texts share. The operands as their
/// bytes, the codes that a page picks by position, the fields of a text, and the layout of the records that a parsed
/// definition gets.

namespace qd::trendtext {

using Operand = std::array<u8, sizeof(TrendSource)>;
using Fields = std::vector<std::string_view>;

/// The first byte of an operand.
namespace Kind {
enum : u8 { S8 = 200, U8, S16, U16, S32, U32, Float, None = 240, Item = 250, Register = 253, U16Constant = 255 };
}

constexpr u8 defaultStatistic = 2; ///< the average
constexpr u8 defaultValueType = 6; ///< a float
constexpr u8 weightedAverage = 11; ///< the analysis's compare mode

/// Where `code` stands in the list that a page chooses from; `fallback` when it is not there.
template <size_t N>
size_t positionOf(const u8 (&list)[N], u8 code, size_t fallback)
{
    const auto found = std::ranges::find(list, code);
    return found == std::end(list) ? fallback : static_cast<size_t>(found - std::begin(list));
}

u32 unsignedIn(std::string_view field);
/// A number beyond a float is held at the largest one: as infinity its text would read back as no number, 0.
float floatIn(std::string_view field);

Operand bytesOfSource(const TrendSource& source);
TrendSource sourceOf(const Operand& bytes);
Operand registerOperand(u8 slot, u8 array, u16 index);
Operand registerOperand(u8 slot, AppRegister reg);

/// The fields with "^" between them.
std::string join(const std::vector<std::string>& fields);
std::string text25(const FixedText<25>& field);

/// How many fields the head and each item of a text have, and the type of app whose definition it is.
struct TextForm {
    size_t headFields;
    size_t itemFields;
    AppType type;
};

struct ParsedText {
    Fields head;
    std::vector<Fields> items;
    TrendDefinitionImage definition;
};

/// The fields, and a definition of the app's type with the description; nothing when a count is wrong.
std::optional<ParsedText> parseText(std::string_view headText, std::string_view itemsText, const TextForm& form);

/// Places the items' values one after the other behind the time, by the sizes that the trend app stores, and fills in
/// the record size, the item counts and the creation time. False when the record would be too large.
bool layOut(TrendDefinitionImage& definition);

} // namespace qd::trendtext
