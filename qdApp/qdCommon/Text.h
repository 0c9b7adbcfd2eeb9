#pragma once

#include "platform/Bytes.h"
#include "platform/LetterCase.h"

#include <optional>
#include <string>
#include <vector>

/// \file
/// Narrow texts. Nothing here depends on the host's locale. The comparisons that ignore case come with LetterCase.h.

namespace qd {

constexpr std::string_view whiteSpace = " \t\n\v\f\r";

std::string_view trimLeft(std::string_view text, std::string_view set = whiteSpace);
std::string_view trimRight(std::string_view text, std::string_view set = whiteSpace);
std::string_view trim(std::string_view text, std::string_view set = whiteSpace);

std::string toLower(std::string_view text);
std::string toUpper(std::string_view text);

/// The position of `part`, or npos.
size_t findIgnoreCase(std::string_view text, std::string_view part);

/// The pieces between the separators, empty ones too. An empty text has none.
std::vector<std::string_view> split(std::string_view text, char separator);

/// From left to right, without overlap.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

/// Takes white space, a sign and digits off the front of `text`, as scanf does; base 16 allows "0x". A number beyond
/// 64 bits is held at the limit. Nothing, and `text` unchanged, when there is no digit.
std::optional<s64> takeInteger(std::string_view& text, int base = 10);
/// The same for a decimal number with fraction and exponent. Beyond the range of a double it is infinite, or zero.
std::optional<double> takeReal(std::string_view& text);

/// Like atoi: the number at the front, 0 when there is none, held at the limits of the result.
s32 parseInt(std::string_view text);
s64 parseInt64(std::string_view text);
/// Like strtoul: a negative number wraps, and one that is too large is held at the limit.
u32 parseUnsigned(std::string_view text, int base = 10);
u64 parseUnsigned64(std::string_view text, int base = 10);
/// Like atof, but the words "inf" and "nan" are no numbers.
double parseDouble(std::string_view text);

} // namespace qd
