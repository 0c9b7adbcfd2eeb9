/*
 * Calibrates the static pressure input through registers and checks the curve that results, the
 * record kept on disk and the change reported to the meter runs. A calibration arrives either
 * whole, as a batch, or as single steps that take effect on Commit. A Listener stands in for a
 * meter run and keeps each change it is served. Reading the input back at chosen terminal values
 * shows which curve is in force.
 */
#include "IoDevice.h"

#include "io/IoApp.h"
#include "qdCommon/Files.h"
#include "qdCommon/Logs.h"

#include <functional>

namespace qd {
namespace {

using namespace IoRegister;
using Bit = CalRecord::Bit;
using Step = C_Multi_MP_Cal_Cfg::Step;

/// Keeps what a meter run would log, and reads the input meanwhile, as a run may.
struct Listener : CqdBaseApp {
    // Takes the identity of an orifice run, so that it is served the changes meant for one.
    explicit Listener(const AppSetup& setup) : CqdBaseApp(setup) { SetIdentity(AppType::OrificeRun, 1); }
    u32 ServeRequest(u32 array, u32, RegisterRequest& request) override
    {
        EXPECT_EQ(array, 40u);
        // The cast is to a reference, so a request of another type throws instead of being read
        // wrongly.
        changes.push_back(dynamic_cast<InputCalibrationChange&>(request));
        // The sender must have let go of its lock by now. A run that reads the input from here
        // would otherwise wait on the application that is waiting for it.
        EXPECT_FALSE(getApp(changes.back().input.app)->HoldsLock());
        return 1;
    }

    std::vector<InputCalibrationChange> changes;
};

class Calibration : public test::IoDevice<Listener> {
protected:
    float at(double terminal)
    {
        inputs().set("static_pressure", terminal);
        return regFloat(pressure);
    }
    bool step(u32 number, float reference = 0)
    {
        // A refused write returns 0 bytes, which makes this false.
        return writeRegFloat({io, CalibrationFields, 16 + number}, reference) != 0;
    }
    /// Reads 2, 102 and 222 at 0, 100 and 200.
    bool threePoints()
    {
        // Each pair is the applied value and then the reading. The points take places 0, 2 and 4;
        // the empty pairs between them are places not used.
        const BatchCalibration batch{
            0, 0, 0, 1, MeterInput::StaticPressure, 3, {{0, 2}, {}, {100, 102}, {}, {200, 222}}};
        return writeRegister(io, CalibrationBatches, staticPressure.index, bytesOf(batch)) == sizeof batch;
    }
    std::vector<InputCalibrationChange> logged() { return getAppAs<Listener>(run)->changes; }

