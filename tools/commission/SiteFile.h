#pragma once

#include "qdCommon/RegAddr.h"

#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

/// \file
/// The grammar of a site file, which docs/site.md describes.

namespace qd::site {

struct SiteError : std::runtime_error {
    SiteError(unsigned lineNumber, const std::string& message) : std::runtime_error(message), line(lineNumber) {}
    unsigned line;
};

/// "subject [attribute value]... = value". Whatever finds fault with it throws a SiteError that names the line.
struct Line {
    unsigned number;
    std::vector<std::string> words; ///< before the equals sign
    std::string value;

    [[noreturn]] void reject(const std::string& why) const { throw SiteError(number, why); }

    void allowAttributes(std::initializer_list<std::string_view> names) const;
    std::optional<std::string_view> attribute(std::string_view name) const;
    std::string_view required(std::string_view name) const;

    double toNumber(std::string_view text) const;
    u32 toWholeNumber(std::string_view text, u32 lowest, u32 highest) const;
    RegAddr toAddress(std::string_view text) const;
    /// The value as a list: "10.7.0 10.3.0", or "7.0.0 to 7.0.99".
    std::vector<RegAddr> addresses() const;
};

struct Section {
    Line heading; ///< its words are what stands between the brackets
    std::vector<Line> lines;
};

std::vector<Section> parseSiteFile(std::istream& text);

} // namespace qd::site
