#pragma once

#include "measurement/MeterResults.h"
#include "measurement/RunFixture.h"

#include <cmath>

namespace qd::test {

/// Registers of the orifice run that its header leaves to the run itself.
namespace OrificeRegister {
constexpr AppRegister fixedDp{7, 55};              ///< f32, the differential of a run that reads itself
constexpr AppRegister periodVolume{7, 5};          ///< f32, of the last calculation period
constexpr AppRegister periodPressure{7, 26};       ///< f32, static pressure of the last period
constexpr AppRegister periodDp{7, 27};             ///< f32, differential of the last period
constexpr AppRegister periodVolumeRate{7, 33};     ///< f32, volume flow rate of the last period
constexpr AppRegister periodMassRate{7, 41};       ///< f32, mass flow rate of the last period
constexpr AppRegister heldDp{7, 65};               ///< f32, the differential while held
constexpr AppRegister flowingDensitySource{0, 75}; ///< u8, 3 a live density
} // namespace OrificeRegister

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
        connect(1, at(OrificeRegister::fixedDp));
        set(OrificeRegister::fixedDp, 50);
        set(TubeRegister::fixedPressure, 100);
        set(TubeRegister::fixedTemperature, 68);
        set(TubeRegister::factors1992, 2);
    }

    /// The gas of the worked figures for the nozzle, wedge and cone: a fixed 100 inH2O that the run reads itself,
    /// 500 psia, 60 deg F, G 0.6, k 1.3 and 0.0103 cP in a 4.026 in pipe, calculated by method 40 with Y on and Fpv
    /// off.
    void startWorkedGas()
    {
        connect(1, at(OrificeRegister::fixedDp));
        set(TubeRegister::options1992, 40);
        set(TubeRegister::factors1992, 2);
        set(DpRegister::pipeDiameter, 4.026);
        set(OrificeRegister::fixedDp, 100);
        set(TubeRegister::fixedPressure, 500);
        set(TubeRegister::fixedTemperature, 60);
        set(TubeRegister::relativeDensity, 0.6);
        set(DpRegister::specificHeatRatio, 1.3);
        set(DpRegister::viscosity, 0.0103);
    }

    /// Registers 1.0 to 1.4: the masks of the values offered for the calculation type, the method, the two unit
    /// systems and the compressibility method.
    std::array<double, 5> offeredValues() const { return {get(1, 0), get(1, 1), get(1, 2), get(1, 3), get(1, 4)}; }

    /// A new run at a fixed 100 inH2O that moves to 120 half a minute into a log period of a minute: the day's
    /// statistics of the differential once that period has closed.
    DailyStatistics differentialOfANewDay()
    {
        set(TubeRegister::logPeriod, 60);
        device.step();
        writeRegU8(at(25, 0), 1); // a new run, whose every second has the differential
        set(OrificeRegister::fixedDp, 100);
        stepToEndOf(60);
        device.step(30);
        set(OrificeRegister::fixedDp, 120);
        device.step(60);
        return dailyRecord(0).meter;
    }

    /// Over a calculation period of `seconds`, the gas is the rate per unit of extension at the period's averages (the
    /// integral multiplier) times the extension that its seconds integrated. So half a period at `low` and half at
    /// `high` (whose mean is the differential of now) bills the volume of a steady period times the mean of the two
    /// roots over the root of their mean: the figure worked out by hand, that this checks to 10 ppm.
    void expectALongPeriodIntegrates(u32 seconds, double low, double high)
    {
        const double dp = get(OrificeRegister::fixedDp);
        set(TubeRegister::calcPeriod, seconds);
        stepToEndOf(seconds);
        device.step(seconds);
        const double steady = get(OrificeRegister::periodVolume);
        ASSERT_GT(steady, 0);
        for (const double half : {low, high}) {
            set(OrificeRegister::fixedDp, half);
            device.step(seconds / 2);
        }
        ASSERT_FLOAT_EQ(get(OrificeRegister::periodDp), dp);
        EXPECT_THAT(get(OrificeRegister::periodVolume),
                    WithinPpm(steady * (std::sqrt(low) + std::sqrt(high)) / (2 * std::sqrt(dp)), 10));
        set(OrificeRegister::fixedDp, dp);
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
