/*
 * Checks the shutdown app through its registers and files: table sizes and defaults, the events
 * that writes post, what a restart brings back, older file layouts and the release of scheduled
 * wells. But for the last, the tests build on Site; they write registers, step the device a second
 * at a time and read back. A write returns the count of bytes taken, so 4 stands for a float, 1
 * for a byte and 0 for a refusal. The last test swaps the system app for one that writes back in
 * the middle of a post.
 */
#include "Site.h"
#include "qdCommon/Files.h"

#include <map>

namespace qd::test {
namespace {

const AppRegister wellFailReason = glossary::plungerApp::failReason;

// A table grows from its file, so a setting not yet saved must reach the file before the count changes.
TEST_F(Site, ATableKeepsItsPointsWhenItGrowsAndGivesNewOnesDefaults)
{
    ASSERT_EQ(set(aiHighLimits, 55), 4u);
    ASSERT_EQ(set(ShutdownRegister::aiLoopSize, 3), 1u);
    EXPECT_EQ(get(aiHighLimits), 55);
    // Index 2 is the third point, as default names count from one.
    EXPECT_EQ(text(aiNames.next(2)), "AI-3");
    EXPECT_EQ(get(aiHighLimits.next(2)), 100000);
    EXPECT_EQ(get(aiTimeLimits.next(2)), 5);
    EXPECT_EQ(get(aiEnabled.next(2)), 0);
    ASSERT_EQ(set(aiHighLimits.next(2), 7), 4u);
    // Shrinking and growing again must give defaults: the smaller table drops the third point's 7
    // from the file, while the first point's 55 stays.
    ASSERT_EQ(set(ShutdownRegister::aiLoopSize, 1), 1u);
    ASSERT_EQ(set(ShutdownRegister::aiLoopSize, 3), 1u);
    EXPECT_EQ(get(aiHighLimits.next(2)), 100000) << "the file held one point in between";
    EXPECT_EQ(get(aiHighLimits), 55);

    ASSERT_EQ(set(ShutdownRegister::diLoopSize, 2), 1u);
    EXPECT_EQ(text(diNames.next(1)), "DI-2");
    EXPECT_THAT((std::array{get(diPolarities.next(1)), get(diEnabled.next(1)), get(diTimeLimits.next(1))}),
                testing::ElementsAre(1, 1, 1));
    EXPECT_EQ(set(aiHighLimits.next(3), 1), 0u) << "beyond the table";
    EXPECT_EQ(set(diNames.next(2), 1), 0u);
    // A value that is not a number is refused, and the 55 read below shows that the refused write
    // left the old limit in place.
    EXPECT_EQ(writeRegFloat({slot, 13, 0}, NAN), 0u);
    EXPECT_EQ(writeRegFloat({slot, 4, 1}, NAN), 0u);
    EXPECT_EQ(get(aiHighLimits), 55);
}

TEST_F(Site, WithoutALogTheWellsAreToldOfAShutdownAnyway)
{
    // With no rows the log has no text to give and takes no write, so the trip shows in the state
    // and in the reason 2 that the well receives.
    ASSERT_EQ(set(wellLogSize, 0), 1u);
    runSite();
    ASSERT_EQ(set(ShutdownRegister::remoteShutdown, 1), 1u);
    device.step(2);
    EXPECT_EQ(state(), Shutdown);
    EXPECT_EQ(regDouble(wellFailReason.in(well)), 2);
    EXPECT_EQ(text(logTexts), "");
    EXPECT_EQ(set(logTypes, 1), 0u);
}

TEST_F(Site, WritesArePostedWithTheCodesThatHostsKnow)
{
    const auto sequence = [] { return u16{newestEvent().sequence}; };
    u16 last = sequence();
    // Writing back the value just read still returns its four bytes; the unchanged sequence shows
    // that no event was posted for it.
    ASSERT_EQ(set(aiHighLimits, get(aiHighLimits)), 4u);
    ASSERT_EQ(set(sourceHeld, 1), 1u);
    EXPECT_EQ(sequence(), last) << "no change, and no row";

    // The clear command has to stay last: the checks after the loop read its event, with 0 as the
    // old value and 1 as the new.
    const struct {
        Write write;
        u16 code;
        std::string name;
    } cases[] = {{{13, 0, 60}, 30, "Shutdown AI High Limit"}, {{1, 19, 1}, 58, "Shutdown Startup Action"},
                 {{3, 1, 1}, 55, "Shutdown Reset System"},    {{5, 14, 10}, 26, "Shutdown Well Open Delay"},
                 {{40, 0, 1}, 57, "Shutdown Measurement"},    {{1, 2, 1}, 1, "Shutdown Clear Log"}};
    for (const auto& [write, code, name] : cases) {
        set({write});
        const EventRecord event = newestEvent();
        EXPECT_EQ(u16{event.eventCode}, code);
        EXPECT_EQ(event.text.view(), name + " (" + formatDottedAddress({slot, write.array, write.index}) + ")");
    }
    EXPECT_EQ(newestEvent().oldValue[0], 0);
    EXPECT_EQ(newestEvent().newValue[0], 1);
    // The command reads 0 once carried out, the newest log text becomes a dash, and a write of 0
    // is refused.
    EXPECT_EQ(get(clearLog), 0);
    EXPECT_EQ(text(logTexts), "-");
    EXPECT_EQ(set(clearLog, 0), 0u);

    last = sequence();
    ASSERT_EQ(set(wellSlots, well), 1u);
    // Site has already set this slot, and yet the write posts two events, the second with code 43.
    // The cast keeps the sum in 16 bits, so that 65535 + 2 wraps to 1.
    EXPECT_EQ(sequence(), u16(last + 2));
    EXPECT_EQ(u16{newestEvent().eventCode}, 43);
    RegAddr stateSource;
    readRegister({slot, 35, 0}, writableBytesOf(stateSource));
    EXPECT_EQ(stateSource, glossary::plungerApp::state.in(well));
}

TEST_F(Site, SettingsAndLogOutliveARestartAndReadBackAsTheyAre)
{
    const std::string longName(80, 'n');
    // A name holds 64 characters; the 80 written here are cut rather than refused.
    ASSERT_NE(writeRegString({slot, 11, 0}, longName), 0u);
    EXPECT_EQ(text(aiNames), longName.substr(0, 64));
    set({{1, 4, 2}, {27, 1, 4}, {14, 0, -2.5}, {5, 16, 600}, {1, 19, 1}});
    runSite();
    // The trip puts SHUT/REM at the head of the log, where it must still be after the boot.
    ASSERT_EQ(set(ShutdownRegister::remoteShutdown, 1), 1u);
    device.step();
    ASSERT_EQ(set(controlMode, Manual), 1u);
    device.step();

    // Everything that reads, but for what a second counts anew after a start of the program.
    const auto readAll = [this] {
        // Two maps keyed by array and index can be compared whole, so a register that appears or
        // vanishes fails the test just as a changed value does. The order of the map also makes
        // the writes further down go by ascending array and index.
        std::map<std::pair<u32, u32>, std::vector<u8>> values;
        for (u32 array = 0; array <= 56; ++array)
            if (array != 19 && array != 28 && array != 55)
                for (u32 index = 0; index < 40; ++index) {
                    std::vector<u8> value(regValueSize);
                    // A size of 0 marks a register that is not there. Those are left out, so the
                    // 40 indexes may run past the end of a table.
                    if (const u32 size = readRegister({slot, array, index}, value); size != 0)
                        values[{array, index}] = {value.begin(), value.begin() + size};
                }
        for (const auto& counted : {std::pair{1u, 8u}, {1, 9}, {1, 10}, {1, 11}, {1, 12}, {5, 13}, {5, 14}})
            values.erase(counted);
        return values;
    };
    const auto before = readAll();
    EXPECT_EQ(before.at({8, 1}), before.at({8, 1}));
    device.shutDown();
    device.boot();
    EXPECT_EQ(readAll(), before);
    EXPECT_EQ(text(logTexts), "SHUT/REM");
    EXPECT_EQ(text(aiNames), longName.substr(0, 64));

    for (const auto& [address, value] : before) {
        const auto [array, index] = address;
        // Register 1.2 is the clear command: it reads 0, and a write of 0 is refused. The arrays
        // named below it are compared but not written back.
        const bool command = array == 1 && index == 2;
        const bool readOnly = array == 0 || array == 8 || array == 41 || array == 49 || array == 56;
        if (!command && !readOnly) {
            EXPECT_NE(writeRegister({slot, array, index}, value), 0u) << array << '.' << index;
        }
    }
    // Writing back what was read must change nothing, not even through the side effects of the
    // mode, count and slot registers.
    EXPECT_EQ(readAll(), before);
}

TEST_F(Site, ReleasesScheduledWellsOneAtATime)
{
    // Two wells that the cells stand for: their state, their reason to open and their hold.
    enum : u16 { State = 4, Reason = 6, Hold = 8 };
    set({{1, 5, 2}, {1, 8, 1}, {5, 14, 1}});
    // Well 0 has the cells 4, 6 and 8, well 1 the cells 5, 7 and 9. Both start alike, with state
    // 2, a reason of 1 and the hold on, so the order of release is what tells them apart.
    for (u16 well = 0; well < 2; ++well) {
        ASSERT_EQ(set(34, well, 1), 1u);
        wire(35, well, cells.whole(State + well));
        wire(36, well, cells.whole(Reason + well));
        wire(37, well, cells.whole(Hold + well));
        writeRegS32(cells.whole(State + well), 2);
        writeRegS32(cells.whole(Reason + well), 1);
        writeRegS32(cells.whole(Hold + well), 1);
    }
    EXPECT_EQ(get(mostWellsOpen), 1);
    // The first hold drops to 0 within three seconds while the second stays at 1, since one open
    // well is the most allowed.
    ASSERT_TRUE(device.stepUntil([&] { return regDouble(cells.whole(Hold)) == 0; }, 3));
    EXPECT_EQ(regDouble(cells.whole(Hold + 1)), 1);
    EXPECT_EQ(get(nextWell), 1);

    // With a delay of one second, the next is released as soon as the first has gone.
    writeRegS32(cells.whole(Reason), 0);
    device.step(2);
    EXPECT_EQ(regDouble(cells.whole(Hold + 1)), 0);
    EXPECT_EQ(get(nextWell), 2);
    // The mark is on the well just released and off the one that has gone.
    EXPECT_EQ(get(wellsMeasured), 0);
    EXPECT_EQ(get(wellsMeasured.next(1)), 1);

    // An open well is held after its cycle, and none is released while it is open.
    writeRegS32(cells.whole(State + 1), 3);
    writeRegS32(cells.whole(Reason), 1);
    writeRegS32(cells.whole(Hold), 1);
    device.step(3);
    EXPECT_EQ(get(wellsOpen), 1);
    EXPECT_EQ(regDouble(cells.whole(Hold + 1)), 1);
    EXPECT_EQ(regDouble(cells.whole(Hold)), 1) << "not released again";
}

} // namespace
} // namespace qd::test

