/*
 * Tests the operations that run by themselves: periodic ones, which compute or copy on a schedule,
 * and playbacks, which take values from a CSV file line by line. Periodic sets up a single
 * operation and has helpers to define it and run it for one second. Playing sets up two playbacks
 * and uses the second, so that its registers and its file record lie away from the start. Results
 * are read from the cells of the app that runs the operations.
 */
#include "OperationsFixture.h"
#include "control/operations/Records.h"
#include "qdCommon/NamedThreads.h"
#include "qdCommon/Time.h"

namespace qd {
namespace {

// Fields of the periodic operations and of the playbacks: index n is operation n. A playback's values and column
// names are at 100 x operation + column.
constexpr AppRegister periodCount{255, 0};
constexpr AppRegister periodTrigger{0, 0};     ///< address
constexpr AppRegister periodTriggerKind{1, 0}; ///< u8, 0 by interval, 1 at a time of day, 2 by a trigger
constexpr AppRegister periodInterval{2, 0};    ///< u32, s, or the time of day
constexpr AppRegister periodOpcode{3, 0};      ///< u8
constexpr AppRegister periodInput1{4, 0};      ///< address
constexpr AppRegister periodInput2{5, 0};      ///< address
constexpr AppRegister periodOutput{6, 0};      ///< address
constexpr AppRegister playCount{255, 28};
constexpr AppRegister playValues{80, 0};      ///< f32
constexpr AppRegister playFileName{81, 0};    ///< text
constexpr AppRegister playColumnCount{83, 0}; ///< u8
constexpr AppRegister playTrigger{84, 0};     ///< address
constexpr AppRegister playMode{85, 0};        ///< u8
constexpr AppRegister playRepeat{86, 0};      ///< u8
constexpr AppRegister playState{87, 0};       ///< u8
constexpr AppRegister playOpenError{89, 0};   ///< u32, of the last open
constexpr AppRegister playColumnNames{90, 0}; ///< text

struct Periodic : Operations {
    Periodic()
    {
        setCount(periodCount, 1);
        device.step(4);
    }

