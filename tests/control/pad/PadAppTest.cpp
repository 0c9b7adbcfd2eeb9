/*
 * Runs the pad controller against cells of an operations app that stand in for the wells: the
 * controller reads open, ready and group values from them and writes its hold and close commands
 * back. Tests put cell values, step the device second by second, and read status, release times
 * and the log, whose entry 1 is the newest. Further tests cover posted events, refused writes,
 * resizing, and what survives a restart or a power cut. Settings are generally written while the
 * controller is off; register {1, 0} then switches it on.
 */
#include "control/pad/PadApp.h"
#include "comm/CommApps.h"
#include "control/operations/OperationsApps.h"
#include "control/pad/PadRegisters.h"
#include "framework/Services.h"
#include "qdCommon/Files.h"
#include "support/Glossary.h"
#include "support/SystemEvents.h"
#include "support/TestDevice.h"
#include "system/SystemApps.h"

#include <gmock/gmock.h>
#include <map>
#include <set>

namespace qd::test {
namespace {

// Registers of the pad controller that its header leaves to the app itself. Those of well, group or log entry 1 are
// named; entry n + 1 lies `PadRegister::stride` on.
constexpr AppRegister logSize{1, 3};
constexpr AppRegister clearLog{1, 4}; ///< a command
constexpr AppRegister wellEnable{1, 110};
constexpr AppRegister wellApplication{1, 112}; ///< slot of the well's plunger app
constexpr AppRegister wellReleaseTime{4, 103}; ///< s since 1970
constexpr AppRegister groupStatus{1, 121};
constexpr AppRegister groupMaxWellsOpen{1, 129};
constexpr AppRegister groupWellsOpen{1, 130};
constexpr AppRegister groupNextWell{1, 131}; ///< to open
constexpr AppRegister groupAtCapacity{1, 135};
constexpr AppRegister groupTimer{4, 101}; ///< s
constexpr AppRegister groupLimit{4, 102}; ///< s
constexpr AppRegister logReason{1, 140};
constexpr AppRegister secondWellReleaseTime = wellReleaseTime.next(PadRegister::stride);

/// A pad controller whose wells and inputs are an operations app's cells.
struct Pad : testing::Test {
    // The values are cell indexes and must stay below the 20 cells reserved in the constructor.
    enum Cell : u16 { Open1, Ready1, Hold1, Close1, Open2, Ready2, Hold2, Close2, Holding, Shutdown, Restart };

    Pad()
    {
        using namespace glossary::operationsApp;
        writeRegU16(cellArrayCount.in(cells), 1);
        writeRegU16(cellCount.in(cells), 20);
    }

    RegAddr cell(Cell c) const { return glossary::operationsApp::cells.next(c).in(cells); }
    void put(Cell c, float value) { ASSERT_NE(writeRegFloat(cell(c), value), 0u); }
    float at(Cell c) { return regFloat(cell(c)); }

    // Returns the bytes moved, 0 when the controller refuses the write.
    u32 set(u32 array, u32 index, double value) { return writeRegDouble({pad, array, index}, value); }
    void setAll(std::initializer_list<std::tuple<u32, u32, double>> writes)
    {
        for (const auto& [array, index, value] : writes)
            EXPECT_NE(set(array, index, value), 0u) << array << '.' << index;
    }
    double get(u32 array, u32 index) { return regDouble({pad, array, index}); }
    u32 set(AppRegister reg, double value) { return set(reg.array, reg.index, value); }
    double get(AppRegister reg) { return get(reg.array, reg.index); }
    void wire(u32 index, RegAddr to) { ASSERT_EQ(writeRegister({pad, 2, index}, bytesOf(to)), 4u); }
    RegAddr address(u32 index)
    {
        // Stays an empty address if the read moves nothing.
        RegAddr stored{};
        readRegister({pad, 2, index}, writableBytesOf(stored));
        return stored;
    }
    /// Reason, well and group of log entry n.
    std::array<int, 3> log(u32 n)
    {
        // Entries lie 100 apart: entry 2 has its reason at index 240, its well at 241 and its
        // group at 242.
        return {int(get(1, n * 100 + 40)), int(get(1, n * 100 + 41)), int(get(1, n * 100 + 42))};
    }

