#pragma once

#include <string_view>

/// \file
/// Letter case as file names and keys know it: A to Z only, whatever the host's locale.

namespace qd {

constexpr char lowerCase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char upperCase(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

/// Below, at or above zero as `a` sorts before, with or after `b`.
constexpr int compareIgnoreCase(std::string_view a, std::string_view b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int difference =
            static_cast<unsigned char>(lowerCase(a[i])) - static_cast<unsigned char>(lowerCase(b[i]));
        if (difference != 0)
            return difference;
    }
    return (a.size() > b.size()) - (a.size() < b.size());
}

constexpr bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && compareIgnoreCase(a, b) == 0;
}

constexpr bool startsWithIgnoreCase(std::string_view text, std::string_view prefix)
{
    return equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

constexpr bool endsWithIgnoreCase(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && equalsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

/// The order of a map or a sort that ignores letter case.
struct LessIgnoreCase {
    using is_transparent = void;
    constexpr bool operator()(std::string_view a, std::string_view b) const { return compareIgnoreCase(a, b) < 0; }
};

} // namespace qd
