#include "Lift.h"

#include "platform/FileSystem.h"
#include "qdCommon/Files.h"

#include <set>

namespace qd::test {
namespace {

using namespace glossary;

struct LogEntry {
    u32 time, state, mode;
    float setPoint;
    bool operator==(const LogEntry&) const = default;
};

struct LiftLog : Lift {
    LogEntry entry(u32 k)
    {
        return {u32(get(logTimes.next(k))), u32(get(logStates.next(k))), u32(get(logModes.next(k))),
                float(get(logSetPoints.next(k)))};
    }
};

TEST_F(LiftLog, AStepRateTestRunsThroughItsStepsLogsEachAndReturnsToItsMode)
{
    setAll({{1, 0, 1}, {1, 30, 1}, {3, 35, 4}, {1, 82, 1}, {3, 110, 3.5}, {1, 47, 3}});
    setAll({{3, 60, 1.5},
            {1, 50, 5},
            {1, 60, 2},
            {3, 61, 2.5},
            {1, 51, 4},
            {1, 61, 0},
            {3, 62, 0.75},
            {1, 52, 3},
            {1, 62, 0}});
    device.step();
    ASSERT_EQ(get(liftState), 5); // Manual
    ASSERT_EQ(set(stepTestRun, 1), 4u);
    EXPECT_EQ(get(GasLiftRegister::mode), 5);

    std::vector<float> setPoints;
    std::vector<u32> times;
    for (int pass = 0; pass < 16; ++pass) {
        device.step();
        setPoints.push_back(float(get(setPoint)));
        times.push_back(u32(get(currentTime)));
    }
    // Step 1 for its on time of 5 s and off for 2 s; step 2 for 4 s and step 3 for 3 s, neither with an off time;
    // then the end-of-test rate, and the manual mode again.
    EXPECT_THAT(setPoints, testing::ElementsAre(1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 0, 0, 2.5f, 2.5f, 2.5f, 2.5f, 0.75f,
                                                0.75f, 0.75f, 3.5f, 3.5f));
    EXPECT_EQ(get(GasLiftRegister::mode), 1);
    EXPECT_EQ(get(liftState), 5);
    EXPECT_EQ(get(stepTestRun), 0);
    EXPECT_EQ(get(endOfTest), times[15]); // finished again as the mode changes

    // Newest first: the return to manual, the end of the test, and each step with its time.
    EXPECT_EQ(entry(1), (LogEntry{times[15], 5, 1, 3.5f}));
    EXPECT_EQ(entry(2), (LogEntry{times[11], 1, 5, 0.75f}));
    EXPECT_EQ(entry(3), (LogEntry{times[7], 1, 5, 2.5f}));
    EXPECT_EQ(entry(4), (LogEntry{times[5], 0, 5, 0}));
    EXPECT_EQ(entry(5), (LogEntry{times[0], 1, 5, 1.5f}));
}

TEST_F(LiftLog, ATestWhoseNextRateIsZeroEndsAndMayStartTheIntermittentCycle)
{
    setAll({{1, 0, 1}, {1, 30, 1}, {1, 82, 4}, {3, 110, 2}, {1, 47, 3}, {3, 55, 6}, {1, 43, 10}});
    setAll({{3, 60, 1.5}, {1, 50, 2}, {3, 61, 2.5}, {1, 51, 2}, {3, 62, 0}, {1, 52, 2}});
    device.step();
    set(stepTestRun, 1);
    device.step(5);
    EXPECT_EQ(get(GasLiftRegister::mode), 4);
    EXPECT_EQ(get(intermittentRun), 1);
    device.step(2);
    EXPECT_EQ(get(liftState), 1); // on
    EXPECT_EQ(get(setPoint), 6);
}

// A cycle's count and volumes change only with its state, which saves the settings file: a cut keeps them.
TEST_F(Lift, ACutKeepsTheIntermittentCyclesAndTheirVolumes)
{
    wireProcess();
    setAll({{1, 0, 4}, {1, 30, 1}, {3, 55, 6}, {1, 43, 3}, {1, 44, 2}});
    device.step();
    ASSERT_EQ(set(intermittentRun, 1), 4u);
    for (int second = 1; second <= 16; ++second) {
        put(Volume, 10.0f * second);
        device.step();
    }
    const auto counted = [&] { return std::vector{get(cycles), get(cycleProduction), get(cycleNet)}; };
    const auto before = counted();
    EXPECT_EQ(before[0], 2) << "cycles";
    EXPECT_EQ(before[1], 70) << "a cycle's production: 10 a second for an on period and an off period, 7 s";

    device.cutPower();
    device.boot(TestDevice::Boot::AtTheStartGate);
    EXPECT_EQ(counted(), before);
}

// A start ends a step rate test, a cut in the middle of a step too: the steps that were done keep what they made, the
// step under way neither goes on at its rate nor counts, and the well gets the rate for after the test.
TEST_F(Lift, ACutMidStepEndsTheTestWithTheStepsDoneKept)
{
    wireProcess();
    setAll({{1, 0, 1}, {1, 30, 1}, {1, 82, 1}, {3, 110, 3.5}, {1, 47, 2}});
    setAll({{3, 60, 1.5}, {1, 50, 3}, {1, 60, 1}, {3, 61, 2.5}, {1, 51, 10}, {1, 61, 0}});
    device.step();
    ASSERT_EQ(set(stepTestRun, 1), 4u);
    for (int second = 1; second <= 8; ++second) {
        put(Volume, 10.0f * second);
        device.step();
    }
    ASSERT_EQ(get(stepActive.next(1)), 1) << "in step 2";
    ASSERT_EQ(get(setPoint), 2.5);
    const double madeInStep1 = get(stepProduction);
    ASSERT_GT(madeInStep1, 0);

    device.cutPower();
    device.boot();
    EXPECT_EQ(get(stepTestRun), 0);
    EXPECT_EQ(get(stepActive.next(1)), 0);
    EXPECT_EQ(get(setPoint), 3.5);
    EXPECT_EQ(get(stepProduction), madeInStep1);
    EXPECT_EQ(get(stepProduction.next(1)), 0) << "the step cut short counts nothing";
}

TEST_F(LiftLog, AHoldDuringAStepRedoesTheStepForItsWholeOnTime)
{
    setAll({{1, 0, 1}, {1, 30, 1}, {1, 82, 1}, {3, 110, 3.5}, {1, 47, 1}, {3, 60, 1.5}, {1, 50, 5}, {1, 60, 0}});
    device.step();
    set(stepTestRun, 1);
    device.step(3);
    setAll({{1, 33, 1}});
    device.step(2);
    EXPECT_EQ(get(liftState), 9); // Hold
    EXPECT_EQ(get(setPoint), 0);
    setAll({{1, 33, 0}});
    std::vector<float> setPoints;
    for (int pass = 0; pass < 7; ++pass) {
        device.step();
        setPoints.push_back(float(get(setPoint)));
    }
    EXPECT_THAT(setPoints, testing::ElementsAre(1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 3.5f, 3.5f));
    EXPECT_EQ(get(GasLiftRegister::mode), 1);
}

TEST_F(LiftLog, TheLogHoldsAtMost999EntriesAndNoneAtSizeZero)
{
    setAll({{1, 30, 1}, {1, 0, 1}});
    device.step(2);
    EXPECT_EQ(get(logStates.next(1)), 5);  // the newest: Manual
    EXPECT_EQ(get(logStates.next(2)), 11); // Reset, at the first pass
    EXPECT_FALSE(readRegisterAs<u32>({lift, 4, 4001}).has_value());
    EXPECT_FALSE(readRegisterAs<u32>({lift, 4, 31}).has_value());
    // A refused word of the log leaves the caller's four bytes zeroed.
    RegValueBuffer word;
    word.fill(0xA5);
    EXPECT_EQ(readRegister({lift, 4, 4001}, word), 0u);
    EXPECT_THAT(std::span(word).first(5), testing::ElementsAre(0, 0, 0, 0, 0xA5));

    EXPECT_EQ(set(logSize, 5000), 4u);
    EXPECT_EQ(get(logSize), 999);
    EXPECT_TRUE(readRegisterAs<u32>({lift, 4, 999}).has_value());
    EXPECT_EQ(get(logStates.next(1)), 5); // kept through the change of size

    EXPECT_EQ(set(logSize, 0), 4u);
    EXPECT_FALSE(readRegisterAs<u32>({lift, 4, 1001}).has_value());
    EXPECT_FALSE(readRegisterAs<float>({lift, 5, 1}).has_value());
    setAll({{1, 0, 2}});
    device.step(2); // pushes nothing
    EXPECT_FALSE(readRegisterAs<u32>({lift, 4, 0}).has_value());
}

TEST_F(Lift, OutOfRangeAndComputedWritesAreRefusedAndChangeNothing)
{
    struct Refused {
        u32 array, index;
        double value;
    };
    const Refused refused[] = {{1, 0, 7},  {1, 82, 3},  {1, 82, 7},  {1, 5, 1},  {1, 21, 1}, {1, 29, 2},
                               {1, 48, 3}, {1, 70, 1},  {1, 84, 1},  {3, 16, 5}, {3, 17, 5}, {3, 18, 5},
                               {3, 19, 5}, {3, 25, 5},  {3, 34, 5},  {3, 39, 5}, {3, 49, 5}, {3, 58, 5},
                               {3, 70, 5}, {3, 111, 5}, {3, 112, 5}, {4, 1, 5},  {0, 5, 0},  {2, 21, 0}};
    for (const Refused& r : refused) {
        const double before = get(r.array, r.index);
        EXPECT_EQ(set(r.array, r.index, r.value), 0u) << r.array << '.' << r.index;
        EXPECT_EQ(get(r.array, r.index), before) << r.array << '.' << r.index;
    }
    EXPECT_EQ(set(GasLiftRegister::mode, 6), 4u);
    EXPECT_EQ(set(stepsUsed, 25), 4u);
    EXPECT_EQ(get(stepsUsed), 10);
    EXPECT_EQ(set(criticalMultiplier, 95), 4u);
}

// A lift left off releases its valve every second. The valve is released already, and a write of its words is a
// setting that it would save each time.
TEST_F(Lift, LeftOffItReleasesItsValveWithoutRewritingItsFiles)
{
    writeRegU16(valveApp::featureWord.in(valve), ValveWords::enabled | ValveWords::controlMethod);
    device.step(5);
    EXPECT_EQ(regU16(valveApp::featureWord.in(valve)), ValveWords::enabled);
    const u64 before = fileSystem().faults().writeCount();
    device.step(30);
    EXPECT_EQ(fileSystem().faults().writeCount(), before);
}

// A lift that holds its valve shut sends the close every second, and the valve, which took the last one over, takes
// each anew: a positioner moved by hand is driven shut again at the next pass.
TEST_F(Lift, HoldingItsValveShutItClosesItAgainEverySecond)
{
    writeRegU8(valveApp::outputType.in(valve), 3);
    writeRegU8(valveApp::analogEnable.in(valve), 1);
    writeRegU16(valveApp::analogValveDelay.in(valve), 0);
    setAll({{1, 0, 1}, {1, 30, 1}, {3, 35, 0}}); // manual, at a set point of 0
    device.step(5);
    ASSERT_EQ(regU16(valveApp::modeWord.in(valve)) & ValveWords::commandBits, u16(ValveCommand::RampClose));
    ASSERT_EQ(regU16(valveApp::analogPosition.in(valve)), 0);

    ASSERT_NE(writeRegU16(valveApp::analogPosition.in(valve), 5000), 0u);
    device.step(3);
    EXPECT_EQ(regU16(valveApp::analogPosition.in(valve)), 0);
}

/// Every register of the settings arrays, as its bytes.
std::vector<std::vector<u8>> snapshot(u8 slot)
{
    std::vector<std::vector<u8>> all;
    for (const auto& [array, count] : {std::pair{0u, 6u}, {1u, 84u}, {2u, 21u}, {3u, 112u}, {4u, 4000u}, {5u, 4000u}}) {
        for (u32 index = 0; index < count; ++index) {
            RegValueBuffer value{};
            const u32 moved = readRegister({slot, array, index}, value);
            all.emplace_back(value.begin(), value.begin() + moved);
        }
    }
    return all;
}

/// Where each array begins in a snapshot.
constexpr u32 textsAt = 0, wordsAt = 6, addressesAt = 90, valuesAt = 111;

/// What a restart keeps: all but the values that are worked out afresh, or that start anew.
std::vector<std::vector<u8>> kept(u8 slot)
{
    auto all = snapshot(slot);
    all[textsAt + 5].clear(); // the state's text
    for (const u32 index : {5u, 7u, 9u, 25u, 27u, 29u, 37u, 39u, 45u, 49u, 81u, 83u})
        all[wordsAt + index].clear();
    all[valuesAt + 49].clear();
    return all;
}

TEST_F(Lift, SettingsAndLogOutliveARestartAndWriteBackUnchanged)
{
    wireProcess();
    put(Tubing, 400);
    put(Temperature, 80);
    put(Compressibility, 0.92f);
    setAll({{1, 0, 2}, {1, 30, 1}, {3, 15, 2.441}, {3, 42, 25}, {1, 26, 3}, {1, 3, 12}, {3, 64, 4.5}, {1, 55, 30}});
    setAll({{0, 0, 0}, {0, 3, 0}});
    ASSERT_NE(writeRegString({lift, 0, 0}, "Well 7 lift"), 0u);
    device.step(4);
    setAll({{1, 33, 1}});
    device.step(2);
    const auto running = kept(lift);
    device.restart(TestDevice::Boot::AtTheStartGate);
    EXPECT_EQ(kept(lift), running);
    EXPECT_EQ(regString({lift, 0, 0}), "Well 7 lift");
    EXPECT_EQ(address(0), cell(Pressure));
    EXPECT_EQ(get(logStates.next(1)), 9); // Hold, the newest entry

    device.step(3);
    const auto before = snapshot(lift);
    const std::set<u32> readOnly[] = {
        {5},
        {5, 7, 9, 11, 21, 25, 27, 28, 29, 31, 32, 37, 48, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81},
        {},
        [] {
            std::set<u32> computed{16, 17, 18, 19, 25, 34, 39, 40, 41, 49, 50, 56, 57, 58, 111};
            for (u32 index = 70; index < 110; ++index)
                computed.insert(index);
            return computed;
        }(),
    };
    const u32 counts[] = {6, 84, 21, 112};
    for (u32 array = 0; array < 4; ++array) {
        std::set<u32> refused;
        for (u32 index = 0; index < counts[array]; ++index) {
            RegValueBuffer value{};
            const u32 moved = readRegister({lift, array, index}, value);
            ASSERT_NE(moved, 0u) << array << '.' << index;
            if (writeRegister({lift, array, index}, std::span(value).first(moved)) == 0)
                refused.insert(index);
        }
        EXPECT_EQ(refused, readOnly[array]) << "array " << array;
    }
    EXPECT_EQ(snapshot(lift), before);
}

/// Settings of an older version: the block as it was, at the offsets that it has kept.
TEST_F(Lift, OlderSettingsAreReadWithoutTheInjectionCreditAndSavedAnew)
{
    const std::string path = "\\qdData\\GasLift-1\\GasLift.cfg";
    device.shutDown();
    std::vector<u8> block(1112);
    store(std::span(block).subspan(300), u32{2});        // the mode: critical
    store(std::span(block).subspan(312), u32{12});       // the log size
    store(std::span(block).subspan(68 + 21 * 4), 90.0f); // the critical multiplier
    store(std::span(block).subspan(636), 25.0f);         // the injection credit, which this version lacked
    File file = fileCreate(path);
    ASSERT_TRUE(file);
    file.writeValue(CfgHeader3{AppType::GasLift, 7});
    file.writeValue(u32{1112});
    file.write(block);
    ASSERT_TRUE(file.close());

    device.boot();
    EXPECT_EQ(get(GasLiftRegister::mode), 2);
    EXPECT_EQ(get(logSize), 12);
    EXPECT_EQ(get(criticalMultiplier), 90);
    EXPECT_EQ(get(injectionCredit), 0);
    CfgHeader3 header{};
    ASSERT_TRUE(fileOpen(path).readValue(header));
    EXPECT_EQ(header.version, 8);

    // The log: its head gives the length of an entry, then the count, size + 1.
    CfgHeader7 logHeader{};
    u32 count = 0;
    File log = fileOpen("\\qdData\\GasLift-1\\GasLog.cfg");
    ASSERT_TRUE(log.readValue(logHeader) && log.readValue(count));
    EXPECT_EQ(logHeader.length, 32u);
    EXPECT_EQ(count, 13u);
    EXPECT_EQ(log.size(), 7u + 4 + 13 * 32);
}

} // namespace
} // namespace qd::test
