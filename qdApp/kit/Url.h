#pragma once

#include "qdCommon/Text.h"

/// \file
/// The small grammars of HTTP, on plain text. Any input is safe.

namespace qd::kit {

struct Field {
    std::string name;
    std::string value;

    bool operator==(const Field&) const = default;
};
using Fields = std::vector<Field>;

/// The value of the first field of exactly that name.
std::optional<std::string_view> findField(const Fields& fields, std::string_view name);
/// The value of a page's request value `name`, such as "fileName": the first field of that name, or of that name with
/// its first letter in the other case ("FileName"). The pages' names begin with a small letter; older pages and
/// scripts sent some with a capital, and still may. Whichever of the two comes first counts, so that every reader of
/// one request sees the same value.
std::optional<std::string_view> findRequestValue(const Fields& fields, std::string_view name);

/// A '%' without two hexadecimal digits stands for itself.
std::string percentDecode(std::string_view text);
/// Keeps only the unreserved characters of RFC 3986.
std::string percentEncode(std::string_view text);

/// A query, or a body of the type application/x-www-form-urlencoded.
Fields parseForm(std::string_view text);
/// A Cookie header; the values are percent-decoded.
Fields parseCookies(std::string_view header);
/// The parameter `name` (lower case) of a header such as `form-data; name="file"`.
std::optional<std::string> headerParameter(std::string_view header, std::string_view name);

/// The one spelling of a URL's path: decoded, with single forward slashes and no "." or "..". A final slash stays.
/// Nothing when it climbs above the root or holds a character that no file name has.
std::optional<std::string> canonicalUrlPath(std::string_view encoded);

} // namespace qd::kit
