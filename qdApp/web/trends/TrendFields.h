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
/// bytes, the codes that a page picks by position, and the steps around a kind's own fields that write a whole text
/// and read one.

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
/// The head's text and each item's, each followed by "~".
std::string definitionText(const TrendDefinitionImage& definition, std::string (*headText)(const TrendDefinitionImage&),
                           std::string (*itemText)(const TrendItemDefinition&));
std::string text25(const FixedText<25>& field);

/// How a kind of definition is read from its text: how many fields the head and each item have, the type of app whose
/// definition it is, and the step that takes the fields into a definition that holds the description. The step is
/// false to refuse the text.
struct TextForm {
    size_t headFields;
    size_t itemFields;
    AppType type;
    bool (*fill)(TrendDefinitionImage& definition, const Fields& head, const std::vector<Fields>& items);
};

/// Nothing when a count is wrong, the form's step refuses or the record would be too large. The items' values lie one
/// after the other behind the time, by the sizes that the trend app stores.
std::optional<TrendDefinitionImage> definitionOf(std::string_view headText, std::string_view itemsText,
                                                 const TextForm& form);

} // namespace qd::trendtext
