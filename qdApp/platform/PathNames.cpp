/*
 * Normalises, compares and matches the board's paths as plain text, without asking the file
 * system. A normal path starts with a backslash, has one before each name and none at its end,
 * except for the root, which is a lone backslash. `isWithin` builds on that form.
 */
#include "platform/FileSystem.h"
#include "platform/LetterCase.h"

#include <algorithm>

namespace qd {

namespace {

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool isWildcard(char c)
{
    return c == '*' || c == '?';
}

bool isForbidden(char c)
{
    return static_cast<unsigned char>(c) < ' ' || c == '<' || c == '>' || c == ':' || c == '"' || c == '|';
}

} // namespace

std::optional<std::string> normalisePath(std::string_view path)
{
    if (std::ranges::any_of(path, isForbidden))
        return std::nullopt;

    std::string normal;
    normal.reserve(path.size() + 1);
    while (!path.empty()) {
        const std::string_view name(path.begin(), std::ranges::find_if(path, isSeparator));
        // The last name has no separator after it, hence the cap at what is left.
        path.remove_prefix(std::min(name.size() + 1, path.size()));
        if (name == "..") {
            // Nothing lies above the root: "a/../.." becomes "\a", then empty, and the second ".."
            // refuses the path.
            if (normal.empty())
                return std::nullopt;
            normal.resize(normal.rfind('\\'));
        } else if (!name.empty() && name != ".") {
            normal.append(1, '\\').append(name);
        }
    }
    if (normal.empty())
        normal = "\\";
    return normal;
}

bool isWithin(std::string_view path, std::string_view folder)
{
    const auto inner = normalisePath(path);
    const auto outer = normalisePath(folder);
    if (!inner || !outer || !startsWithIgnoreCase(*inner, *outer))
        return false;
    // A common prefix is not enough: "\Flash2" starts with "\Flash", but has "2" and no backslash
    // at index 6.
    return *outer == "\\" || inner->size() == outer->size() || (*inner)[outer->size()] == '\\';
}

bool isPlainName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." &&
           std::ranges::none_of(name, [](char c) { return isSeparator(c) || isWildcard(c) || isForbidden(c); });
}

bool matchesWildcard(std::string_view name, std::string_view pattern)
{
    // This pattern takes names without a dot too.
    if (pattern == "*.*")
        return true;

    // Only the latest star ever needs to take more characters, which keeps hostile patterns cheap.
    size_t at = 0;
    size_t afterStar = std::string_view::npos;
    size_t takenByStar = 0;
    for (size_t next = 0; next < name.size();) {
        if (at < pattern.size() && pattern[at] == '*') {
            afterStar = ++at;
            takenByStar = next;
        } else if (at < pattern.size() && (pattern[at] == '?' || lowerCase(pattern[at]) == lowerCase(name[next]))) {
            ++at;
            ++next;
        } else if (afterStar != std::string_view::npos) {
            // On a mismatch the star takes one more character and the rest is tried again. For
            // "aab" against "*ab", "b" fails on the second "a"; the star then takes the first "a",
            // and "ab" fits.
            at = afterStar;
            next = ++takenByStar;
        } else {
            return false;
        }
    }
    // The name is used up, so only stars, which can stand for nothing, may be left.
    return pattern.find_first_not_of('*', at) == std::string_view::npos;
}

} // namespace qd