namespace qd::test {
namespace {

/// A settings file of an older version: the header, then the blocks behind their tags.
std::vector<u8> oldSettings(u16 version, const std::vector<std::pair<u8, std::vector<u8>>>& records)
{
    std::vector<u8> file;
    const auto append = [&file](ConstBytes bytes) { file.insert(file.end(), bytes.begin(), bytes.end()); };
    append(bytesOf(CfgHeader3{AppType::Shutdown, version}));
    for (const auto& [tag, data] : records) {
        // The top bit marks a tag, so block 5 is written as 0x85, followed by the length of its
        // data.
        append(bytesOf(TaggedRecordHeader{static_cast<u8>(0x80 | tag), 0, static_cast<u32>(data.size())}));
        append(data);
    }
    return file;
}

template <class T>
std::vector<u8> asBytes(const T& value)
{
    // The view from bytesOf is copied, so the result may outlive the value.
    const ConstBytes bytes = bytesOf(value);
    return {bytes.begin(), bytes.end()};
}

TEST_F(Site, TakesTheFilesOfOlderVersions)
{
    // The app must be stopped before its files are replaced, or its own saves could overwrite
    // them.
    device.shutDown();
    shutdown::ByteBlock bytes{};
    bytes.analogCount = bytes.digitalCount = bytes.wellCount = 1;
    bytes.logSize = 30;
    shutdown::Well oldWell{};
    oldWell.slot = well;
    ASSERT_TRUE(fileReplace("\\Shutdown-1\\Safety.cfg", oldSettings(4, {{1, asBytes(bytes)}})));
    // The wells file is laid out differently: the record follows the header directly, with no tag
    // or length.
    std::vector<u8> wells = asBytes(CfgHeader3{AppType::Shutdown, 4});
    const std::vector<u8> record = asBytes(oldWell);
    wells.insert(wells.end(), record.begin(), record.end());
    ASSERT_TRUE(fileReplace("\\Shutdown-1\\sfWell.cfg", wells));
    device.boot(TestDevice::Boot::AtTheStartGate);
    RegAddr failReasonSource;
    readRegister({slot, 41, 0}, writableBytesOf(failReasonSource));
    EXPECT_EQ(failReasonSource, glossary::plungerApp::failReason.in(well)) << "the first versions had none";

    // The first version kept the newest entries of its log in the settings file.
    device.shutDown();
    // With a log size of 0 in the file the app falls back on 30 entries, as the read of 1.13 below
    // shows.
    bytes.logSize = 0;
    shutdown::Words words{};
    words.oldLogTimes[0] = 1234567;
    words.resetLimit = 45;
    // Types and causes are two lists of ten, one pair per log entry. Entry 0 has type 3 and cause
    // 0 and reads as a trip of the first digital input; entry 1 has type 0 and cause 2 and reads
    // as a remote start.
    std::vector<u8> types(10, 0), causes(10, 0);
    types[0] = 3;
    causes[1] = 2;
    ASSERT_TRUE(fileReplace("\\Shutdown-1\\Safety.cfg",
                            oldSettings(1, {{1, asBytes(bytes)}, {5, asBytes(words)}, {6, types}, {7, causes}})));
    // Without a log file, the entries read below must come from the settings file.
    ASSERT_TRUE(fileDelete("\\Shutdown-1\\SfLOG.cfg"));
    device.boot(TestDevice::Boot::AtTheStartGate);
    EXPECT_EQ(get(wellLogSize), 30);
    EXPECT_EQ(get(resetLimit), 45);
    EXPECT_EQ(text(logTexts), "DI-1 / SHUT/DI[1]");
    EXPECT_EQ(get(logTimes), 1234567);
    EXPECT_EQ(text(logTexts.next(1)), "START/REM");
}

} // namespace
} // namespace qd::test

