/*
 * Turns a tank's strapping table into volumes and its levels into text. The two counting functions
 * find how much of a table can be used, and strappedVolume relies on such a count: it tests the
 * count for 0 but not against the size of the span. Nothing here keeps any state.
 */
#include "devices/tank/TankStrapping.h"

#include <fmt/core.h>

namespace qd {
namespace {

/// Factors are per quarter of the level's unit.
constexpr float quartersPerUnit = 4.0f;

/// The fractions of an inch that each resolution names, by the denominator.
constexpr int denominators[] = {4, 8, 10, 16};

/// The step n/d that the fraction lies nearest to; 0 below the first, d from where it rounds up to a whole inch.
int nearestStep(double fraction, int denominator)
{
    // A fraction halfway between two steps goes up: in quarters 0.125 gives 1, and 0.875 gives 4,
    // the whole inch.
    int step = 0;
    while (step < denominator && fraction >= (2 * step + 1) / (2.0 * denominator))
        ++step;
    return step;
}

} // namespace

u32 pointsBeforeZeroHeight(std::span<const StrapPoint> points, u32 count)
{
    u32 before = 0;
    while (before < count && before < points.size() && points[before].height != 0.0f)
        ++before;
    return before;
}

u32 usableStrapPoints(std::span<const StrapPoint> points, u32 count)
{
    u32 usable = 0;
    float below = 0;
    while (usable < count && usable < points.size() && points[usable].height > below)
        below = points[usable++].height;
    return usable;
}

float strappedVolume(std::span<const StrapPoint> points, u32 usable, float level)
{
    const float firstFactor = points.empty() ? 0.0f : points[0].factor;
    if (usable == 0)
        return (firstFactor == 0.0f ? level : firstFactor * level) * quartersPerUnit;

    // Point k ends the segment that holds the level, or is the last point when the level lies
    // above them all. With heights 10, 20, 30 and factors 1, 2, 3, level 25 gives k = 2 and 60 +
    // 80 + 40 = 180.
    u32 k = 0;
    while (k + 1 < usable && level > points[k].height)
        ++k;
    if (k == 0)
        return (firstFactor * level) * quartersPerUnit;
    float volume = ((level - points[k - 1].height) * points[k].factor) * quartersPerUnit;
    for (u32 j = k - 1; j >= 1; --j)
        volume += ((points[j].height - points[j - 1].height) * points[j].factor) * quartersPerUnit;
    volume += (firstFactor * points[0].height) * quartersPerUnit;
    return volume;
}

std::string formatLevelText(float levelInches, u8 resolution)
{
    if (resolution >= std::size(denominators))
        return fmt::format("{:9.3f} ft.", static_cast<double>(levelInches) * (1.0 / 12.0));

    constexpr float feetPerInch = 0.083333336f;
    constexpr int inchesPerFoot = 12;
    int feet = static_cast<int>(levelInches * feetPerInch);
    const float inches = levelInches - static_cast<float>(feet) * 12.0f;
    int wholeInches = static_cast<int>(inches);
    const float fraction = inches - static_cast<float>(wholeInches);

    const int denominator = denominators[resolution];
    const int step = nearestStep(fraction, denominator);
    std::string fractionText;
    // Rounding up can carry twice: 71.97 in sixteenths is 5 feet and 11.97 inches, step 16 makes
    // that 12 inches, and the text is "6ft. 0 in.".
    if (step == denominator) {
        if (++wholeInches >= inchesPerFoot) {
            ++feet;
            wholeInches = 0;
        }
    } else if (step > 0) {
        fractionText = fmt::format("{}/{}", step, denominator);
    }
    return fmt::format("{}ft. {} {}in.", feet, wholeInches, fractionText);
}

} // namespace qd
