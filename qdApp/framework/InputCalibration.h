#pragma once

#include "framework/RegisterTypes.h"

/// \file
/// How an app is asked to calibrate an input, and how it tells the meter runs.

namespace qd {

enum class MeterInput : u32 { DifferentialPressure, StaticPressure, Temperature };

/// A whole calibration of one input, as the I/O and transmitter apps take it.
struct BatchCalibration {
    static constexpr u32 hasAddress = 1; ///< without it the points are taken, but not committed

    u32 app, array, index;
    u32 flags;
    MeterInput input;
    u32 pointCount;     ///< 1, which is a bias, 3 or 5
    float points[5][2]; ///< the reference, then the reading; three points lie at 0, 2 and 4
};
static_assert(sizeof(BatchCalibration) == 64);

/// What a run's event log needs of an analog channel's calibration record.
struct InputCalibration {
    enum class Bit : u32 {
        Point1 = 0x001,
        Point2 = 0x002,
        Point3 = 0x004,
        Point4 = 0x008,
        Point5 = 0x010,
        Points = 0x01F,
        Bias = 0x020,
        Calibrated = 0x040,
        Factory = 0x080, ///< the channel works without a field calibration
        BaseValue = 0x100,
    };

    Flags<Bit> state{};
    float baseValue = 0;
    float applied[5] = {};
};

/// For a run's register 40.0: an input has been calibrated. The result is 0 unless the run uses that input.
struct InputCalibrationChange : RegisterRequest {
    InputCalibration previous;
    InputCalibration current;
    RegAddr input{};
};

} // namespace qd