namespace qd::test {
namespace {

/// Stands in for the system app, and lets a second host write while an event is being posted.
class EventSink : public CqdApp {
public:
    explicit EventSink(const AppSetup& setup) : CqdApp(setup) { SetIdentity(AppType::System, 1); }
    u32 WriteRegister(u32, u32, ConstBytes from) override
    {
        // The exchange disarms the hook before it is called: the write inside may post an event of
        // its own, which would come back here and call the hook again.
        if (auto write = std::exchange(meanwhile, nullptr))
            write();
        return static_cast<u32>(from.size());
    }

    // Static, because the device makes the app itself and the test holds no pointer to it.
    static inline std::function<void()> meanwhile;
};

// The lock is dropped while a write's event is posted, and another host may shrink the table then.
TEST(ShutdownWrites, AWellThatGoesWhileItsSlotIsLoggedTakesNothing)
{
    TestDevice device{addShutdownApps, [](AppCatalog& catalog) { catalog.add<EventSink>(AppType::System); }};
    const u8 slot = device.addApp(AppType::Shutdown);
    ASSERT_EQ(writeRegU8({slot, 1, 5}, 1), 1u);
    // Takes the table from one well to none while the write of slot 7 is having its event posted.
    // That write still reports its byte, but must not bring the well back or leave anything for
    // the next one.
    EventSink::meanwhile = [slot] { writeRegU8({slot, 1, 5}, 0); };
    EXPECT_EQ(writeRegU8({slot, 30, 0}, 7), 1u);
    EXPECT_EQ(regU8({slot, 1, 5}), 0);
    ASSERT_EQ(writeRegU8({slot, 1, 5}, 1), 1u);
    // Starting from an address that is not empty, the check proves that an empty one was read, not
    // that the read did nothing.
    RegAddr stateSource{1, 2, 3};
    readRegister({slot, 35, 0}, writableBytesOf(stateSource));
    EXPECT_EQ(stateSource, RegAddr{}) << "a new well, of which the file knew nothing";
}

} // namespace
} // namespace qd::test