    void define(u8 opcode, RegAddr input1, RegAddr input2, RegAddr output)
    {
        set(periodOpcode, opcode);
        wire(periodInput1, input1);
        wire(periodInput2, input2);
        wire(periodOutput, output);
    }
    void runOnce(u8 opcode, RegAddr input1, RegAddr input2, RegAddr output)
    {
        // The operation is wired while its interval is 0, which keeps it idle, so it cannot run
        // half defined.
        define(opcode, input1, input2, output);
        set(periodInterval, 1);
        device.step();
        set(periodInterval, 0);
    }
    std::vector<float> reals(u32 count) const
    {
        std::vector<float> values;
        for (u32 index = 0; index < count; ++index)
            values.push_back(regFloat(real(index)));
        return values;
    }
    static bool threadRuns()
    {
        // The walk ends when a position yields no thread.
        for (size_t position = 0; const auto thread = queryThreadInfo(position); ++position)
            if (thread->name == "Periodic Operations")
                return true;
        return false;
    }
};

TEST_F(Periodic, RunsByIntervalTimeOfDayOrTrigger)
{
    writeRegS32(whole(1), 1);
    // Adds 1 to whole(0) at each run, so that cell counts the runs; runsIn clears it first.
    define(60, whole(0), whole(1), whole(0));
    const auto runsIn = [&](u32 seconds) {
        writeRegS32(whole(0), 0);
        device.step(seconds);
        return regS32(whole(0));
    };
    EXPECT_EQ(runsIn(5), 0);
    set(periodInterval, 60);
    // A new interval runs at once.
    EXPECT_EQ(runsIn(1), 1);
    // Steps to second 59 of a minute without a run. The next 61 seconds cross two full minutes, so
    // runs follow the clock's minutes and not the time of setting.
    EXPECT_EQ(runsIn(59 - nowSeconds() % 60), 0);
    EXPECT_EQ(runsIn(61), 2);

    set(periodTriggerKind, 1);
    set(periodInterval, nowSeconds() % secondsPerDay + 10);
    // The time of day lies ten seconds ahead: nothing in the first nine, then a single run.
    EXPECT_EQ(runsIn(9), 0);
    EXPECT_EQ(runsIn(30), 1);

    set(periodTriggerKind, 2);
    wire(periodTrigger, whole(2));
    EXPECT_EQ(runsIn(3), 0);
    writeRegS32(whole(2), 1);
    // The trigger acts by its level: it stays at 1, and the operation runs in each of the three
    // seconds.
    EXPECT_EQ(runsIn(3), 3);

    EXPECT_TRUE(threadRuns());
    setCount(periodCount, 0);
    // The thread ends once the last operation is gone, within a second.
    device.step();
    EXPECT_FALSE(threadRuns());
}

TEST_F(Periodic, CopiesValuesAndBlocks)
{
    for (u32 index = 0; index < 3; ++index)
        writeRegFloat(real(index), 1.5f + static_cast<float>(index));
    writeRegS32(whole(0), 3);
    // Three cells move from 0..2 to 2..4. Cell 2 belongs to both ranges, so its 2.5 or 3.5 must
    // not be overwritten before it is read; source cells outside the target are left at 0.
    runOnce(81, real(0), whole(0), real(2));
    EXPECT_THAT(reals(5), are({0, 0, 1.5f, 2.5f, 3.5f}));
    // Without an output address nothing may move or be cleared; the sum that follows, 1.5 + 2.5 +
    // 3.5 = 7.5, proves it.
    runOnce(81, real(2), whole(0), {});
    runOnce(70, real(2), whole(0), real(0));
    EXPECT_EQ(regFloat(real(0)), 7.5f);

    // One value goes to two places: as 2.5 to the float cell given as second input, as 2 to the
    // whole cell.
    runOnce(254, real(3), real(1), whole(1));
    EXPECT_EQ(regFloat(real(1)), 2.5f);
    EXPECT_EQ(regS32(whole(1)), 2);

    // A float would round this to 123456792, so the exact result below shows that the larger value
    // is passed on as a whole number.
    writeRegS32(whole(2), 123456789);
    runOnce(49, real(3), whole(2), whole(1));
    EXPECT_EQ(regS32(whole(1)), 2);
    runOnce(48, real(3), whole(2), whole(1));
    EXPECT_EQ(regS32(whole(1)), 123456789);

    runOnce(255, at(periodInput1), {}, whole(1)); // a reference to itself
    EXPECT_EQ(regS32(whole(1)), 123456789);
}

TEST_F(Periodic, AnOperationMayRemoveItself)
{
    runOnce(255, whole(0), {}, at(255, 1));
    // Copies 0 into the count of periodic operations while it is running. runOnce would not do
    // here, since it writes the interval again after the step, when the operation no longer
    // exists.
    define(255, whole(0), {}, at(255, 0));
    set(periodInterval, 1);
    device.step(2);
    EXPECT_EQ(regU16(at(255, 0)), 0);
}

struct Playing : Operations {
    Playing()
    {
        setCount(playCount, 2);
        set(playColumnCount.next(1), 2);
        device.restart();
    }
    // Stops the playback and lets a second pass before replacing the file, then starts it last,
    // when both content and name are in place.
    void play(std::string_view name, std::string_view content)
    {
        set(playState.next(1), 2);
        device.step();
        fileReplace("\\Operations\\Data.csv", bytesOfText(content));
        writeRegString(at(playFileName.next(1)), name);
        set(playState.next(1), 0);
    }
};

TEST_F(Playing, TakesALineEachIntervalAndRepeatsOrStops)
{
    EXPECT_EQ(regU8(at(playState.next(1))), 1);
    play("data.csv", "#a," + std::string(80, 'b') + "\r\n1,2\r\n3, 4");
    // Column 1 gives 2, then 4 despite the space before it and the missing line end, then 2 again
    // from the top. The name differs from the file's in case and still opens it.
    EXPECT_THAT(respond(at(playValues.next(101)), {0, 0, 0}), are({2, 4, 2}));
    EXPECT_EQ(regString(at(playColumnNames.next(100))), "a");
    EXPECT_EQ(regString(at(playColumnNames.next(101))), std::string(64, 'b'));
    EXPECT_FALSE(readRegisterAs<float>(at(playValues.next(102))));

    set(playRepeat.next(1), 0);
    // The first line was taken last, so 3 comes next; at the end of the file the values stay and
    // the playback stops.
    EXPECT_THAT(respond(at(playValues.next(100)), {0, 0, 0}), are({3, 3, 3}));
    EXPECT_EQ(regU8(at(playState.next(1))), 1);

    wire(playTrigger.next(1), real(0));
    set(playMode.next(1), 1);
    // The value holds while the trigger is 0, and its return to 1 starts again at the first line,
    // hence the third 1; the second line follows, then the end.
    EXPECT_THAT(respond(at(playValues.next(100)), {1, 0, 1, 1, 1, 1}), are({1, 1, 1, 3, 3, 3}));
}

TEST_F(Playing, NewOperationsComeBackStoppedWithTheirDefaultsAndABoundedFileName)
{
    for (const u32 field : {82, 86, 87})
        EXPECT_EQ(regU32(at(field, 1)), 1u) << field;

    writeRegString(at(playFileName.next(1)), std::string(70, 'y'));
    EXPECT_EQ(regString(at(playFileName.next(1))), std::string(64, 'y'));
    const auto file = *fileReadAll("\\Operations\\Play.cfg");
    // Record 1 starts after the header of 4 bytes and one record of 165; the byte after the 64
    // characters must be the terminating zero.
    EXPECT_EQ(file[4 + 165 + offsetof(operations::PlayOp, fileName) + 64], 0);
}

TEST_F(Playing, OpensOnlyFilesOfItsFolderAndSurvivesOneWithoutData)
{
    fileReplace("\\Secret.csv", bytesOfText("42\n"));
    // Error 5 stands for a path out of the folder or an empty name, 2 for a file that does not
    // exist.
    const std::pair<const char*, u32> cases[] = {{"..\\Secret.csv", 5}, {"", 5}, {"None.csv", 2}, {"Data.csv", 0}};
    for (const auto& [name, error] : cases) {
        // The file has column names but no values, so even the name that opens leaves the value at
        // 0.
        play(name, "#names only\n");
        device.step();
        EXPECT_EQ(regU32(at(playOpenError.next(1))), error) << name;
        EXPECT_EQ(regFloat(at(playValues.next(100))), 0);
    }
}

} // namespace
} // namespace qd
