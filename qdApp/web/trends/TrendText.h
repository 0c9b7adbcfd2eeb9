#pragma once

#include "measurement/TrendDefinition.h"

#include <optional>
#include <string>
#include <vector>

/// \file
/// Private to the trend pages: a definition file in memory, and the texts in which pages edit it. A text holds the
/// head's fields, then each item's, fields joined by "^" and the head and the items by "~". Codes travel as their
/// positions in the lists of TrendText.cpp and AnalysisText.cpp, so that a page can offer them as choices.

namespace qd {

struct TrendDefinitionImage {
    TrendDefinitionFile head{};
    std::vector<TrendItemDefinition> items;
};

enum class TrendFileSize {
    Exact,   ///< the head and the items, nothing more
    Counted, ///< bytes after the last item are let be
};

// The file and its name: TrendFileImage.cpp.

/// Nothing when the bytes are shorter than a head, or do not hold the items that it counts.
std::optional<TrendDefinitionImage> parseTrendDefinition(ConstBytes file, TrendFileSize size);
std::vector<u8> trendDefinitionBytes(const TrendDefinitionImage& definition);
/// One name in a folder, without a blank at either end, short enough that the path in either trend app's folder fits
/// a host's request.
bool isTrendName(std::string_view name);

// The texts: TrendText.cpp for a trend, AnalysisText.cpp for an analysis trend, with what both share in
// TrendFields.h.

/// The head text and the item texts, each followed by "~".
std::string trendDefinitionText(const TrendDefinitionImage& definition);
std::string analysisDefinitionText(const TrendDefinitionImage& definition);

/// Nothing when the head or an item has other than its number of fields. The values' offsets, the record size, the
/// item counts and the creation time are filled in.
std::optional<TrendDefinitionImage> trendDefinitionOf(std::string_view head, std::string_view items);
std::optional<TrendDefinitionImage> analysisDefinitionOf(std::string_view head, std::string_view items);

/// For an attribute or the content of an element: TrendXml.cpp.
std::string xmlEscaped(std::string_view text);

} // namespace qd
