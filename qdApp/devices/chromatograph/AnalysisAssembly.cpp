/*
 * Two routes lead to a finished record. Polled codes and values pass through `mapComponents`,
 * which marks empty words with -1, and then through `completeAndCheck`, which relies on that mark
 * and turns it into 0. An analysis from an analyser app has 0 for absent components and goes
 * through `splitHeavyEnd` instead. The table helpers unpack codes and time stamps that arrive as
 * digits of plain numbers. No state is kept between calls.
 */
#include "devices/chromatograph/AnalysisAssembly.h"

#include <cmath>
#include <cstdlib>
#include <fmt/core.h>

namespace qd::chroma {
namespace {

using namespace AnalysisItem;
using Gas = GasComponentCode;

constexpr float unset = -1.0f;
constexpr u32 lastMappedWord = 41;

// Where the values beyond the components sit among the polled ones.
constexpr u32 polledHeatingValue = 32;
constexpr u32 polledDensity = 34;
constexpr u32 extraWords[] = {39, 40, 41};
constexpr u32 polledExtras[] = {33, 35, 36};
constexpr u32 code48Word = 38;

struct CodeWord {
    u16 code;
    u8 word;
};

// clang-format off
constexpr CodeWord codeWords[] = {
    {0, Gas::C1}, {1, Gas::C2}, {2, Gas::C3}, {3, Gas::iC4}, {4, Gas::nC4}, {5, Gas::iC5}, {6, Gas::nC5},
    {7, Gas::neoC5}, {8, HexanesPlus}, {9, HexanesPlus}, {10, HexanesPlus}, {11, HexanesPlus}, {12, Gas::H2},
    {13, Gas::He}, {14, Gas::N2}, {15, Gas::CO}, {16, Gas::O2}, {17, Gas::CO2}, {20, Gas::nC8}, {26, Inerts},
    {39, Gas::nC6}, {40, Gas::H2S}, {44, Gas::H2O}, {45, Gas::nC7}, {48, code48Word},
};
// clang-format on

/// The share of hexanes-plus that goes to hexane, heptane and octane, for each code of the fraction from 8 on.
constexpr float fixedShares[4][3] = {
    {0.47466f, 0.3534f, 0.17194f},
    {0.5f, 0.5f, 0.0f},
    {0.5f, 0.25f, 0.25f},
    {0.57143f, 0.28572f, 0.14285f},
};
constexpr u16 firstHexanesPlusCode = 8;

constexpr std::string_view labels[] = {
    "(N2)",  "(CO2)", "(H2S)", "(H2O)",  "(HE)", "(C1)", "(C2)", "(C3)", "(NC4)", "(IC4)", "(NC5)", "(IC5)", "(NC6)",
    "(NC7)", "(NC8)", "(NC9)", "(NC10)", "(O2)", "(CO)", "(H2)", "(AR)", "(Air)", "(C6+)", "(BTU)", "(GF)",
};

float notBelowZero(float value)
{
    return value < 0 ? 0 : value;
}

bool within(float value, float low, float high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

} // namespace

std::optional<u32> wordOfCode(u16 code)
{
    for (const CodeWord& entry : codeWords)
        if (entry.code == code)
            return entry.word;
    return std::nullopt;
}

LiveAnalysisRecord mapComponents(std::span<const u16, polledCodeCount> codes,
                                 std::span<const float, polledValueCount> values, const HeavyEndSplit& split)
{
    LiveAnalysisRecord record{};
    // Words 0 to 41 get the mark; the two after them stay 0, since `StoreAnalysis` writes the
    // stream and the time there.
    std::fill_n(record.begin(), lastMappedWord + 1, unset);
    std::optional<size_t> heavyPosition;
    bool seen[3] = {}; // hexane, heptane, octane on their own
    for (size_t j = 0; j < polledCodeCount; ++j) {
        const auto word = wordOfCode(codes[j]);
        if (!word)
            continue;
        const float value = values[j];
        if (*word == HexanesPlus) {
            record[HexanesPlus] = value;
            heavyPosition = j;
            // Fixed shares fill only unset words, and a component's own value overwrites a share,
            // so the order of the codes does not matter. With code 9 and a fraction of 1.0, hexane
            // and heptane get 0.5 each; a reported hexane of 0.2 replaces its 0.5.
            if (!split.byPercent)
                for (u32 k = 0; k < 3; ++k)
                    if (record[Gas::nC6 + k] == unset)
                        record[Gas::nC6 + k] = value * fixedShares[codes[j] - firstHexanesPlusCode][k];
        } else if (*word >= Gas::nC6 && *word <= Gas::nC8) {
            // Percentages share out the whole fraction below, so separately reported hexane,
            // heptane and octane are ignored.
            if (split.byPercent)
                continue;
            record[*word] = value;
            seen[*word - Gas::nC6] = true;
        } else if (*word == Inerts) {
            if (record[Inerts] == unset)
                record[Inerts] = value;
        } else {
            record[*word] = value;
        }
    }
    // The percentages are applied after the loop, once the fraction is known: 40 percent of 1.5
    // gives hexane 0.6. This relies on the words from hexane to decane following each other.
    if (split.byPercent && heavyPosition) {
        record[HexanesPlus] = values[*heavyPosition];
        for (u32 k = 0; k < split.percent.size(); ++k)
            record[Gas::nC6 + k] = split.percent[k] * 0.01f * record[HexanesPlus];
    } else if (heavyPosition && seen[0] && seen[1] && seen[2]) {
        // Only when all three were reported is the remainder known to be nonane: 1.0 less 0.4, 0.3
        // and 0.2 leaves 0.1.
        const float rest = record[HexanesPlus] - record[Gas::nC6] - record[Gas::nC7] - record[Gas::nC8];
        record[Gas::nC9] = rest > 0 ? rest : 0;
    }
    record[HeatingValue] = values[polledHeatingValue];
    record[RelativeDensity] = values[polledDensity];
    for (size_t k = 0; k < std::size(extraWords); ++k)
        record[extraWords[k]] = values[polledExtras[k]];
    return record;
}

std::vector<LimitViolation> completeAndCheck(LiveAnalysisRecord& record, const AnalysisLimits& limits)
{
    // An unset word is -1 and fails this test, so nitrogen is replaced only when inerts were
    // reported. It must run before the loop below clears the marks.
    if (record[Inerts] >= 0)
        record[Gas::N2] = record[Inerts];
    // Clamping keeps the unset mark out of the sum: iso-pentane 0.3 without neo-pentane stays 0.3
    // instead of becoming -0.7.
    record[Gas::iC5] = notBelowZero(record[Gas::iC5]) + notBelowZero(record[Gas::neoC5]);
    record[RootRelativeDensity] = record[RelativeDensity] >= 0 ? std::sqrt(record[RelativeDensity]) : 0;

    std::vector<LimitViolation> violations;
    const auto check = [&](u32 word, float low, float high) {
        if (!within(record[word], low, high))
            violations.push_back({word, record[word], low, high});
    };
    for (u32 k = 0; k <= lastMappedWord; ++k) {
        // Cleared before the check, or an absent component would violate a lower limit of 0.
        if (record[k] == unset)
            record[k] = 0;
        if (k < gasComponentCount)
            check(k, limits.componentLow, limits.componentHigh);
        else if (k == HeatingValue)
            check(k, limits.heatingLow, limits.heatingHigh);
        else if (k == RelativeDensity)
            check(k, limits.densityLow, limits.densityHigh);
        else if (!std::isfinite(record[k]))
            // No limit applies here, but a word that is no number must not reach a meter run either.
            violations.push_back({k, record[k], -INFINITY, INFINITY});
    }
    return violations;
}

void splitHeavyEnd(u32 method, LiveAnalysisRecord& record)
{
    constexpr u32 firstSplitMethod = 108;
    float& heavies = record[HexanesPlus];
    if (method == noComponent)
        heavies = 0;
    // Noted before the shares are filled in, so that a share does not pass for a value of the
    // analyser's own.
    const bool given[4] = {record[Gas::nC6] != 0, record[Gas::nC7] != 0, record[Gas::nC8] != 0, record[Gas::nC9] != 0};
    if (method >= firstSplitMethod && method < firstSplitMethod + std::size(fixedShares))
        for (u32 k = 0; k < 3; ++k)
            if (record[Gas::nC6 + k] == 0)
                record[Gas::nC6 + k] = heavies * fixedShares[method - firstSplitMethod][k];
    if (heavies == 0 || !given[0] || !given[1] || !given[2])
        return;
    // Both the number of words to subtract and the place that takes the remainder. With a fraction
    // of 1.0 and heavies of 0.4, 0.3, 0.1 and 0.15, `heavier` is 4 and decane gets 0.05.
    const u32 heavier = given[3] ? 4 : 3;
    float rest = heavies;
    for (u32 k = 0; k < heavier; ++k)
        rest -= record[Gas::nC6 + k];
    record[Gas::nC6 + heavier] = notBelowZero(rest);
}

std::string violationLine(const LimitViolation& violation)
{
    // Words from 25 up have no label and are reported by number alone.
    const std::string_view label = violation.word < std::size(labels) ? labels[violation.word] : "";
    return fmt::format("Component {} {} limit violation: {:.4f} ({:.4f},{:.4f})", violation.word, label,
                       violation.value, violation.low, violation.high);
}

u16 tableComponentCode(u16 word)
{
    const std::string text = std::to_string(word);
    // Text of one digit has nothing to skip and is the code itself; for two digits the parse
    // starts at the terminator and yields 0.
    return text.size() < 2 ? word : static_cast<u16>(std::strtoul(text.c_str() + 2, nullptr, 10));
}

std::array<int, 5> tableTimeStamp(float date, float time)
{
    const std::string dateText = fmt::format("{:f}", date);
    const std::string timeText = fmt::format("{:f}", time);
    const auto group = [](const std::string& text, size_t n) {
        // A date of 240315 prints as "240315.000000" and gives 24, 3 and 15. The length test keeps
        // `substr` in range for short text such as "nan".
        return text.size() <= 2 * n ? 0 : std::atoi(text.substr(2 * n, 2).c_str());
    };
    return {group(dateText, 0), group(dateText, 1), group(dateText, 2), group(timeText, 0), group(timeText, 1)};
}

} // namespace qd::chroma
