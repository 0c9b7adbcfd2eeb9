#pragma once

#include "framework/AppTable.h"
#include "measurement/TubeApp.h"
#include "measurement/TubeDescriptors.h"
#include "measurement/TubeRequests.h"
#include "qdCommon/Files.h"
#include "qdCommon/Time.h"
#include "support/TestDevice.h"

#include <gmock/gmock.h>
#include <random>

namespace qd::test {

MATCHER_P2(WithinPpm, expected, ppm, "")
{
    return std::abs(arg - expected) <= std::abs(expected) * ppm * 1e-6;
}

/// A meter run on a device of its own, handled through its registers.
class RunFixture : public testing::Test {
protected:
    RunFixture(TestDevice::Library library, AppType type) : device{library}, slot(device.addApp(type))
    {
        awaitMeasurement();
    }

    /// After a start, the thread that measures waits for the inputs to settle.
    void awaitMeasurement()
    {
        set(0, 58, 0);
        ASSERT_TRUE(device.stepUntil([&] { return get(0, 58) != 0; }, 100));
    }

    RegAddr at(u32 array, u32 index) const { return {slot, array, index}; }
    double get(u32 array, u32 index) const { return readRegisterAs<double>(at(array, index)).value(); }
    void set(u32 array, u32 index, double value)
    {
        ASSERT_NE(writeRegDouble(at(array, index), value), 0u) << array << '.' << index << " = " << value;
    }
    /// The same, by the name that the run's register header gives.
    RegAddr at(AppRegister reg) const { return reg.in(slot); }
    double get(AppRegister reg) const { return get(reg.array, reg.index); }
    void set(AppRegister reg, double value) { set(reg.array, reg.index, value); }
    void connect(u32 input, RegAddr source) { ASSERT_EQ(writeRegister(at(4, input), bytesOf(source)), sizeof source); }

    /// Up to the next multiple of `period`.
    void stepToEndOf(u32 period) { device.step(period - nowSeconds() % period); }

    Flags<TubeAlarm> alarmsOfLastPeriod() const { return Flags<TubeAlarm>::fromWord(regU32(at(9, 4))); }

    std::vector<u8> bytesAt(u32 array, u32 index = 0) const
    {
        std::vector<u8> bytes(getRegisterSize(slot, array));
        bytes.resize(readRegister(at(array, index), bytes));
        return bytes;
    }
    TubeLogRecord logRecord(u32 age) const { return load<TubeLogRecord>(bytesAt(TubeArray::LogsByAge, age)); }
    TubeDailyRecord dailyRecord(u32 age) const { return load<TubeDailyRecord>(bytesAt(TubeArray::DaysByAge, age)); }
    TubeEventRecord event(u32 age = 0) const { return load<TubeEventRecord>(bytesAt(TubeArray::EventsByAge, age)); }

    /// The codes of the events that `action` records, oldest first.
    std::vector<int> eventsOf(const std::function<void()>& action) const
    {
        const u16 before = event().sequence;
        action();
        std::vector<int> codes;
        for (u32 age = 0; event(age).sequence != before; ++age)
            codes.insert(codes.begin(), static_cast<int>(event(age).code));
        return codes;
    }

    /// Saves the app's settings to cold storage, lets `change` alter them, and starts the device again with the
    /// app's folder restored from that copy.
    void restartFromColdCopy(const std::function<void()>& change)
    {
        ASSERT_TRUE(saveConfig(slot + 1u));
        change();
        const std::string directory = getApp(slot)->AppDir();
        device.shutDown();
        ASSERT_TRUE(deleteTree(directory));
        ASSERT_TRUE(restoreFromCold(directory));
        device.boot();
    }

    /// The registers that every run shows of its totals, counters and open records: today's and the accumulated
    /// energy, this month's volume and energy, and the numbers of the running log period and day.
    static constexpr std::pair<u32, u32> commonTotals[] = {{3, 71}, {3, 84}, {3, 75}, {3, 77}, {1, 17}, {1, 16}};

    /// Measures for a while and cuts the power, again and again: after each start, before it measures again, every
    /// register of `totals` and of `commonTotals`, the last closed log period and the running and the last day read
    /// what they did before the cut. Some cuts fall in the second that closed a log period, whose records had no time
    /// to reach the flash, and the last in the second that closed a day.
    void expectCutsLoseNothing(std::initializer_list<std::pair<u32, u32>> totals, u32 logPeriod)
    {
        std::vector<std::pair<u32, u32>> all(totals);
        all.insert(all.end(), std::begin(commonTotals), std::end(commonTotals));
        const auto read = [&] {
            std::vector<double> values;
            for (const auto& [array, index] : all)
                values.push_back(get(array, index));
            return values;
        };
        // Of the newest closed records, as the run keeps them and as its logs hold them after the start, what tells a
        // short one or one written twice; a meter may lay out its own fields otherwise in its logs.
        const auto closedRecords = [&](bool kept) {
            const TubeData& data = getAppAs<CtubeApp>(slot)->Data();
            const auto log = kept ? data.lastLogRecord : load<TubeLogRecord>(bytesAt(TubeArray::LogsByAge, 0));
            const TubeDailyRecord day = data.dailySequence == 0 ? TubeDailyRecord{}
                                        : kept                  ? data.lastDailyRecord
                                               : load<TubeDailyRecord>(bytesAt(TubeArray::DaysByAge, 1));
            return std::vector<u32>{log.time,     log.sequence, log.flowSeconds, log.periodSeconds, day.time,
                                    day.sequence, day.firstLog, day.lastLog,     day.flowSeconds,   day.periodSeconds};
        };
        std::mt19937 random(slot);
        constexpr u32 cuts = 7;
        for (u32 cut = 0; cut < cuts; ++cut) {
            SCOPED_TRACE(cut);
            device.step(std::uniform_int_distribution<u32>(1, 3 * logPeriod)(random));
            if (cut == cuts - 1) {
                set(0, 0, (nowSeconds() / secondsPerHour + 1) % 24); // the contract hour: the next full hour
                device.step(secondsPerHour - 1 - nowSeconds() % secondsPerHour);
            } else if (cut % 2 == 1)
                device.step(logPeriod - 1 - nowSeconds() % logPeriod);
            if (cut % 2 == 1 || cut == cuts - 1) {
                fileSystem().faults().cutPowerAfter(0);
                device.step();
            }
            const std::vector<double> before = read();
            const std::vector<u32> records = closedRecords(true);
            device.cutPower();
            device.boot(TestDevice::Boot::AtTheStartGate);
            EXPECT_EQ(read(), before);
            EXPECT_EQ(closedRecords(false), records);
            device.step(3);
        }
        EXPECT_GT(get(1, 17), 2);
        EXPECT_GT(get(1, 16), 0) << "no day closed";
        EXPECT_GT(get(all[0].first, all[0].second), 0) << "nothing flowed";
    }

    u32 download(ConstBytes record)
    {
        ConfigDownloadRequest request(record);
        return requestRegister(slot, TubeArray::ConfigDownload, 0, request);
    }

    TestDevice device;
    u8 slot;
};

} // namespace qd::test
