#pragma once

#include "measurement/linear/LinearFixture.h"
#include "sumeters/linear/SuAga7App.h"

namespace qd::test {

/// Measures 10 ACF a second, which are 100 SCF.
struct SuLinear : LinearFixture {
    SuLinear() : LinearFixture(addLinearApps, 31, 1) {}

    /// Of the default gas at base conditions, by the real-gas law.
    static constexpr double poundsPerScf = 28.9625 * 0.6 * 14.73 / (10.7316 * 519.67 * 0.99959);

    /// Sorted or not.
    void enterCurve(std::initializer_list<KFactorPoint> points)
    {
        set(30, 2, static_cast<double>(points.size()));
        for (u32 i = 0; const KFactorPoint& point : points) {
            set(32, i, point.frequency);
            set(33, i++, point.kFactor);
        }
    }
    void commit() { set(30, 5, 1); }

    void restart()
    {
        device.restart();
        awaitMeasurement();
    }
};

} // namespace qd::test
