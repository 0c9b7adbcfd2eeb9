#pragma once

#include "framework/AppTable.h"
#include "measurement/TestMeter.h"
#include "qdCommon/Files.h"
#include "qdCommon/Time.h"
#include "support/TestDevice.h"

#include <gmock/gmock.h>

namespace qd::test {

/// A device with one run that measures 36 000 an hour at 100 psia and 70 degrees.
struct MeterRig {
    static constexpr double volumePerSecond = 0.01; ///< in the records' thousands

    StandInApp::Values values;
    TestDevice device{[this](AppCatalog& catalog) { addTestMeterApps(catalog, values); }};
    const u8 io = device.addApp(AppType::Io);
    const RegAddr rateInput{io, 3, 0};
    const RegAddr pressureInput{io, StandInApp::analogs, 0};
    const RegAddr temperatureInput{io, StandInApp::analogs, 1};
    const u8 run = addRun();

    MeterRig()
    {
        device.stepUntil([&] { return meter().data_.logSeconds.current > 0; }, 10);
    }

    u8 addRun()
    {
        writeRegFloat(rateInput, 36000);
        setAnalog(pressureInput, 100);
        setAnalog(temperatureInput, 70);
        const u8 slot = device.addApp(AppType::OrificeRun);
        writeRegisterV(slot, 4, 0, pressureInput);
        writeRegisterV(slot, 4, 1, rateInput);
        writeRegisterV(slot, 4, 2, temperatureInput);
        return slot;
    }

    RegAddr at(u8 array, u16 index) const { return {run, array, index}; }
    /// For a look while the device is at rest.
    TestMeter& meter() const { return *getAppAs<TestMeter>(run); }
    std::string path(std::string_view name) const { return "\\Test-1\\" + std::string(name); }

    static void setAnalog(RegAddr input, float value, u16 status = StatusFloat::good)
    {
        writeRegister(input, bytesOf(StatusFloat{value, status}));
    }
    void stepTo(LocalSeconds time) { device.step(time - nowSeconds()); }
    /// Measures every second of `periods` log periods, but wakes the device's threads only for the last of each.
    void rushThrough(u32 periods)
    {
        for (const u32 length = regU32(at(2, 0)); periods > 0; --periods) {
            const LocalSeconds end = (nowSeconds() / length + 1) * length;
            for (LocalSeconds second = nowSeconds() + 1; second < end; ++second)
                meter().OnSecond(second);
            setLocalTimeSeconds(end - 1);
            device.step();
        }
    }
    /// Sets the clock as the system app does.
    void setClock(LocalSeconds time)
    {
        const LocalSeconds old = nowSeconds();
        setLocalTimeSeconds(time);
        writeRegisterV(run, TubeArray::EventEntry, 0, TubeEventEntry{TubeEvent::ClockSet, 0, old, time});
    }
    /// Restarts every total and record, so that the next second is the first after `time`.
    void beginAt(LocalSeconds time)
    {
        setLocalTimeSeconds(time);
        meter().ResetData();
    }

    template <class Record>
    Record record(u8 array, u32 index, u8 slot = 0) const
    {
        std::array<u8, 256> buffer{};
        EXPECT_GE(readRegister(slot ? slot : run, array, index, buffer), sizeof(Record));
        return load<Record>(buffer);
    }
    TubeLogRecord log(u32 age) const { return record<TubeLogRecord>(TubeArray::LogsByAge, age); }
    TubeDailyRecord day(u32 age) const { return record<TubeDailyRecord>(TubeArray::DaysByAge, age); }
    TubeEventRecord event(u32 age, u8 slot = 0) const
    {
        return record<TubeEventRecord>(TubeArray::EventsByAge, age, slot);
    }

    /// The codes of the events that `act` causes, in order.
    std::vector<int> eventsOf(const std::function<void()>& act)
    {
        const u16 before = regU16(at(1, 18));
        act();
        std::vector<int> codes;
        for (u32 age = SequenceSpace(regU16(at(1, 9))).distance(before, regU16(at(1, 18))); age-- > 0;)
            codes.push_back(static_cast<int>(event(age).code));
        return codes;
    }
};

class MeterTest : public testing::Test, protected MeterRig {};

inline LocalSeconds on(u8 month, u8 day, u8 hour, u8 minute = 0, u8 second = 0)
{
    return dateToSeconds({month, day, 24, hour, minute, second});
}

/// The accuracy to which records and totals must agree with rate times time.
MATCHER_P(Within50Ppm, expected, "")
{
    return std::abs(double{arg} - expected) <= 50e-6 * std::abs(expected);
}

} // namespace qd::test
