#pragma once

#include "platform/Bytes.h"

#include <span>
#include <string>

/// \file
/// A tank's strapping table and the texts of its levels. Levels and heights are in the gauge's unit, which the texts
/// take for inches.

namespace qd {

/// A point of a strapping table: the volume per quarter unit of level in the segment that ends at this height.
struct [[gnu::packed]] StrapPoint {
    float height;
    float factor;
};
static_assert(sizeof(StrapPoint) == 8);

/// How many of the first `count` points come before the first whose height is 0: a point of no height has not been
/// measured yet, so a table ends before it. A tank keeps its count of points cut back to this.
u32 pointsBeforeZeroHeight(std::span<const StrapPoint> points, u32 count);

/// How many of the first `count` points make a table: those that rise from above 0 without a break. A table that
/// was being written in another order holds the points that already make sense.
u32 usableStrapPoints(std::span<const StrapPoint> points, u32 count);

/// The volume at `level` by the first `usable` points, in single precision, segment by segment from the top down.
/// Above the last point its factor goes on. Without points, four times the level by the first point's factor, or by
/// 1 when that is 0.
float strappedVolume(std::span<const StrapPoint> points, u32 usable, float level);

/// "5ft. 11 12/16in." for a level in inches, with the fraction in quarters, eighths, tenths or sixteenths for a
/// resolution of 0 to 3; "    2.500 ft." for any other.
std::string formatLevelText(float levelInches, u8 resolution);

} // namespace qd
