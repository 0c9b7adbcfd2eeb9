/*
 * Runs a plunger well through its cycle of closing, closed, arriving, arrived and after flow, and
 * checks the states, valve outputs, logs and counts that result. Tests write settings and process
 * values, call start(), then use runTo() and arriveAfter() to move to the state in question. The
 * second half feeds tables of settings to three parameterised suites, one each for opening,
 * staying shut and closing. Several tests stop or cut the device on the way, to check what it
 * still knows after a boot.
 */
#include "Well.h"
#include "qdCommon/Time.h"

namespace qd::test {
namespace {

TEST_F(Well, CyclesOnTimersAloneWithValveAndLogToMatch)
{
    set(PlungerRegister::detectionType, 1);
    // The arrival input is never set in this test: with detection type 1 each cycle counts an
    // arrival all the same, hence the 2 arrivals at the end.
    put(Volume, 1000);
    put(Casing, 300);
    start();
    for (int cycle = 1; cycle <= 2; ++cycle) {
        EXPECT_EQ(runTo(Closed), 4u);
        EXPECT_EQ(at(Valve), 0);
        EXPECT_EQ(runTo(Arriving), 6u);
        EXPECT_EQ(at(Valve), 1);
        EXPECT_EQ(runTo(AfterFlow), 2u);
        EXPECT_EQ(regString({slot, 0, 1}), "After Flow");
        put(Volume, at(Volume) + 10 * cycle);
        EXPECT_EQ(runTo(Closing), 40u);
    }
    put(Volume, at(Volume) + 1);
    runTo(Closed);

    // In the cycle logs entry 1 belongs to the running cycle. Closing begins a new one, so the
    // cycle just finished is read at entry 2, the one before at 3, and the one that the reset
    // ended at 4.
    EXPECT_THAT((std::array{get(openReasons.next(2)), get(closeReasons.next(2)), get(offTimes.next(2)),
                            get(flowTimes.next(2)), get(casingsAtOpen.next(2))}),
                testing::ElementsAre(1, 1, 10, 41, 300));
    // One whole cycle: 4 + 6 + 2 + 40 = 52 seconds.
    EXPECT_EQ(get(openedAt.next(2)) - get(openedAt.next(3)), 52);
    EXPECT_EQ(get(cycleVolumes.next(2)), 21) << "with what flowed while the valve shut";
    // The two cycles brought 10 and 20 + 1 = 21; 31 / 2 = 15.5 is cut to 15. The 0 of the reset is
    // not averaged in.
    EXPECT_EQ(get(cycleVolumes), 15) << "the average";
    EXPECT_EQ(get(closeReasons.next(4)), 28) << "the reset that started it";
    EXPECT_EQ(get(cycleVolumes.next(4)), 0);
    EXPECT_EQ(get(cycles), 3);
    EXPECT_EQ(get(arrivalsToday), 2);
}

TEST_F(Well, ArrivalsAreClassifiedAndTuneTheLimits)
{
    set({{1, 1, 1}, {1, 91, 1}, {5, 64, 10}, {5, 65, 2}, {5, 66, 7}, {5, 143, 10}, {5, 26, 6000}});
    put(Dp, 50);
    start();
    const struct {
        u32 trip, status, dpLimit;
    } trips[] = {{2, 6, 10}, {3, 0, 10}, {4, 2, 8}, {5, 2, 7}, {6, 0, 7}, {12, 0, 7}, {13, 3, 9}, {19, 3, 10}};
    // The trips build on each other, as the limit in 5.64 carries over. A fast arrival lowers it
    // by 2 and a slow one raises it by 2, within 7 and 10: 10, 8, then 7 instead of 6; later 9,
    // then 10 instead of 11. Normal and too fast arrivals leave it alone.
    for (const auto& [trip, status, dpLimit] : trips) {
        arriveAfter(trip);
        EXPECT_EQ(get(arrivalTimes.next(1)), trip);
        EXPECT_EQ(get(arrivalStatuses.next(1)), status) << trip;
        EXPECT_EQ(get(5, 64), dpLimit) << trip;
        EXPECT_FLOAT_EQ(get(5, 24), 6000.0f / trip);
    }
    EXPECT_THAT((std::array{get(fastArrivals), get(slowArrivals), get(normalArrivals), get(tooFastArrivals)}),
                testing::ElementsAre(2, 2, 3, 1));
}

// 2.7 is the number of missed arrivals that the well bears. With 2, the first miss only closes it,
// with reason 22, and the second fails it.
TEST_F(Well, MissedArrivalsCloseTheWellAndThenFailIt)
{
    set({{2, 7, 2}, {2, 5, 4}});
    start();
    runTo(Arriving);
    EXPECT_EQ(runTo(Closing), 21u);
    EXPECT_EQ(get(closeReasons.next(2)), 22);
    EXPECT_EQ(get(arrivalStatuses.next(2)), 4);

    runTo(Failed);
    device.step();
    EXPECT_EQ(at(Valve), 0);
    EXPECT_THAT((std::array{get(PlungerRegister::failReason), get(PlungerRegister::arrivalStatus), get(lateArrivals),
                            get(failReasons), get(eventCodes)}),
                testing::ElementsAre(1, 5, 2, 1, 1));

    device.cutPower();
    device.boot();
    device.step(2);
    EXPECT_EQ(state(), Failed);
    // The start logs an event of its own, so code 3 is now the newest in place of the failure's 1.
    EXPECT_EQ(get(eventCodes), 3);
    EXPECT_EQ(get(failReasons.next(1)), 0) << "the failure is not entered again";

    set(PlungerRegister::resetController, 1);
    EXPECT_EQ(state(), Closing);
    // Still the value written at the top: neither the failure, the cut nor the reset touches this
    // setting.
    EXPECT_EQ(get(2, 5), 4);
}

// The day's statistics are in no file, and the arrivals reach one only with a change of state.
TEST_F(Well, ACutKeepsTheDaysStatisticsAndTheArrivalCounts)
{
    start();
    arriveAfter(8);
    device.step(7);
    // The first eight values are registers 29.1 to 29.8, so index n holds 29.(n + 1): 1 is the
    // time open today, 5 the time open yesterday and 7 yesterday's arrivals.
    const auto counted = [&] {
        std::vector<double> values;
        for (u32 index = 1; index <= 8; ++index)
            values.push_back(get(29, index));
        for (u32 index = 0; index <= 3; ++index)
            values.push_back(get(40, index));
        for (const u32 index : {8u, 9u, 10u, 13u})
            values.push_back(get(2, index));
        return values;
    };
    const auto before = counted();
    EXPECT_EQ(get(arrivalsToday), 1) << "an arrival today";
    EXPECT_EQ(get(normalArrivals), 1) << "a normal arrival";
    EXPECT_GT(get(openToday), 8) << "seconds open today";

    device.cutPower();
    device.boot(TestDevice::Boot::AtTheStartGate);
    // Booting only as far as the start gate compares what was restored, before a pass can count
    // further.
    EXPECT_EQ(counted(), before);

    // A day that ends after the last save of the settings ends once.
    wire(16, Input);
    // These steps run with the old value of Input, so that the 5000 comes as a change, which ends
    // the day.
    device.step(5);
    put(Input, 5000);
    device.step(2);
    const auto ended = counted();
    ASSERT_GE(ended[5], before[1]) << "open yesterday";
    device.cutPower();
    device.boot();
    device.step(2);
    // Ending the day a second time would put the few seconds of the new day in place of
    // yesterday's figures.
    EXPECT_EQ(get(openYesterday), ended[5]);
    EXPECT_EQ(get(arrivalsYesterday), ended[7]) << "arrivals yesterday";

    // A count written from outside is on the flash once the write is answered, and the store does not undo it.
    ASSERT_EQ(set(normalArrivals, 7), 2u);
    device.cutPower();
    device.boot(TestDevice::Boot::AtTheStartGate);
    EXPECT_EQ(get(normalArrivals), 7);
}

TEST_F(Well, AFailedWellStaysShutThroughAPowerCut)
{
    set(2, 7, 1);
    start();
    // Cut once right after the failure and once a minute later. The reset at the end of the loop
    // lets the well run into its next failure.
    for (const u32 secondsFailed : {1, 60}) {
        runTo(Failed);
        device.step(secondsFailed);
        const double open = get(openToday), closed = get(closedToday);
        device.cutPower();
        device.boot();
        device.step(5);
        EXPECT_EQ(at(Valve), 0) << secondsFailed;
        // The day goes on through the cut.
        EXPECT_GT(get(closedToday) - closed, get(openToday) - open) << "shut for the time that was counted";
        set(PlungerRegister::resetController, 1);
    }
}

TEST_F(Well, AShutdownOutlastsCommandsAndResetsAndThenResumes)
{
    start();
    set(1, 20, 2);
    arriveAfter(8);
    device.step();
    // The return value is the number of bytes taken. A second shutdown is refused with 0, and so
    // is 1.137, which opens the well in the test of the valve app.
    EXPECT_EQ(set(PlungerRegister::failReason, 3), 1u);
    EXPECT_EQ(set(PlungerRegister::failReason, 3), 0u);
    EXPECT_EQ(set(1, 137, 1), 0u);
    set(PlungerRegister::resetController, 1);
    device.step();
    // The shutdown is logged as event 2 with its reason, 3, as the value. It adds nothing to the
    // log of failures.
    EXPECT_THAT((std::array{get(PlungerRegister::state), get(shutDown), get(eventCodes.next(1)),
                            get(eventValues.next(1)), get(failReasons.next(1))}),
                testing::ElementsAre(0, 1, 2, 3, 0));
    EXPECT_EQ(at(Valve), 0);

    set({{1, 15, 0}, {1, 8, 1}});
    device.step();
    EXPECT_EQ(state(), AfterFlow);
    EXPECT_EQ(at(Valve), 1);
}

TEST_F(Well, BlowingEndsWithAnArrivalOrWithItsTime)
{
    set({{2, 7, 1}, {1, 108, 1}, {1, 37, 1}, {4, 59, 10}});
    start();
    runTo(Blow);
    device.step(3);
    EXPECT_EQ(at(BlowValve), 1);
    put(Arrival, 1);
    EXPECT_EQ(runTo(Arrived), 1u);
    put(Arrival, 0);
    // Three steps of blowing and the one that saw the arrival make 4.
    EXPECT_THAT((std::array{get(blowTimes), get(blowReasons.next(1)), get(blowValveOpen)}),
                testing::ElementsAre(4, 5, 0));

    runTo(Blow);
    device.step(9);
    put(Arrival, 1); // in the very last second
    // The blow time of 10 runs out in the same second as the arrival. The well then closes with
    // 22, the reason of a missed arrival, instead of going on to after flow.
    EXPECT_EQ(runTo(Closing), 2u);
    EXPECT_EQ(at(BlowValve), 0);
    EXPECT_EQ(get(closeReasons.next(2)), 22);
}

TEST_F(Well, PulsesEndAlsoAcrossARestart)
{
    set({{1, 27, 0}, {1, 0, 1}, {1, 30, 1}});
    device.step(5);
    EXPECT_EQ(at(Valve), 1);
    device.step();
    // The pulse lasts five steps. Both outputs are then off, so the valve's position is known only
    // from the last command, and mainValveOpen has to keep it.
    EXPECT_EQ(at(Valve) + at(CloseCoil), 0);
    EXPECT_EQ(get(PlungerRegister::mainValveOpen), 1);

    set(1, 33, 1);
    device.step();
    EXPECT_EQ(at(CloseCoil), 1);
    // The restart falls inside the close pulse, which must still end afterwards, or the coil would
    // stay energised.
    device.restart();
    device.step(5);
    EXPECT_EQ(at(CloseCoil), 0);
}

TEST_F(Well, CommandsAValveAppInPlaceOfOutputs)
{
    wire(23, Mode);
    wire(24, Features);
    put(Mode, 0x9004);
    set({{1, 24, 1}, {1, 0, 2}, {1, 137, 1}});
    device.step();
    EXPECT_EQ(state(), Arriving);
    // Of the 0x9004 that was there, 0x1000 stays and 0x8000 goes. Open and closed commands differ
    // in the lowest bit alone, 0x1016 against 0x1017, and the valve output is left at 0.
    EXPECT_THAT((std::array{at(Mode), at(Features), at(Valve)}), testing::ElementsAre(0x1016, 0x601, 0));
    set(PlungerRegister::closeRemotely, 1);
    device.step();
    EXPECT_EQ(at(Mode), 0x1017);
    set(PlungerRegister::resetController, 1);
    EXPECT_EQ(at(Features), 1);

    // The module reports the valve's end switch, and on which side of the meter the valve lies.
    wire(25, Input);
    // The end switch alone decides open or closed here, and bit 0x1000 of the mode gives the side
    // of the meter.
    for (const auto& [fullyClosed, mode, open, meterSeesLine] : {std::tuple{1, 0x0004, 0, 0}, {0, 0x1004, 1, 1}}) {
        put(Input, fullyClosed);
        put(Mode, mode);
        device.step();
        EXPECT_EQ(get(PlungerRegister::mainValveOpen), open);
        EXPECT_EQ(get(1, 23), meterSeesLine);
    }
}

TEST_F(Well, TheContractHourEndsTheDay)
{
    wire(16, Input);
    set(mode, 1);
    device.step(6);
    set(1, 30, 1);
    device.step(3);
    const double closed = get(closedToday);
    put(Input, 5000);
    device.step();
    // The step that ends the day counts toward the new one: 2 seconds open go to yesterday, 1 to
    // today, and today's share is therefore 100 percent.
    EXPECT_THAT((std::array{get(openYesterday), get(closedYesterday), get(openToday), get(shareOpenToday)}),
                testing::ElementsAre(2, closed, 1, 100));
}

/// Casing 300, tubing 250 and line 100 give a load ratio of 0.25.
struct Case {
    // The ratio is (300 - 250) / (300 - 100) = 0.25. The reason is the code expected in the log
    // or, for a well held shut, in 1.16.
    int reason;
    // Opening and Shutting expect the change after exactly this many steps; Holding expects none
    // within them.
    u32 seconds;
    std::vector<Well::Write> settings;
};

struct Conditions : Well, testing::WithParamInterface<Case> {
    void SetUp() override
    {
        put(Casing, 300);
        put(Tubing, 250);
        put(Line, 100);
        set(GetParam().settings);
        start();
    }
};
using Opening = Conditions;
struct Holding : Conditions {};
struct Shutting : Conditions {};

// Reason 1 after 6 seconds is the plain timer, so it shows that a condition did not hold. Tubing
// less line is 150: a limit of 150 opens at once with reason 4, while 151 leaves it to the timer.
TEST_P(Opening, GivesItsReason)
{
    runTo(Closed);
    EXPECT_EQ(runTo(Arriving), GetParam().seconds);
    EXPECT_EQ(get(openReasons.next(1)), GetParam().reason);
}

TEST_P(Holding, KeepsTheWellShut)
{
    runTo(Closed);
    device.step(GetParam().seconds);
    EXPECT_EQ(state(), Closed);
    EXPECT_EQ(get(1, 16), GetParam().reason);
}

TEST_P(Shutting, GivesItsReason)
{
    arriveAfter(8);
    EXPECT_EQ(runTo(Closing), GetParam().seconds);
    EXPECT_EQ(get(closeReasons.next(2)), GetParam().reason);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Well, Opening, testing::Values(
    Case{1, 6, {{1, 62, 1}, {5, 55, 151}}},
    Case{4, 1, {{1, 62, 1}, {5, 55, 150}}},
    Case{20, 1, {{1, 67, 1}, {5, 42, 200}, {5, 55, 150}}},
    Case{6, 3, {{1, 52, 1}, {1, 53, 1}, {5, 30, 299}, {4, 45, 2}}},
    Case{13, 1, {{1, 68, 1}, {5, 46, 0.25}, {5, 51, 3}}},
    Case{16, 4, {{1, 68, 1}, {5, 45, 0.3}, {4, 14, 3}}},
    Case{1, 6, {{1, 68, 1}, {5, 46, 0.25}, {1, 6, 1}}},
    Case{14, 9, {{1, 81, 4}, {4, 7, 8}, {1, 82, 1}}},
    Case{1, 6, {{1, 81, 1}, {4, 23, 100}}}));

// The times are longer than the 6 seconds after which the timer alone would open the well. The
// window of reason 7 runs from 23:00 past midnight to 09:00 and so takes in the clock's 08:00.
INSTANTIATE_TEST_SUITE_P(Well, Holding, testing::Values(
    Case{1, 9, {{1, 72, 1}, {4, 67, 10}}},
    Case{4, 9, {{1, 69, 1}}},
    Case{7, 9, {{1, 118, 1}, {4, 88, 23 * secondsPerHour}, {4, 89, 9 * secondsPerHour}}},
    Case{8, 30, {{1, 83, 2}}},
    Case{9, 9, {{1, 75, 1}}},
    Case{10, 9, {{1, 79, 1}}},
    Case{11, 9, {{1, 99, 1}, {1, 120, 3}}}));

// Casing less tubing is 50, just under the limit of 51 that gives reason 5. For reason 7 a limit
// of 201 closes the well, while 200 leaves it to the timer. In the last case the well is closing
// by the time arriveAfter() returns, hence 0 steps.
INSTANTIATE_TEST_SUITE_P(Well, Shutting, testing::Values(
    Case{18, 5, {{1, 85, 1}, {4, 31, 4}}},
    Case{2, 3, {{1, 91, 1}, {4, 37, 2}}},
    Case{5, 1, {{1, 97, 1}, {5, 80, 51}}},
    Case{7, 7, {{1, 92, 1}, {5, 14, 0.9}, {5, 97, 1}, {5, 96, 201}, {4, 51, 4}, {4, 53, 2}}},
    Case{1, 33, {{1, 92, 1}, {5, 14, 0.9}, {5, 97, 1}, {5, 96, 200}}},
    Case{25, 3, {{1, 99, 1}, {5, 90, 1}, {4, 47, 10}}},
    Case{8, 1, {{1, 106, 1}, {2, 15, 1}}},
    Case{8, 0, {{2, 5, 1}}}));
// clang-format on

TEST_F(Well, AHighLineClosesAndHoldsAndThenForcesTheWellOpen)
{
    set({{1, 76, 1}, {1, 78, 1}, {4, 43, 2}, {4, 44, 15}, {5, 73, 90}});
    put(Line, 100);
    start();
    runTo(Arriving);
    // The line at 100 stays above the limit of 90 throughout. More than 2 seconds of that shut the
    // well, and after more than 15 it opens although the line is still high.
    EXPECT_EQ(runTo(Closed), 3u);
    EXPECT_EQ(get(closeReasons.next(2)), 17);
    EXPECT_EQ(runTo(Arriving), 16u);
    EXPECT_EQ(get(openReasons.next(1)), 14);
}

// The total and the day's statistics are in no file: an orderly stop keeps them as a cut does.
TEST_F(Well, TheTotalAndYesterdaysStatisticsOutlastAStopAndACut)
{
    wire(16, Input);
    set(PlungerRegister::detectionType, 1);
    start();
    for (int cycle = 0; cycle < 3; ++cycle) {
        runTo(Closed);
        runTo(Closing);
    }
    put(Input, 5000);
    device.step(2);
    // Finished figures only, since those of today go on counting after a boot.
    const auto kept = [&] {
        return std::array{get(cycles), get(openYesterday), get(closedYesterday), get(arrivalsYesterday)};
    };
    const auto before = kept();
    ASSERT_GE(before[0], 3) << "cycles";
    ASSERT_EQ(before[3], 3) << "arrivals yesterday";
    ASSERT_GT(before[1] + before[2], 100) << "seconds open and closed yesterday";

    device.shutDown();
    device.boot();
    EXPECT_EQ(kept(), before) << "after the orderly stop";
    // A second stop shows that restored values are stored again, not used up by the first start.
    device.restart();
    EXPECT_EQ(kept(), before) << "after a second one";
    device.cutPower();
    device.boot();
    EXPECT_EQ(kept(), before) << "after the cut";
}

// A state is on the flash from the pass after the one that entered it, and a cut then costs its timer nothing: the
// well stays shut, or flows, for as long as its cycle says.
TEST_F(Well, ACutMidStepKeepsTheStateAndItsTimer)
{
    put(Volume, 1000);
    start();
    const struct {
        State state;
        u32 timer, seconds;
    } steps[] = {{Closed, 9, 3}, {Arriving, 24, 4}, {AfterFlow, 32, 25}, {Closing, 4, 1}};
    // The steps follow the order of the cycle, so each one goes on from the state that the last
    // boot restored. After flow is reached only through an arrival, which is given here.
    for (const auto& [wanted, timer, seconds] : steps) {
        SCOPED_TRACE(wanted);
        if (wanted == AfterFlow) {
            put(Arrival, 1);
            runTo(Arrived);
            put(Arrival, 0);
        }
        runTo(wanted);
        device.step(seconds);
        const double counted = get(4, timer);
        ASSERT_EQ(counted, seconds) << "4." << timer;
        device.cutPower();
        device.boot(TestDevice::Boot::AtTheStartGate);
        EXPECT_EQ(state(), wanted);
        EXPECT_EQ(get(4, timer), counted) << "4." << timer;
    }
}

} // namespace
} // namespace qd::test
