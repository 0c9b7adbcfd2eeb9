#pragma once

#include "measurement/GasAnalysis.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

/// \file
/// How the values that a chromatograph reports become one analysis record: its component codes put each value in
/// its word, the heavy end is split, and the finished record is held against the limits. Plain values only, so that
/// the master, its client form and the tests use the same steps.

namespace qd::chroma {

constexpr size_t polledCodeCount = 16;
constexpr size_t polledValueCount = 40;
constexpr u16 noComponent = 255;

/// How a stream shares out its hexanes-plus when the chromatograph reports them as one fraction.
struct HeavyEndSplit {
    bool byPercent = false;
    std::array<float, 5> percent{}; ///< of hexane, heptane, octane, nonane and decane
};

/// Mole percent of every component, then relative density, then heating value, each as high and low.
struct AnalysisLimits {
    float componentHigh = 101.0f;
    float componentLow = 0;
    float densityHigh = 1.1f;
    float densityLow = 0;
    float heatingHigh = 2000.0f;
    float heatingLow = 0;
};

struct LimitViolation {
    u32 word;
    float value;
    float low;
    float high;
};

/// The word of the record that a component code fills; nothing for a code that fills none.
std::optional<u32> wordOfCode(u16 code);

/// The codes and values in their words; every word that nothing filled is -1, the unset mark.
LiveAnalysisRecord mapComponents(std::span<const u16, polledCodeCount> codes,
                                 std::span<const float, polledValueCount> values, const HeavyEndSplit& split);

/// Completes a mapped record (the nitrogen substitute, neo-pentane, the root of the density, unset words to 0) and
/// returns each word outside its limits. A word that is not a finite number is outside every limit.
std::vector<LimitViolation> completeAndCheck(LiveAnalysisRecord& record, const AnalysisLimits& limits);

/// The heavy end of an analysis from an analyser app, whose absent components are 0: `method` 108 to 111 shares the
/// hexanes-plus out as codes 8 to 11 do, 255 drops them. What the analyser's own heavies leave of the fraction goes to
/// nonane when it gave none, else to decane, and is never below 0. Meter runs that read such an analyser themselves
/// keep the remainder their own way.
void splitHeavyEnd(u32 method, LiveAnalysisRecord& record);

/// "Component 5 (C1) limit violation: 101.5000 (0.0000,101.0000)"
std::string violationLine(const LimitViolation& violation);

/// A code word of the stream tables carries its code behind two leading digits: 1107 is 7, 45 is 0.
u16 tableComponentCode(u16 word);

/// The date (yymmdd as digits) and time (hhmm) of a stream table, as the five groups that tell one table from the next.
std::array<int, 5> tableTimeStamp(float date, float time);

} // namespace qd::chroma
