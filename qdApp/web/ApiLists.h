#pragma once

#include "qdCommon/Text.h"

/// \file
/// Private to the web API: the lists in which values travel to and from the pages.

namespace qd {

constexpr char itemSeparator = '~';
constexpr char fieldSeparator = '^';

/// A separator at the end only closes the list.
inline std::vector<std::string_view> listItems(std::string_view list)
{
    std::vector<std::string_view> items = split(list, itemSeparator);
    if (list.ends_with(itemSeparator))
        items.pop_back();
    return items;
}

/// The list of `lookUp(item)` for each item. Empty when one has no value, or the list with a separator behind it
/// would not be shorter than `capacity`.
template <class LookUp>
std::string mapList(std::string_view list, size_t capacity, LookUp lookUp)
{
    std::string values;
    for (const std::string_view item : listItems(list)) {
        const std::optional<std::string> value = lookUp(item);
        if (!value || values.append(*value).append(1, itemSeparator).size() >= capacity)
            return "";
    }
    if (!values.empty())
        values.pop_back();
    return values;
}

} // namespace qd
