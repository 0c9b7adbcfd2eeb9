/*
 * Drives PumpPoller directly, without a device or a line. select gives the poller a drive type's
 * tables, step returns the next block to send or null, and onStatus takes the outcome. On success
 * onStatus decodes the raw words into the pump's registers, and on failures it keeps the statuses,
 * counters and communication state. FakePump stands in for the registers and records the events
 * and type checks that the poller asks for.
 */
#include "devices/pump/PumpPoller.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace qd::pump {
namespace {

constexpr ScaleFactors factors{2, 1, 0.569f, 1, 1};

/// A pump's registers, its raw answer words and its events, as the poller sees them.
struct FakePump final : PumpRegisterAccess {
    std::map<std::pair<u8, u16>, PumpValue> values;
    u16 raw[100] = {};
    std::vector<u8> events;
    std::vector<u32> checks;

    // A register that was never stored reads as zero, because the map creates its entry on first
    // use.
    PumpValue read(u8 array, u16 index) override { return values[{array, index}]; }
    void store(u8 array, u16 index, PumpValue value) override { values[{array, index}] = value; }
    u16 rawWord(u32 item) override { return raw[item]; }
    void logEvent(u8 code) override { events.push_back(code); }
    void driveTypeCheck(u32 request) override { checks.push_back(request); }
    u32 command() override { return 0; }
    ScaleFactors scaleFactors() override { return factors; }
    float at(u8 array, u16 index) { return values[{array, index}].real; }
};

constexpr RequestTarget pumpOne{.slot = 5, .pump = 0, .station = 1};
constexpr u8 automatic = 2;

/// The request numbers of the blocks sent in so many steps, the timed steps due in turn as the pump's timers make
/// them.
std::vector<u32> sentRequests(PumpPoller& poller, FakePump& pump, u32 steps)
{
    std::vector<u32> sent;
    for (u32 i = 0; i < steps; ++i) {
        // One of the three timers is due at each step, in turn, so every group gets its chance
        // within three steps.
        poller.backgroundDue = i % 3 == 0;
        poller.intervalDue = i % 3 == 1;
        poller.writeDue = i % 3 == 2;
        if (const PollRequest* block = poller.step(automatic, 0, false, pumpOne, pump)) {
            // A status index carries the pump's offset in thousands, and the remainder is the
            // request number.
            sent.push_back(block->status.index % 1000);
            // Each block is answered with success before the next step, so none is left waiting
            // for its status.
            poller.onStatus(block->status.index % 1000, 0, 100 + i, pump);
        }
    }
    return sent;
}

TEST(PumpPoller, EachTypeSendsItsGroups)
{
    FakePump pump;
    PumpPoller poller;
    poller.select(driveTables(6));
    const std::vector<u32> six = sentRequests(poller, pump, 80);
    // Sets are compared because the groups repeat and interleave, so only which requests are sent
    // matters here.
    EXPECT_EQ(std::set<u32>(six.begin(), six.end()),
              (std::set<u32>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));

    poller.select(driveTables(3));
    const std::vector<u32> three = sentRequests(poller, pump, 40);
    ASSERT_GE(three.size(), 3u);
    EXPECT_EQ(std::vector<u32>(three.begin(), three.begin() + 3), (std::vector<u32>{5, 6, 7})) << "start-up writes";
    // After the three start-up writes only the reads 2 to 4 follow, so the writes are not sent
    // again.
    EXPECT_EQ(std::set<u32>(three.begin() + 3, three.end()), (std::set<u32>{2, 3, 4}));

    poller.select(driveTables(0));
    const std::vector<u32> zero = sentRequests(poller, pump, 40);
    EXPECT_EQ(std::set<u32>(zero.begin(), zero.end()), (std::set<u32>{2, 3, 4, 5})) << "never 6 or 7";
    poller.select(driveTables(5));
    const std::vector<u32> five = sentRequests(poller, pump, 40);
    EXPECT_EQ(std::set<u32>(five.begin(), five.end()), (std::set<u32>{2, 3, 4, 5, 6, 7}));

    poller.select(driveTables(4));
    EXPECT_TRUE(sentRequests(poller, pump, 10).empty());
    // Off: nothing at all.
    poller.select(driveTables(6));
    // Mode 0 yields no block even for type 6, which has plenty to send.
    EXPECT_EQ(poller.step(0, 0, false, pumpOne, pump), nullptr);
}

TEST(PumpPoller, AnswersLandScaledAndFailuresLeaveThemAlone)
{
    FakePump pump;
    PumpPoller poller;
    poller.select(driveTables(0));
    // Request 2's volts and current: words 0 and 4 of its answer; the current times scale factor 1.
    pump.raw[0] = 480;
    pump.raw[4] = 1000;
    // No step has sent a block here, so the test itself marks request 2 as the one awaited.
    poller.awaited = 2;
    ASSERT_TRUE(poller.onStatus(2, 0, 50, pump));
    EXPECT_FLOAT_EQ(pump.at(104, 112), 480.0f);
    // The raw 1000 times scale factor 1, which is 2 in this file, gives 2000.
    EXPECT_FLOAT_EQ(pump.at(104, 111), 2000.0f);
    EXPECT_EQ(pump.checks, std::vector<u32>{2});

    pump.raw[0] = 999;
    // A failed answer is still accepted, but its raw 999 is not decoded, so 104.112 stays at 480.
    ASSERT_TRUE(poller.onStatus(2, 2, 51, pump)); // the drive's exception 2
    EXPECT_FLOAT_EQ(pump.at(104, 112), 480.0f);
    EXPECT_EQ(poller.status[2], 2);
    // Entry 22 is the failure entry of request 2, 20 above its own: it holds the exception code,
    // and the counter beside it counts the failure.
    EXPECT_EQ(poller.status[22], 2);
    EXPECT_EQ(poller.counters[22], 1u);
    EXPECT_FALSE(poller.onStatus(40, 0, 52, pump));
}

TEST(PumpPoller, ASilentDriveIsLostAtTheSeventhFailureAndBackAtTheNextAnswer)
{
    FakePump pump;
    PumpPoller poller;
    poller.select(driveTables(0));
    poller.awaited = 3;
    poller.onStatus(3, 1, 0, pump);
    EXPECT_FALSE(poller.startupActive) << "a type without start-up writes starts none";
    // Five failures follow the exception above, which makes six, one short of the loss.
    for (u32 i = 1; i < 6; ++i)
        poller.onStatus(3, 255, i, pump);
    EXPECT_EQ(poller.commState, PumpPoller::commUnknown) << "a drive that never answered is not communicating";
    EXPECT_TRUE(pump.events.empty());
    poller.onStatus(3, 255, 7, pump);
    // The eighth failure comes after the loss is already known: it still counts in readFailures
    // but logs no second event 13.
    poller.onStatus(3, 255, 8, pump);
    EXPECT_EQ(poller.commState, PumpPoller::commLost);
    EXPECT_EQ(pump.events, std::vector<u8>{13});
    // The loss puts the request's status back to not yet known instead of leaving the last failure
    // there.
    EXPECT_EQ(poller.status[3], PumpPoller::noStatusYet);
    EXPECT_EQ(poller.readFailures, 8u);
    poller.onStatus(3, 0, 9, pump);
    EXPECT_EQ(poller.commState, PumpPoller::communicating);
}

} // namespace
} // namespace qd::pump
