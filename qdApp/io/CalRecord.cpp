/*
 * Corrects readings along a curve of straight segments, and builds or shifts that curve from
 * calibration points. joinPoints derives the starts and slopes that correct and shiftZero work
 * with, and hasCurve tells whether they are usable.
 */
#include "io/CalRecord.h"

#include <algorithm>
#include <cmath>

namespace qd {

float CalRecord::correct(float reading) const
{
    u32 segment = segmentCount - 1;
    while (segment > 0 && reading < segmentStart[segment])
        --segment;
    return applied[segment] + segmentSlope[segment] * (reading - segmentStart[segment]) + baseValue;
}

bool CalRecord::joinPoints()
{
    if (!state.has(Bit::Point1) || !state.has(Bit::Point5))
        return false;
    for (u32 point = 1; point < pointCount; ++point) {
        u32 taken = point;
        // Stops at Point5 at the latest, which was checked above. With only the ends taken, the
        // shares are 1/4, 1/3 and 1/2, so 0 and 100 give 25, 50 and 75 between them.
        while (!state.has(bitOfPoint(taken)))
            ++taken;
        const u32 before = point - 1;
        if (taken != point) {
            const float share = 1.0f / static_cast<float>(taken - before);
            applied[point] = std::lerp(applied[before], applied[taken], share);
            measured[point] = std::lerp(measured[before], measured[taken], share);
        }
        // Equal readings would divide by zero below. References that do not rise show up as a
        // slope of 0 or less in hasCurve.
        if (measured[point] <= measured[before])
            return false;
        segmentStart[before] = measured[before];
        segmentSlope[before] = (applied[point] - applied[before]) / (measured[point] - measured[before]);
    }
    return hasCurve();
}

bool CalRecord::shiftZero(float value, float reading)
{
    if (!hasCurve())
        return false;
    // The bracket is where the first segment now gives `value`. If that is at 1 and the reading is
    // 3, the curve moves up by 2, slopes unchanged.
    const float drift = reading - (measured[0] + (value - applied[0]) / segmentSlope[0]);
    for (float& point : measured)
        point += drift;
    for (float& start : segmentStart)
        start += drift;
    return hasCurve();
}

bool CalRecord::hasCurve() const
{
    for (u32 segment = 0; segment < segmentCount; ++segment) {
        const bool finite = std::isfinite(segmentStart[segment] + segmentSlope[segment] + applied[segment]);
        if (!finite || segmentSlope[segment] <= 0)
            return false;
    }
    return true;
}

bool CalRecord::isFinite() const
{
    const auto finite = [](float value) { return std::isfinite(value); };
    return std::isfinite(baseValue) && std::ranges::all_of(applied, finite) && std::ranges::all_of(measured, finite);
}

} // namespace qd
