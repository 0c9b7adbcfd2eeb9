#pragma once

#include "framework/RegisterTypes.h"

/// \file
/// How the apps that calibrate inputs tell the meter runs.

namespace qd {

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
