/*
 * Drives a test well one second at a time and checks when its blow valve opens and shuts: to help
 * a plunger still on its way, to blow the well after a missed arrival, and around the curtailed
 * hours. Each test writes its settings, calls start() and runTo() to reach a state, and counts
 * steps from there.
 */
#include "Well.h"

namespace qd::test {
namespace {

/// The blow valve latches one output. The plunger comes up in the second in which the arrival input is set.
struct BlownWell : Well {
    BlownWell() { set(1, 37, 1); }

    /// Steps until the blow valve opens; the seconds that it took.
    u32 secondsToBlow()
    {
        // The count is 0 if the valve is open already. The limit of 30 makes a valve that stays
        // shut fail the case instead of hanging the test.
        u32 seconds = 0;
        for (; at(BlowValve) == 0 && seconds < 30; ++seconds)
            device.step();
        return seconds;
    }
};

TEST_F(BlownWell, AssistsAStallingPlungerWithTheLastReasonThatHolds)
{
    put(Dp, 50);
    put(Casing, 300);
    const struct {
        u32 reason, seconds;
        std::vector<Write> settings;
    } cases[] = {
        {1, 5, {{1, 113, 1}, {4, 61, 4}}},
        {2, 1, {{1, 111, 1}, {5, 62, 60}}},
        {3, 4, {{1, 112, 1}, {4, 57, 3}, {5, 63, 10}}},
        {4, 1, {{1, 110, 1}, {5, 61, 400}}},
        {4, 1, {{1, 113, 1}, {4, 61, 0}, {1, 110, 1}, {5, 61, 400}}},
    };
    // The set time must be exceeded: 4 in 4.61 blows on step 5, and 3 in 4.57 on step 4. In the
    // last case reasons 1 and 4 hold in the same second, and 4 is reported.
    for (const auto& [reason, seconds, settings] : cases) {
        set(settings);
        start();
        runTo(Arriving);
        EXPECT_EQ(secondsToBlow(), seconds) << reason;
        EXPECT_EQ(state(), Arriving);
        EXPECT_EQ(get(blowReasons), reason);
        EXPECT_NE(get(27, 0), 0);

        put(Arrival, 1);
        device.step();
        put(Arrival, 0);
        EXPECT_EQ(state(), Arrived);
        EXPECT_EQ(at(BlowValve), 0) << "closed as the plunger arrives";
        set({{1, 0, 0}, {1, 113, 0}, {1, 111, 0}, {1, 112, 0}, {1, 110, 0}, {1, 8, 1}});
        device.step();
    }
}

TEST_F(BlownWell, ACushionKeepsTheBlowValveOpenIntoTheAfterFlow)
{
    set({{2, 7, 1}, {1, 108, 1}, {1, 109, 1}, {4, 55, 3}});
    start();
    runTo(Blow);
    device.step();
    EXPECT_EQ(at(Valve), 0) << "the well blows through the blow valve alone";
    EXPECT_EQ(at(BlowValve), 1);

    put(Arrival, 1);
    device.step();
    put(Arrival, 0);
    EXPECT_EQ(state(), Arrived);
    EXPECT_EQ(at(BlowValve), 1);
    runTo(AfterFlow);
    // With 4.55 at 3, the valve stays open for three steps of after flow and shuts on the fourth.
    device.step(3);
    EXPECT_EQ(at(Valve), 1);
    EXPECT_EQ(at(BlowValve), 1);
    device.step();
    EXPECT_EQ(at(BlowValve), 0);
    EXPECT_EQ(get(4, 56), 0);
    EXPECT_EQ(state(), AfterFlow);
}

/// The device's clock shows 08:00.
TEST_F(BlownWell, CurtailmentShutsTheWellInItsHoursAndThenBlowsAgain)
{
    set({{2, 7, 1}, {1, 108, 1}, {1, 114, 1}, {1, 115, 8}, {1, 116, 9}});
    start();
    runTo(Blow);
    device.step(5);
    EXPECT_EQ(state(), Blow);
    EXPECT_THAT((std::array<double, 5>{at(Valve), at(BlowValve), get(cycleStatus), get(curtailed), get(blowTimer)}),
                testing::ElementsAre(0, 0, 4, 1, 0));

    set(1, 116, 8);
    // Start and end hour are both 8 now, which leaves no curtailed hour, so one step opens both
    // valves and starts the blow time.
    device.step();
    EXPECT_THAT((std::array<double, 5>{at(Valve), at(BlowValve), get(cycleStatus), get(curtailed), get(blowTimer)}),
                testing::ElementsAre(1, 1, 0, 0, 1));
    EXPECT_EQ(get(blowReasons), 5);
}

TEST_F(BlownWell, NoCurtailmentOutsideItsHours)
{
    set({{2, 7, 1}, {1, 108, 1}, {1, 114, 1}, {1, 115, 9}, {1, 116, 10}});
    start();
    runTo(Blow);
    device.step();
    EXPECT_EQ(at(BlowValve), 1);
    EXPECT_EQ(get(cycleStatus), 0);
}

} // namespace
} // namespace qd::test
