#include "qdCommon/Text.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>

namespace qd {

namespace {

/// Takes white space and a sign off the front. True for a minus.
bool takeSign(std::string_view& text)
{
    text = trimLeft(text);
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+'))
        text.remove_prefix(1);
    return negative;
}

struct WholeNumber {
    u64 magnitude = 0;
    bool negative = false;
};

std::optional<WholeNumber> takeWholeNumber(std::string_view& text, int base)
{
    std::string_view rest = text;
    WholeNumber number{.negative = takeSign(rest)};
    if (base == 16 && startsWithIgnoreCase(rest, "0x") && rest.find_first_of("0123456789abcdefABCDEF", 2) == 2)
        rest.remove_prefix(2);

    const auto [end, error] = std::from_chars(rest.begin(), rest.end(), number.magnitude, base);
    if (error == std::errc::invalid_argument)
        return std::nullopt;
    if (error == std::errc::result_out_of_range)
        number.magnitude = std::numeric_limits<u64>::max();
    text = {end, rest.end()};
    return number;
}

template <class Unsigned>
Unsigned parseUnsignedAs(std::string_view text, int base)
{
    constexpr Unsigned limit = std::numeric_limits<Unsigned>::max();
    const WholeNumber number = takeWholeNumber(text, base).value_or(WholeNumber{});
    if (number.magnitude >= limit)
        return limit;
    return static_cast<Unsigned>(number.negative ? 0 - number.magnitude : number.magnitude);
}

std::string mapped(std::string_view text, char (*map)(char))
{
    std::string result(text);
    std::ranges::transform(result, result.begin(), map);
    return result;
}

} // namespace

std::string_view trimLeft(std::string_view text, std::string_view set)
{
    return text.substr(std::min(text.find_first_not_of(set), text.size()));
}

std::string_view trimRight(std::string_view text, std::string_view set)
{
    return text.substr(0, text.find_last_not_of(set) + 1);
}

std::string_view trim(std::string_view text, std::string_view set)
{
    return trimLeft(trimRight(text, set), set);
}

std::string toLower(std::string_view text)
{
    return mapped(text, lowerCase);
}

std::string toUpper(std::string_view text)
{
    return mapped(text, upperCase);
}

size_t findIgnoreCase(std::string_view text, std::string_view part)
{
    for (size_t at = 0; at + part.size() <= text.size(); ++at) {
        if (startsWithIgnoreCase(text.substr(at), part))
            return at;
    }
    return std::string_view::npos;
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    for (size_t start = 0; !text.empty() && start <= text.size();) {
        const size_t end = std::min(text.find(separator, start), text.size());
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    std::string result;
    for (size_t at; !from.empty() && (at = text.find(from)) != std::string_view::npos;) {
        result.append(text.substr(0, at)).append(to);
        text.remove_prefix(at + from.size());
    }
    return result.append(text);
}

std::optional<s64> takeInteger(std::string_view& text, int base)
{
    using Limits = std::numeric_limits<s64>;
    const auto number = takeWholeNumber(text, base);
    if (!number)
        return std::nullopt;
    if (number->magnitude > static_cast<u64>(Limits::max()))
        return number->negative ? Limits::min() : Limits::max();
    const auto magnitude = static_cast<s64>(number->magnitude);
    return number->negative ? -magnitude : magnitude;
}

std::optional<double> takeReal(std::string_view& text)
{
    std::string_view rest = text;
    const bool negative = takeSign(rest);
    if (rest.find_first_of("0123456789.") != 0)
        return std::nullopt;

    double value = 0;
    const auto [end, error] = std::from_chars(rest.begin(), rest.end(), value);
    if (error == std::errc::invalid_argument)
        return std::nullopt;
    if (error == std::errc::result_out_of_range) // from_chars does not tell too large from too small
        value = std::strtod(std::string(rest.begin(), end).c_str(), nullptr);
    text = {end, rest.end()};
    return negative ? -value : value;
}

s32 parseInt(std::string_view text)
{
    using Limits = std::numeric_limits<s32>;
    return static_cast<s32>(std::clamp<s64>(parseInt64(text), Limits::min(), Limits::max()));
}

s64 parseInt64(std::string_view text)
{
    return takeInteger(text).value_or(0);
}

u32 parseUnsigned(std::string_view text, int base)
{
    return parseUnsignedAs<u32>(text, base);
}

u64 parseUnsigned64(std::string_view text, int base)
{
    return parseUnsignedAs<u64>(text, base);
}

double parseDouble(std::string_view text)
{
    return takeReal(text).value_or(0);
}

} // namespace qd
