#pragma once

#include <string>
#include <string_view>

/// \file
/// Trends for the pages: their records as XML, and their definitions as texts that a page can edit. A trend is named
/// by one plain file name; anything else is refused. Several request threads call at once.

namespace qd {

/// What an operation answers, and the text that the page is given whatever the answer.
struct TrendAnswer {
    bool done = false;
    std::string text;
};

constexpr size_t trendNamesCapacity = 4096;
constexpr size_t trendDataCapacity = 524288;
constexpr size_t trendDefinitionCapacity = 10000;
/// So that a path in the folder of either trend app fits the 64 bytes of a host's request.
constexpr size_t longestTrendName = 53;

/// `<tf name=".." desp=".." maxrecs="..">` and a `<tv dtype=".." id=".." unit="..">name</tv>` for each variable,
/// with the tf element left open. Not done, and the elements that fitted, when the text would not fit `capacity`.
TrendAnswer trendVariableNames(std::string_view name, size_t capacity = trendNamesCapacity);
/// The time column and the variables `firstVariable` (from 1) to `firstVariable + count - 1` of the newest
/// `records` records, as the trend app uploads them to a host. Done with the empty text when there is no such trend.
TrendAnswer trendData(std::string_view name, int firstVariable, int count, int records,
                      size_t capacity = trendDataCapacity);

/// Where a definition lies: in the trend app's folder, in the analysis app's, or in the pages' temporary folder.
enum class TrendFileKind {
    Trend,
    Analysis,
    TemporaryTrend,
    TemporaryAnalysis,
    TrendAndTemporary,
    AnalysisAndTemporary
};

namespace TrendFileError {
enum : int { None = 0, Missing = 2, Malformed = 3, Refused = 4, TooLong = 5 };
}

/// The definition as its head text and item texts joined by "~" (TrendText.h); an error number when `done` is false.
struct TrendDefinitionText {
    int error = TrendFileError::None;
    std::string text;
};
TrendDefinitionText readTrendFile(int kind, std::string_view name, size_t capacity = trendDefinitionCapacity);

/// The status, 0 when done, and for the kinds that write a temporary file "~" and the name.
std::string setupTrendFile(int kind, std::string_view name, std::string_view head, std::string_view items);

/// Kinds 0 and 1 delete a definition, with its records; unless `notify`, the facility forgets the file. Kind 2 deletes
/// the temporary files older than five minutes. 0 when done, 1 refused, 2 not found.
int deleteTrendAnalysisFile(int kind, bool notify, std::string_view name);

// As the pages reach them.

std::string webAppGetTrendVariableNames(std::string_view name);
std::string webAppGetTrendData(std::string_view name, int firstVariable, int count, int records);
/// The definition text, or the error number in decimal.
std::string webAppReadTrendFile(int kind, std::string_view name);
std::string webAppSetupTrendFile(int kind, std::string_view name, std::string_view head, std::string_view items);
int webAppDeleteTrendAnalysisFile(int kind, std::string_view name);

} // namespace qd