    // The device comes first because both slots are created from it.
    TestDevice device{addCommApps, addOperationsApps, addSystemApps, addPadApps};
    const u8 cells = device.addApp(AppType::Operations);
    const u8 pad = device.addApp(AppType::PadController);
};

TEST_F(Pad, ReleasesOneWellAtATimeShutsTheGroupAndRestartsIt)
{
    // Two wells, both enabled, with 20 s between releases.
    setAll({{1, 1, 2}, {4, 102, 20}, {1, 110, 1}, {1, 210, 1}});
    for (const auto& [well, open, ready, hold, close] :
         {std::tuple{1, Open1, Ready1, Hold1, Close1}, {2, Open2, Ready2, Hold2, Close2}}) {
        wire(well * 100 + 0, cell(open));
        wire(well * 100 + 1, cell(ready));
        wire(well * 100 + 4, cell(hold));
        wire(well * 100 + 3, cell(close));
        put(ready, 1);
        put(hold, 1);
    }
    // Inputs of the group: its hold value, its shutdown value and its restart signal. The next
    // line enables them, with limits of 50 for the hold and 100 for the shutdown.
    wire(110, cell(Holding));
    wire(111, cell(Shutdown));
    wire(112, cell(Restart));
    setAll({{1, 124, 1}, {3, 101, 50}, {1, 125, 1}, {3, 103, 100}, {1, 126, 1}});

    // Switched on last, so the first second already finds everything wired.
    setAll({{1, 0, 1}});
    device.step();
    // A release shows as a 0 written to the well's hold cell. The first needs no waiting.
    EXPECT_EQ(at(Hold1), 0); // at once
    EXPECT_EQ(log(1), (std::array{1, 1, 1}));
    // The second well is still held after 19 s and goes in the 20th.
    device.step(19);
    EXPECT_EQ(at(Hold2), 1);
    device.step();
    EXPECT_EQ(at(Hold2), 0);
    EXPECT_EQ(get(secondWellReleaseTime) - get(wellReleaseTime), 20);
    EXPECT_EQ(log(1), (std::array{1, 2, 1}));

    // While a well reports open, the group is at its most and releases none; the open well is held open.
    put(Open1, 1);
    // Put back to 1, so that a release would show as a 0. The 45 s that follow are more than twice
    // the release limit.
    put(Hold2, 1);
    device.step(45);
    EXPECT_EQ(at(Hold1), 1);
    EXPECT_EQ(at(Hold2), 1);
    EXPECT_EQ(get(groupWellsOpen), 1);
    EXPECT_EQ(get(groupAtCapacity), 1);

    // Above its limit of 100: both wells are told to close, and the entry names no well, as it
    // concerns the whole group.
    put(Shutdown, 150);
    device.step();
    EXPECT_EQ(at(Close1), 1);
    EXPECT_EQ(at(Close2), 1);
    EXPECT_EQ(get(groupStatus), 0);
    EXPECT_EQ(log(1), (std::array{4, 0, 1}));

    // A hold meanwhile leaves the group shut down.
    put(Holding, 80);
    // 80 is above the hold limit, but status 0 must not turn into 1, nor may a new entry appear.
    device.step(2);
    EXPECT_EQ(get(groupStatus), 0);
    EXPECT_EQ(log(1)[0], 4);

    // Both values drop below their limits and the open well closes before the restart is given;
    // otherwise the group would be held, shut again or at capacity.
    put(Shutdown, 0);
    put(Holding, 0);
    put(Open1, 0);
    put(Restart, 1);
    device.step();
    EXPECT_EQ(get(groupStatus), 2);
    // Restart and release fall in the same second; the release was logged later and so comes
    // first.
    EXPECT_EQ(log(2), (std::array{5, 0, 1}));
    EXPECT_EQ(log(1)[0], 1);
    // Which well goes first after a restart is left open.
    EXPECT_TRUE(at(Hold1) == 0 || at(Hold2) == 0);
}

TEST_F(Pad, AHoldAboveItsLimitHoldsTheGroupUntilTheValueDrops)
{
    setAll({{1, 1, 1}, {1, 124, 1}, {3, 101, 50}, {1, 0, 1}});
    wire(110, cell(Holding));
    put(Holding, 80);
    device.step();
    // Status 1 is held, 2 is normal; the entry carries reason 3 and no well.
    EXPECT_EQ(get(groupStatus), 1);
    EXPECT_EQ(log(1), (std::array{3, 0, 1}));
    put(Holding, 20);
    device.step();
    EXPECT_EQ(get(groupStatus), 2);
}

TEST_F(Pad, AReleaseLimitOfZeroOrOneStillLetsTheNextWellGo)
{
    for (const u32 limit : {0u, 1u}) {
        SCOPED_TRACE(limit);
        // The controller is switched off first, since the second round finds it still running from
        // the first.
        setAll(
            {{1, 0, 0}, {1, 1, 2}, {4, 102, limit}, {1, 110, 1}, {1, 210, 1}, {1, 114, 1}, {1, 214, 1}, {1, 129, 2}});
        setAll({{1, 0, 1}});
        device.step(6);
        EXPECT_GT(get(wellReleaseTime), 0);
        EXPECT_GT(get(secondWellReleaseTime), 0);
        // Clears both release times, so the second round cannot pass on those of the first.
        setAll({{4, 103, 0}, {4, 203, 0}});
    }
}

TEST_F(Pad, WritesPostTheirDescriptionsAndSetTheWellsAddresses)
{
    EXPECT_EQ(set(wellEnable, 1), 1u);
    EventRecord event = newestEvent();
    EXPECT_EQ(u16{event.eventCode}, 5);
    EXPECT_EQ(event.text.view(), "Padctl Well n Enable (" + formatDottedAddress({pad, 1, 110}) + ")");
    EXPECT_EQ(event.oldValue[0], 0);
    EXPECT_EQ(event.newValue[0], 1);
    const u16 sequence = event.sequence;
    // An unchanged value is still accepted, with 1 byte moved; the sequence number shows that no
    // event came of it.
    EXPECT_EQ(set(wellEnable, 1), 1u);
    EXPECT_EQ(u16{newestEvent().sequence}, sequence); // nothing changed, nothing posted

    // Naming the well's plunger app fills in four of the well's addresses with registers of that
    // slot.
    EXPECT_EQ(set(wellApplication, 7), 1u);
    EXPECT_EQ(u16{newestEvent().eventCode}, 7);
    using namespace glossary::plungerApp;
    EXPECT_EQ(address(100), mainValveOpen.in(7));
    EXPECT_EQ(address(101), openReason.in(7));
    EXPECT_EQ(address(104), holdClear.in(7));
    EXPECT_EQ(address(103), closeNow.in(7));
    // The application is written after 117: with it back at 0, three addresses point into the
    // controller's own registers and the close address is emptied.
    setAll({{1, 117, 2}, {1, 112, 0}});
    EXPECT_EQ(address(100), (RegAddr{pad, 1, 235}));
    EXPECT_EQ(address(101), (RegAddr{pad, 1, 227}));
    EXPECT_EQ(address(104), (RegAddr{pad, 1, 228}));
    EXPECT_EQ(address(103), RegAddr{});

    // The hold address has no description, and so posts nothing.
    const u16 before = newestEvent().sequence;
    wire(104, {3, 0, 0});
    EXPECT_EQ(u16{newestEvent().sequence}, before);
    wire(110, {3, 0, 1});
    EXPECT_EQ(u16{newestEvent().eventCode}, 32);

    EXPECT_EQ(regString({pad, 0, 103}), "Master");
    // Well 1 now belongs to no group, so the register that shows its group's name reads empty.
    setAll({{1, 111, 0}});
    EXPECT_EQ(regString({pad, 0, 103}), "");
    EXPECT_EQ(regString({pad, 0, 201}), "Well 2");
}

TEST_F(Pad, RefusesWhatIsReadOnlyOrOutsideItsTables)
{
    // Among them are a well's status, the clear command given 0, well 16 of a table of 15, entry 0
    // of a table that starts at 1, and log entry 21 of 20.
    const std::tuple<u32, u32, double> refused[] = {
        {1, 118, 1},  {1, 4, 0},  {1, 1610, 1}, {1, 110 - 100, 1}, {1, 220, 1},
        {1, 2140, 1}, {1, 19, 1}, {0, 103, 0},  {3, 104, 1},       {9, 0, 1},
    };
    for (const auto& [array, index, value] : refused)
        EXPECT_EQ(set(array, index, value), 0u) << array << '.' << index;

    // Gives the log something to lose, so that the 0 read below comes from the clearing.
    setAll({{1, 140, 4}});
    EXPECT_EQ(set(clearLog, 1), 1u);
    EXPECT_EQ(u16{newestEvent().eventCode}, 4);
    EXPECT_EQ(get(logReason), 0);
    EXPECT_EQ(get(clearLog), 0);
}

TEST_F(Pad, AResizeKeepsTheEditsNotYetSavedAndAStopSavesThem)
{
    setAll({{1, 0, 0}});
    device.step(3); // the thread has begun its seconds, and saves once a minute
    ASSERT_NE(writeRegString({pad, 0, 101}, "North well"), 0u);
    setAll({{1, 129, 3}});
    // The resize must carry over the name and group setting changed just before; the added well
    // gets its default name.
    EXPECT_EQ(set(PadRegister::wellCount, 3), 1u);
    EXPECT_EQ(regString({pad, 0, 101}), "North well");
    EXPECT_EQ(regString({pad, 0, 301}), "Well 3");
    setAll({{4, 102, 45}, {1, 3, 5}});
    device.restart();
    EXPECT_EQ(get(PadRegister::wellCount), 3);
    EXPECT_EQ(get(logSize), 5);
    EXPECT_EQ(regString({pad, 0, 101}), "North well");
    EXPECT_EQ(get(groupMaxWellsOpen), 3);
    EXPECT_EQ(get(groupLimit), 45);
    // The log now has five entries, so the sixth has no register.
    EXPECT_FALSE(readRegisterAs<u8>({pad, 1, 640}).has_value());
}

TEST_F(Pad, AChosenWellFromAFileThatNamesNoWellIsNotReleased)
{
    // The app must be down while its file is replaced, as an orderly stop saves the settings and
    // would write over it.
    device.shutDown();
    // One group that was about to release well 200, of a table of 15.
    pad::Group group{};
    group.name = "Master";
    group.status = pad::GroupStatus::Normal;
    group.maxWellsOpen = 1;
    group.limit = 600;
    group.timer = 5;
    group.nextWellToOpen = 200;
    group.releasePending = 1;
    File file = fileCreate("\\qdData\\PadCtl-1\\padGrp.cfg");
    ASSERT_TRUE(file);
    file.writeValue(CfgHeader7{AppType::PadController, 3, 1});
    // Both sizes come from the struct itself, so the record stays in step with its layout.
    file.writeValue(TaggedRecordHeader{0x81, sizeof group, sizeof group});
    file.writeValue(group);
    ASSERT_TRUE(file.close());
    device.boot();
    setAll({{1, 0, 1}});
    device.step(2);
    // The stored choice is still shown, but the log stays empty: no release was made for a well
    // outside the table.
    EXPECT_EQ(get(groupNextWell), 200);
    EXPECT_EQ(log(1)[0], 0);
}

/// Every register of wells, groups and log entries 0 to 20, as its bytes; an empty one where there is none.
std::map<std::tuple<u32, u32>, std::vector<u8>> snapshot(u8 slot)
{
    std::map<std::tuple<u32, u32>, std::vector<u8>> all;
    // Indexes up to 2099 reach the end of entry 20. A register that moves no bytes gets no key, so
    // comparing two snapshots also compares which registers exist.
    for (u32 array = 0; array <= 4; ++array)
        for (u32 index = 0; index < 2100; ++index) {
            RegValueBuffer value{};
            if (const u32 moved = readRegister({slot, array, index}, value))
                all[{array, index}] = {value.begin(), value.begin() + moved};
        }
    return all;
}

TEST_F(Pad, SettingsOutliveARestartAndWriteBackUnchanged)
{
    setAll({{1, 1, 3}, {1, 210, 1}, {1, 212, 7}, {4, 102, 30}, {3, 101, 12.5}, {1, 124, 1}, {1, 0, 1}});
    wire(100, cell(Open1));
    ASSERT_NE(writeRegString({pad, 0, 102}, "South"), 0u);
    device.step(2);
    const auto running = snapshot(pad);
    // Held at the start gate, the controller has not yet run a second that would move its timers
    // away from the snapshot.
    device.restart(TestDevice::Boot::AtTheStartGate);
    EXPECT_EQ(snapshot(pad), running);

    std::set<std::tuple<u32, u32>> refused;
    for (const auto& [where, value] : running) {
        const auto& [array, index] = where;
        // Taking the index modulo 100 folds the same field of all entries into one, so the set
        // lists kinds of register.
        if (writeRegister({pad, array, index}, value) == 0)
            refused.insert({array, index % 100});
    }
    // The names of the wells' groups, the wells' status and the command that clears the log.
    EXPECT_EQ(refused, (std::set<std::tuple<u32, u32>>{{0, 3}, {1, 4}, {1, 18}}));
    // Writing the values back must not trigger side effects, such as a well's addresses being
    // filled in anew.
    EXPECT_EQ(snapshot(pad), running);
}

TEST_F(Pad, ACutMidCycleCostsTheReleaseWaitNoMoreThanTheSecondInProgress)
{
    setAll({{4, 102, 600}, {1, 110, 1}});
    wire(100, cell(Open1));
    wire(101, cell(Ready1));
    wire(104, cell(Hold1));
    put(Ready1, 1);
    setAll({{1, 0, 1}});
    // The waits add up to 386 s, and to 396 with the last one below, so the limit of 600 is not
    // reached and no release resets the timer.
    for (const u32 seconds : {100u, 286u}) {
        device.step(seconds);
        const double waited = get(groupTimer);
        // Makes sure the timer was running; two zeros would also compare equal.
        ASSERT_GT(waited, 99);
        // Power goes without an orderly stop, so the timer must come back from what was kept while
        // running.
        device.cutPower();
        device.boot(TestDevice::Boot::AtTheStartGate);
        EXPECT_EQ(get(groupTimer), waited) << "after " << seconds << " s more";
    }
    // An orderly stop leaves it to the files, which hold it too.
    device.step(10);
    const double waited = get(groupTimer);
    device.shutDown();
    device.boot(TestDevice::Boot::AtTheStartGate);
    EXPECT_EQ(get(groupTimer), waited);
}

} // namespace
} // namespace qd::test