    const RegAddr pressure = staticPressure.in(io);
    const RegAddr state{io, CalibrationStates, staticPressure.index};
    const u8 run = device.addApp(AppType::OrificeRun);
};

TEST_F(Calibration, ThreePointsGiveTwoLinesAndAreLoggedAndKept)
{
    ASSERT_TRUE(threePoints());
    ASSERT_EQ(logged().size(), 1u);
    const InputCalibrationChange change = logged()[0];
    EXPECT_EQ(change.input, pressure);
    EXPECT_TRUE(change.previous.state.has(Bit::Factory));
    // Bits 0, 2 and 4 mark the three points, and the factory bit must be gone.
    EXPECT_EQ(+(change.current.state & Flags{Bit::Points, Bit::Factory}).word, 0b10101u);
    EXPECT_EQ(change.current.applied[4], 200);

    // After a power cut the curve can only come from the file.
    device.cutPower();
    device.boot();
    // Below 102 the line has slope 1, so 52 gives 50. Above it the slope is 100 / 120, so 162
    // gives 100 + 60 / 1.2 = 150. Readings outside the points, -8 and 282, follow the nearest
    // line.
    for (const auto& [reading, value] : {std::pair{-8, -10}, {52, 50}, {162, 150}, {282, 250}})
        EXPECT_NEAR(at(reading), value, 1e-4);
    EXPECT_EQ(regFloat({io, Floats, 35}), 100);

    // Returns to the factory calibration without discarding the points, so that 0x40 can bring
    // them back. The listener is new since the boot, hence entry 0.
    writeRegU16(state, 0x80);
    EXPECT_EQ(at(162), 162);
    EXPECT_FALSE(logged().at(0).current.state.has(Bit::Points));
    writeRegU16(state, 0x40);
    EXPECT_NEAR(at(162), 150, 1e-4);
}

TEST_F(Calibration, StepsCountOnlyOnceCommitted)
{
    // A step pairs its reference with the reading of that moment, so the terminal is set first.
    at(10);
    step(1, 0);
    at(510);
    step(5, 1000);
    EXPECT_EQ(at(260), 260);
    // The factory bit 0x80 is still set beside the two points that wait, bits 0 and 4.
    EXPECT_EQ(regU16(state), 0x91);
    ASSERT_TRUE(step(Step::Commit));
    // (260 - 10) * 1000 / 500 = 500.
    EXPECT_EQ(at(260), 500);

    // States that the present reading should be 503, which lifts the whole curve by 3.
    step(Step::Bias, 503);
    step(Step::Commit);
    EXPECT_EQ(at(260), 503);

    at(14); // the zero has drifted
    // A new zero replaces the base but keeps the slope of 2: (264 - 14) * 2 = 500. The earlier
    // lift of 3 is gone and survives only in the log.
    step(1, 0);
    step(Step::Commit);
    EXPECT_EQ(at(264), 500);
    EXPECT_EQ(logged().back().previous.baseValue, 3);
}

TEST_F(Calibration, WhatMakesNoCurveChangesNothing)
{
    EXPECT_FALSE(step(1, 0)) << "the input has failed";
    at(10);
    EXPECT_FALSE(step(1, NAN));
    EXPECT_FALSE(step(Step::Commit));
    // There are no points yet to go back to.
    EXPECT_EQ(writeRegU16(state, 0x40), 0u);
    for (const u32 second : {1u, 3u, 5u}) { // a zero without a curve, no high point, two points at one reading
        step(1, 0);
        step(second, 100);
        EXPECT_FALSE(step(Step::Commit)) << second;
    }
    // The batch must be refused as a whole when it can't be saved: no new curve, and nothing
    // logged.
    fileSystem().faults().setDiskFull(true);
    EXPECT_FALSE(threePoints());
    EXPECT_EQ(at(52), 52);
    EXPECT_TRUE(logged().empty());
}

TEST_F(Calibration, OutlastsAChangeOfUnits)
{
    constexpr float kPaPerPsi = 6.894757f;
    threePoints();
    writeRegister(io, Units, 67, std::array<u8, 5>{UnitCode::kPa});
    // The points were taken in psi; the curve still gives 150 psi, now delivered as 1034.2 kPa.
    EXPECT_NEAR(at(162), 150 * kPaPerPsi, 0.01);
    step(Step::Bias, 1000);
    step(Step::Commit);
    EXPECT_NEAR(at(162), 1000, 0.01);
    // The bias is in the new unit too: 1000 - 1034.2 = -34.2 kPa.
    EXPECT_NEAR(logged().back().current.baseValue, 1000 - 150 * kPaPerPsi, 0.01);
}

TEST_F(Calibration, ADamagedRecordGivesWayToTheFactoryCalibrationAndIsLogged)
{
    const std::string path = getApp(io)->MakeAppPath("Input1.cal");
    const std::string complaint = "Calibration lost, file damaged: " + path;
    // Counts this complaint in the whole system log. The name hides the fixture's own logged().
    const auto logged = [&] {
        long lines = 0;
        for (u32 age = 0; age < getSystemLogCapacity(); ++age) {
            const std::optional<TextLogRecord> line = readSystemLog(age);
            lines += line && line->message() == complaint;
        }
        return lines;
    };
    ASSERT_EQ(logged(), 0) << "a channel never calibrated has no file, and nothing to say";

    // Overwrites one float in the stored record, which follows the header in the file.
    const auto spoil = [&](size_t offset) { fileWriteTo(path, bytesOf(NAN), sizeof(CfgHeader3) + offset); };
    const std::function<void()> damages[] = {
        [&] { spoil(offsetof(CalRecord, segmentSlope)); },
        [&] { spoil(offsetof(CalRecord, applied) + sizeof(float[CalRecord::segmentCount])); }, // the high point
        [&] { fileReplace(path, bytesOf(CfgHeader3{})); },
        [&] { fileWriteTo(path, bytesOf(u8{0xEE})); }, // the owner's type
    };
    for (const auto& damage : damages) {
        // Writes a good record again, so that each round suffers from its own damage alone.
        ASSERT_TRUE(threePoints());
        // The file is damaged while the device is off, and the next boot is what reads it.
        device.shutDown();
        damage();
        device.boot();
        EXPECT_EQ(at(52), 52);
        EXPECT_EQ(regU16(state), 0x80);
        EXPECT_EQ(regFloat({io, CalibrationFields, 16 + 5}), 1500) << "the factory range, which the runs read";
        // One line more for each round: the complaint is made once per boot.
        EXPECT_EQ(logged(), &damage - damages + 1);
    }
}

} // namespace
} // namespace qd
