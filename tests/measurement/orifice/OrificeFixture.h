#pragma once

#include "measurement/RunFixture.h"

#include <cmath>

namespace qd::test {

/// A differential-pressure run.
class OrificeFixture : public RunFixture {
protected:
    // The default plate at 50 inH2O, 100 psia and 68 deg F without Fpv, by a calculation in double precision.
    static constexpr double referenceCd = 0.60459949;
    static constexpr double referenceY = 0.99404241;
    static constexpr double referenceLbmPerHour = 869.64202;
    static constexpr double referenceScfPerHour = 18939.325;

    explicit OrificeFixture(TestDevice::Library library, AppType type = AppType::OrificeRun) : RunFixture(library, type)
    {
    }

    /// The run reads its own fixed differential.
    void startReferenceFlow()
    {
        connect(1, at(7, 55));
        set(7, 55, 50);
        set(3, 78, 100);
        set(3, 4, 68);
        set(0, 8, 2);
    }

    /// The gas of the worked figures for the nozzle, wedge and cone: a fixed 100 inH2O that the run reads itself,
    /// 500 psia, 60 deg F, G 0.6, k 1.3 and 0.0103 cP in a 4.026 in pipe, calculated by method 40 with Y on and Fpv
    /// off.
    void startWorkedGas()
    {
        connect(1, at(7, 55));
        set(0, 7, 40);
        set(0, 8, 2);
        set(7, 9, 4.026);
        set(7, 55, 100);
        set(3, 78, 500);
        set(3, 4, 60);
        set(3, 20, 0.6);
        set(7, 13, 1.3);
        set(7, 14, 0.0103);
    }

    /// Registers 1.0 to 1.4: the masks of the values offered for the calculation type, the method, the two unit
    /// systems and the compressibility method.
    std::array<double, 5> offeredValues() const { return {get(1, 0), get(1, 1), get(1, 2), get(1, 3), get(1, 4)}; }

    /// A new run at a fixed 100 inH2O that moves to 120 half a minute into a log period of a minute: the day's
    /// statistics of the differential once that period has closed.
    DailyStatistics differentialOfANewDay()
    {
        set(2, 0, 60);
        device.step();
        writeRegU8(at(25, 0), 1); // a new run, whose every second has the differential
        set(7, 55, 100);
        stepToEndOf(60);
        device.step(30);
        set(7, 55, 120);
        device.step(60);
        return dailyRecord(0).meter;
    }

    /// Over a calculation period of `seconds`, the gas is the rate per unit of extension at the period's averages (the
    /// integral multiplier) times the extension that its seconds integrated. So half a period at `low` and half at
    /// `high` (whose mean is the differential of now) bills the volume of a steady period times the mean of the two
    /// roots over the root of their mean: the figure worked out by hand, that this checks to 10 ppm.
    void expectALongPeriodIntegrates(u32 seconds, double low, double high)
    {
        const double dp = get(7, 55);
        set(1, 6, seconds);
        stepToEndOf(seconds);
        device.step(seconds);
        const double steady = get(7, 5);
        ASSERT_GT(steady, 0);
        for (const double half : {low, high}) {
            set(7, 55, half);
            device.step(seconds / 2);
        }
        ASSERT_FLOAT_EQ(get(7, 27), dp);
        EXPECT_THAT(get(7, 5), WithinPpm(steady * (std::sqrt(low) + std::sqrt(high)) / (2 * std::sqrt(dp)), 10));
        set(7, 55, dp);
    }

    /// What host software makes of a configuration record to send it back: its first `length` bytes, without the
    /// masks, the calibration points and the state of the live analysis.
    static std::vector<u8> downloadFrom(ConstBytes record, size_t length)
    {
        const std::pair<size_t, size_t> kept[] = {{0, 3},   {10, 11},   {13, 14},   {16, 17},   {19, 20},
                                                  {22, 88}, {108, 116}, {136, 174}, {179, 180}, {181, length}};
        std::vector<u8> bytes;
        for (const auto& [from, to] : kept)
            bytes.insert(bytes.end(), record.data() + from, record.data() + to);
        return bytes;
    }
};

} // namespace qd::test
