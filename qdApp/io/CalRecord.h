#pragma once

#include "framework/InputCalibration.h"

namespace qd {

/// The calibration of one analog channel: five points, joined by four straight segments, and a bias. A channel's file
/// is a `CfgHeader3` and this.
struct CalRecord {
    using Bit = InputCalibration::Bit;
    static constexpr u32 pointCount = 5;
    static constexpr u32 segmentCount = pointCount - 1;

    Flags<Bit> state = Bit::Factory;
    float baseValue = 0;                   ///< the bias, added to every value
    float segmentStart[segmentCount] = {}; ///< as a reading
    float segmentSlope[segmentCount] = {};
    float applied[pointCount] = {};  ///< what the reference showed
    float measured[pointCount] = {}; ///< what the channel read meanwhile

    static constexpr Bit bitOfPoint(u32 point) { return static_cast<Bit>(static_cast<u32>(Bit::Point1) << point); }

    /// The outer segments go on beyond the points.
    float correct(float reading) const;

    /// Puts the inner points that were not taken on the line between their neighbours, and works out the segments.
    /// False unless both ends were taken and the points rise.
    bool joinPoints();
    /// Moves the whole curve along the readings, so that this one gives `value`.
    bool shiftZero(float value, float reading);
    bool hasCurve() const;
    /// The bias and the points, which are shown whatever the mode.
    bool isFinite() const;
};
static_assert(sizeof(CalRecord) == 80 && offsetof(CalRecord, baseValue) == 4 && offsetof(CalRecord, applied) == 40);

} // namespace qd
