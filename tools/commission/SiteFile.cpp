/*
 * Reads a site file into sections of lines and gives a Line the means to interpret its own words.
 * parseSiteFile settles just the layout: comments, headings, and the split at the equals sign.
 * Numbers, addresses and attributes are checked later, when the caller asks a Line for them, and
 * faults carry the line number.
 */
#include "SiteFile.h"

#include "framework/RegisterTypes.h"
#include "qdCommon/Text.h"

#include <algorithm>
#include <cmath>
#include <fmt/core.h>
#include <iterator>
#include <sstream>

namespace qd::site {
namespace {

std::vector<std::string> wordsOf(std::string_view text)
{
    std::istringstream stream{std::string(text)};
    return {std::istream_iterator<std::string>(stream), {}};
}

/// A '#' starts a comment, except between double quotes.
std::string_view withoutComment(std::string_view text)
{
    // Each quote flips the state before the character is tested, so `name = "Pump #2" # spare`
    // keeps the first '#' and is cut at the second.
    bool quoted = false;
    const auto starts = [&](char c) { return (quoted ^= c == '"', c == '#' && !quoted); };
    return trim({text.begin(), std::ranges::find_if(text, starts)});
}

std::string_view unquoted(std::string_view text)
{
    // The size test keeps a lone quote from counting as both ends.
    return text.size() >= 2 && text.starts_with('"') && text.ends_with('"') ? text.substr(1, text.size() - 2) : text;
}

} // namespace

void Line::allowAttributes(std::initializer_list<std::string_view> names) const
{
    // Word 0 is the subject; names stand at odd places, their values behind them. In "map from 100
    // as u16" the names are words 1 and 3.
    for (size_t at = 1; at < words.size(); at += 2) {
        if (std::ranges::count(names, words[at]) == 0)
            reject(fmt::format("'{}' means nothing here", words[at]));
        if (at + 1 == words.size())
            reject(fmt::format("'{}' needs a value", words[at]));
    }
}

std::optional<std::string_view> Line::attribute(std::string_view name) const
{
    // The first of two equal names wins. The view points into `words` and must not outlive the
    // line.
    for (size_t at = 1; at + 1 < words.size(); at += 2)
        if (words[at] == name)
            return words[at + 1];
    return std::nullopt;
}

std::string_view Line::required(std::string_view name) const
{
    if (const auto text = attribute(name))
        return *text;
    reject(fmt::format("'{}' is missing", name));
}

double Line::toNumber(std::string_view text) const
{
    std::string_view rest = text;
    // takeReal moves `rest` past what it read, so "12x" leaves an "x" and is rejected.
    const auto result = takeReal(rest);
    if (!result || !rest.empty() || !std::isfinite(*result))
        reject(fmt::format("'{}' is not a number", text));
    return *result;
}

u32 Line::toWholeNumber(std::string_view text, u32 lowest, u32 highest) const
{
    const double result = toNumber(text);
    // The range is tested before the cast, which would be undefined for a number outside u32.
    if (result < lowest || result > highest || result != std::floor(result))
        reject(fmt::format("'{}' is not a whole number from {} to {}", text, lowest, highest));
    return static_cast<u32>(result);
}

RegAddr Line::toAddress(std::string_view text) const
{
    const auto address = parseDottedAddress(text);
    // Writing the address out again admits one spelling for each: "7.0.07" is rejected.
    if (!address || formatDottedAddress(*address) != text)
        reject(fmt::format("'{}' is not a register address", text));
    return *address;
}

std::vector<RegAddr> Line::addresses() const
{
    std::vector<RegAddr> list;
    const std::vector<std::string> items = wordsOf(value);
    for (size_t at = 0; at < items.size(); ++at) {
        // "to" makes a range only between two items; at either end of the list it is taken for an
        // address and rejected.
        if (items[at] != "to" || list.empty() || at + 1 == items.size()) {
            list.push_back(toAddress(items[at]));
            continue;
        }
        const RegAddr first = list.back();
        const RegAddr last = toAddress(items[++at]);
        if (last.app != first.app || last.array != first.array || last.index < first.index)
            reject("a range must run upward within one array");
        // The first address is already in the list, so "7.0.0 to 7.0.3" adds 1, 2 and 3.
        for (u32 index = first.index + 1u; index <= last.index; ++index)
            list.emplace_back(first.app, first.array, index);
    }
    if (list.empty())
        reject("the list of registers is empty");
    return list;
}

std::vector<Section> parseSiteFile(std::istream& text)
{
    std::vector<Section> sections;
    std::string raw;
    for (unsigned number = 1; std::getline(text, raw); ++number) {
        const std::string_view line = withoutComment(raw);
        if (line.empty())
            continue;
        if (line.starts_with('[') && line.ends_with(']')) {
            sections.push_back({{number, wordsOf(line.substr(1, line.size() - 2))}});
            continue;
        }
        // The first equals sign splits the line, so a value may contain more of them.
        const size_t equals = line.find('=');
        if (equals == line.npos || equals == 0)
            throw SiteError(number, "expected a [heading] or 'what = value'");
        if (sections.empty())
            throw SiteError(number, "a [heading] must come first");
        sections.back().lines.push_back(
            {number, wordsOf(line.substr(0, equals)), std::string(unquoted(trim(line.substr(equals + 1))))});
    }
    return sections;
}

} // namespace qd::site
