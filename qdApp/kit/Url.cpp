/*
 * Takes apart and builds the texts that requests carry: queries, forms, cookies, header parameters
 * and paths. Forms and cookies share one splitter and differ in the separator and in how they
 * decode an item. Splitting comes before decoding throughout, so an encoded separator stays part
 * of its value.
 */
#include "kit/Url.h"

#include "platform/FileSystem.h"

#include <algorithm>
#include <charconv>
#include <fmt/format.h>

namespace qd::kit {
namespace {

/// Splits `name=value` items, skipping empty ones.
Fields parseItems(std::string_view text, char separator, std::string (*decode)(std::string_view))
{
    Fields fields;
    for (const std::string_view item : split(text, separator)) {
        // For "a=b=c" the name is "a" and the value "b=c". An item without '=' is all name: for
        // "a" the start of the value, 2, is cut to 1, which leaves it empty.
        const std::string_view name = item.substr(0, item.find('='));
        if (!item.empty())
            fields.push_back({decode(name), decode(item.substr(std::min(name.size() + 1, item.size())))});
    }
    return fields;
}

// Takes an unsigned char because std::iscntrl is undefined for negative values.
bool isForbiddenInPath(unsigned char c)
{
    return std::iscntrl(c) || std::string_view("*?:<>|\"").find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

// The view points into `fields` and holds only as long as they stay unchanged.
std::optional<std::string_view> findField(const Fields& fields, std::string_view name)
{
    const auto found = std::ranges::find(fields, name, &Field::name);
    if (found == fields.end())
        return std::nullopt;
    return found->value;
}

std::optional<std::string_view> findRequestValue(const Fields& fields, std::string_view name)
{
    const auto isThatName = [name](const Field& field) {
        // The sizes are compared first, so the first letters are read only when both names have
        // one. Beyond that letter the case counts: "FileName" matches "fileName", but "filename"
        // does not.
        return field.name.size() == name.size() &&
               (name.empty() || (lowerCase(field.name[0]) == lowerCase(name[0]) &&
                                 std::string_view(field.name).substr(1) == name.substr(1)));
    };
    const auto found = std::ranges::find_if(fields, isThatName);
    if (found == fields.end())
        return std::nullopt;
    return found->value;
}

std::string percentDecode(std::string_view text)
{
    const size_t firstEscape = std::min(text.find('%'), text.size());
    std::string decoded(text.substr(0, firstEscape));
    for (size_t i = firstEscape; i < text.size(); ++i) {
        // Both digits must be used up, so "%4G" stays as it is while "%41" becomes "A". Decoded
        // bytes are not looked at again: "%2541" gives "%41".
        const std::string_view digits = text.substr(i + 1, 2);
        u8 byte = 0;
        if (text[i] == '%' && digits.size() == 2 &&
            std::from_chars(digits.begin(), digits.end(), byte, 16).ptr == digits.end()) {
            decoded += static_cast<char>(byte);
            i += digits.size();
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

std::string percentEncode(std::string_view text)
{
    std::string encoded;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
            encoded += static_cast<char>(c);
        else
            encoded += fmt::format("%{:02X}", c);
    }
    return encoded;
}

Fields parseForm(std::string_view text)
{
    return parseItems(text, '&', [](std::string_view encoded) {
        // A '+' turns into a space before decoding, so that an encoded one survives: "a+b%2Bc"
        // gives "a b+c".
        return encoded.find('+') == encoded.npos ? percentDecode(encoded)
                                                 : percentDecode(replaceAll(encoded, "+", " "));
    });
}

Fields parseCookies(std::string_view header)
{
    // Trimming first drops the blank behind a ';' but keeps encoded spaces.
    return parseItems(header, ';', [](std::string_view encoded) { return percentDecode(trim(encoded)); });
}

std::optional<std::string> headerParameter(std::string_view header, std::string_view name)
{
    for (size_t start = header.find(';'); start != header.npos; start = header.find(';')) {
        header.remove_prefix(start + 1);
        const size_t equals = header.find_first_of("=;");
        if (equals == header.npos || header[equals] == ';')
            continue;
        const bool wanted = toLower(trim(header.substr(0, equals))) == name;
        header = trim(header.substr(equals + 1));
        const bool quoted = header.starts_with('"');
        header.remove_prefix(quoted);
        // A quoted value runs to the next quote, so `name="a;b"` gives "a;b"; without a closing
        // quote it takes the rest.
        const std::string_view value = header.substr(0, header.find(quoted ? '"' : ';'));
        if (wanted)
            return std::string(quoted ? value : trim(value));
        // Skips the whole value, lest a ';' inside quotes be taken for the start of a parameter.
        header.remove_prefix(value.size());
    }
    return std::nullopt;
}

std::optional<std::string> canonicalUrlPath(std::string_view encoded)
{
    // Checks see the decoded path, so "%2e%2e" counts as ".." and "%00" as a control character.
    const std::string decoded = percentDecode(encoded);
    if (!encoded.starts_with('/') || std::ranges::any_of(decoded, isForbiddenInPath))
        return std::nullopt;
    auto path = normalisePath(decoded);
    if (!path)
        return std::nullopt;
    std::ranges::replace(*path, '\\', '/');
    if (decoded.ends_with('/') && !path->ends_with('/'))
        *path += '/';
    return path;
}

} // namespace qd::kit
