/*
 * Drives the alarm scan second by second and checks what it raises, records, sums up and hands to
 * a host. A test defines its alarms, lets feed write an input and run the scan, then reads states
 * and lists from registers. Edits reach the app through those same registers, some of them while a
 * scan is running. Most lists are a head followed by entries of fixed size, so the offsets in the
 * checks are head size plus field offset.
 */
#include "AlarmFixture.h"
#include "qdCommon/Files.h"
#include "qdCommon/Time.h"
#include "support/Glossary.h"

namespace qd {
namespace {

using Alarms = test::AlarmFixture;

TEST_F(Alarms, AHighAlarmIsRaisedLoggedAcknowledgedAndClearedAndItsLogSurvivesARestart)
{
    defineHighAlarm();
    writeRegU8({slot, 123, 0}, 200);
    // The limit itself is not above the limit, so two seconds at exactly 4 raise nothing.
    feed(limit, 2);
    EXPECT_FALSE(inAlarm());
    feed(5);
    const LocalSeconds raised = nowSeconds();
    EXPECT_TRUE(inAlarm());
    EXPECT_EQ(regU16({slot, 124, 0}), 1);
    EXPECT_EQ(regU8({slot, 103, 11}), 255);

    for (const u32 array : {127, 134}) {
        const auto list = readBlock(array);
        ASSERT_EQ(list.size(), 28u + 97);
        EXPECT_EQ(load<u16>(list, 26), 1);
        EXPECT_EQ(load<u16>(list, 28 + 1), 500);
        EXPECT_EQ(list[28 + 3], 16);
        EXPECT_EQ(load<float>(list, 28 + 4), 5);
        EXPECT_EQ(load<u32>(list, 28 + 11), raised);
    }
    // This list has a head of 27 bytes, not 28, and counts its seconds from the start of 1980.
    EXPECT_EQ(load<u32>(readBlock(104), 27 + 11), raised - startOf1980);
    writeRegU8({slot, 103, 3}, 1);
    writeRegU8({slot, 132, 0}, 0);
    EXPECT_EQ(regU8({slot, 103, 1}), 0);
    EXPECT_EQ(readBlock(133), std::vector<u8>(97));
    feed(0);
    EXPECT_FALSE(inAlarm());

    device.restart();
    EXPECT_EQ(logged(), 1u);
    EXPECT_EQ(logSlot(0).text, "High pressure 0");
    EXPECT_EQ(logSlot(0).time, raised);
    feed(6);
    // The numbering goes on after the restart, so the new alarm gets 1 and does not overwrite
    // record 0.
    EXPECT_EQ(logSlot(1).sequence, 1u);
    EXPECT_EQ(fileSizeOf("\\Alarms\\Alarms.cfg"), 9423u);
    EXPECT_EQ(fileSizeOf("\\Alarms\\Alarms.dat"), 7415u);
    // Ten places of 123 bytes, although only two alarms were recorded: the file has its full size
    // from the start.
    EXPECT_EQ(fileSizeOf("\\Alarms\\AlarmLog.alm"), 1230u);
}

TEST_F(Alarms, ModeRearmKindAndDelayDecideWhatIsRecorded)
{
    // Each character is one second. With a delay of 3 the input 1101110 raises the alarm at the
    // sixth second, the third high one in a row, because the gap restarts the count. In mode 1 the
    // delay also holds the clearing back and the clearing is a second record; in mode 3 the state
    // changes but nothing is recorded.
    const struct {
        u8 mode;
        u8 rearm;
        float delay;
        std::string_view high;
        std::string_view states;
        u32 records;
    } cases[] = {
        {0, 0, 0, "0110110", "0110000", 1},         {0, 1, 0, "0110110", "0110110", 2},
        {0, 2, 0, "0110110", "0111111", 1},         {0, 1, 3, "1101110", "0000010", 1},
        {1, 1, 3, "11011100000", "00000111000", 2}, {3, 1, 0, "0110", "0110", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.states);
        // Writing the definition again also ends the alarm that the case with rearm 2 leaves
        // standing; the next case starts from 0.
        defineHighAlarm(0, c.rearm);
        writeRegFloat({slot, 117, 0}, c.delay);
        writeRegU8({slot, 103, 12}, c.mode);
        const u32 before = logged();
        std::string states;
        for (const char high : c.high) {
            feed(high == '1' ? 5 : 0);
            states += inAlarm() ? '1' : '0';
        }
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(logged() - before, c.records);
    }
}

TEST_F(Alarms, ConditionsAndArithmeticReachTheOutput)
{
    // Conditions 11 to 14 calculate: sum, difference, product and quotient, so 2 and 3 give 5, -1
    // and 6. A division by 0 gives 0.
    const struct {
        u8 condition;
        float first, second, output;
    } cases[] = {{1, 2, 2, 0},  {2, 1, 2, 1},   {3, -1, 0, 1}, {4, 0, 0, 1},  {5, 1, 0.5f, 0},
                 {6, 0, 3, 1},  {7, 2, 2, 1},   {8, 3, 2, 0},  {9, 1, 1, 0},  {10, 0.9f, 0, 1},
                 {11, 2, 3, 5}, {12, 2, 3, -1}, {13, 2, 3, 6}, {14, 3, 0, 0}, {14, 3, 2, 1.5f}};
    setAddress(AlarmAppRegister::operand1, input(0));
    setAddress(AlarmAppRegister::operand2, input(1));
    setAddress(AlarmAppRegister::output, {slot, 102, 5});
    writeRegU8({slot, 109, 0}, 0x0B);
    for (const auto& c : cases) {
        writeRegU8({slot, 107, 0}, c.condition);
        // A value that no case expects, so a condition that writes nothing is noticed.
        writeRegFloat({slot, 102, 5}, 99);
        writeRegFloat(input(1), c.second);
        feed(c.first);
        // The plus turns the byte into an int, which prints as a number and not as a character.
        EXPECT_EQ(regFloat({slot, 102, 5}), c.output) << +c.condition;
    }

    writeRegString({slot, 121, 1}, "Tank");
    setAddress(AlarmAppRegister::output, {slot, 121, 1});
    device.step();
    EXPECT_EQ(regString({slot, 121, 1}), "") << "a text register takes a whole, zeroed value";
}

TEST_F(Alarms, TheExtremeOfTheDelayIsReportedInTheOutputsType)
{
    defineHighAlarm();
    setAddress(AlarmAppRegister::output, {slot, 108, 2});
    writeRegU8({slot, 119, 0}, 3);
    writeRegFloat({slot, 117, 0}, 3);
    // The peak of 9.7 lies inside the delay, and the alarm comes with the third value. The output
    // is a whole number register, so 9 is reported, neither 10 nor the 6 of the last scan.
    for (const float value : {5.0f, 9.7f, 6.0f})
        feed(value);
    EXPECT_EQ(logSlot(0).event.value, 9u);
}

TEST(AlarmDelay, FollowsKindAndUnit)
{
    // Worked through: 1.5 * 60 = 90; kind 1 takes hundredths, so 50 of an hour are 50 * 3600 / 100
    // = 1800, and unit 9 counts as hours too, 10 * 36 = 360. The other two rows come to 900
    // seconds for each 1.
    const struct {
        u8 kind, unit;
        float value;
        s32 delay;
    } cases[] = {{0, 1, 1.5f, 90}, {1, 2, 50, 1800}, {0, 7, 2, 1800}, {2, 0, 2, 1800}, {1, 9, 10, 360}};
    AlarmDefinition definition{};
    for (const auto& c : cases) {
        definition.head = {.delayKind = AlarmDelayKind{c.kind}, .delayValue = c.value, .delayUnit = c.unit};
        definition.convertDelay();
        EXPECT_EQ(s32{definition.delay}, c.delay);
    }
}

TEST_F(Alarms, AnEnableRegisterAndASuspensionHoldAnAlarmBack)
{
    defineHighAlarm();
    writeRegU8({slot, 113, 0}, 1);
    setAddress(AlarmAppRegister::enableRegister, {slot, 103, 8});
    // The input is high for two seconds, but the enable register still reads 0. Once it is 1, a
    // single scan raises the alarm.
    feed(5, 2);
    EXPECT_FALSE(inAlarm());
    writeRegU8({slot, 103, 8}, 1);
    device.step();
    EXPECT_TRUE(inAlarm());

    // The suspension lasts one minute: after 59 seconds the alarm is still held back, and at 60 it
    // returns because the input stayed high.
    writeRegU32({slot, 120, 3}, 1);
    writeRegU8({slot, 141, 0}, 2);
    EXPECT_EQ(regU8({slot, 141, 0}), 1);
    device.step(59);
    EXPECT_FALSE(inAlarm());
    device.step();
    EXPECT_TRUE(inAlarm());
}

TEST_F(Alarms, SummariesTellTheClassesApartAndAddUpAllApps)
{
    // 100 is the lowest of the mid class; 99 is in neither.
    const u8 priorities[] = {200, 255, 199, 100, 99};
    // Must come before the loop, since the fixture has room for three definitions only.
    writeRegU8({slot, 103, 14}, std::size(priorities));
    for (u32 index = 0; index < std::size(priorities); ++index) {
        defineHighAlarm(index);
        writeRegU8({slot, 123, index}, priorities[index]);
        feed(5, 1, index);
    }
    // The second app has no alarm of its own, so its counts of 2 and 2 come from the first. The
    // index in array 128 covers just the app asked, hence -1 here and 1 for the first.
    const u8 second = device.addApp(AppType::Alarms);
    EXPECT_TRUE(fileExists("\\Alarms-2\\Alarms.cfg"));
    EXPECT_EQ(regU16({second, 124, 0}), 2);
    EXPECT_EQ(regU16({second, 124, 1}), 2);
    EXPECT_EQ(regS16({second, 128, 0}), -1);
    EXPECT_EQ(regS16({slot, 128, 0}), 1);
    EXPECT_EQ(regString({slot, 129, 2}), "High pressure 0");
    EXPECT_EQ(regString({slot, 129, 1}) + "|" + regString({slot, 129, 3}), "High pressure 3|High pressure 2")
        << "the newest and the oldest of the mid class";
    EXPECT_EQ(regU16({slot, 131, 200}), 1);
    EXPECT_EQ(regU8({slot, 103, 21}), 5);
}

TEST_F(Alarms, TheHostGetsTheNewest255AlarmsUntilItAcknowledges)
{
    defineHighAlarm(0, 1);
    raiseAlarms(3);
    EXPECT_EQ(readBlock(130).size(), 3u * 26);
    writeRegU8({slot, 103, 10}, 1);
    feed(7);
    EXPECT_EQ(load<float>(readBlock(130), 4), 7) << "a reset leaves no old entry behind";

    feed(0);
    // With the 7 before them these make 256 alarms, one more than the list holds, so the 7 drops
    // out.
    raiseAlarms(255);
    const auto list = readBlock(104);
    ASSERT_EQ(list.size(), 27u + 255 * 26);
    EXPECT_EQ(list[26], 255);
    // The last alarm is 1 second old and the 254 before it lie 2 seconds apart: 1 + 2 * 254 = 509
    // seconds for the oldest in the list.
    EXPECT_EQ(load<u32>(list, 27 + 11), nowSeconds() - startOf1980 - (2 * 255 - 1));

    writeRegU8({slot, 103, 4}, 1);
    RegValueBuffer tooSmall;
    // A read that fails for want of room does not use up the acknowledgement. The next complete
    // read still delivers the whole list, and only the one after it finds the bare head.
    EXPECT_EQ(readRegister(slot, 104, 0, tooSmall), 0u);
    EXPECT_EQ(readBlock(104).size(), list.size());
    EXPECT_EQ(readBlock(104).size(), 27u);
}

TEST_F(Alarms, InModeTwoAnAlarmThatClearedBeforeARetryIsWithdrawn)
{
    writeRegU8({slot, 103, 12}, 2);
    defineHighAlarm(0, 1);
    defineHighAlarm(1);
    raiseAlarms(2);
    feed(5, 1, 1);
    // The retry lists afresh what still stands. Definition 0 rose twice and cleared, so one entry
    // is left, and its first byte is the index 1.
    writeRegU8({slot, 103, 9}, 1);
    const auto entries = readBlock(130);
    ASSERT_EQ(entries.size(), 26u);
    EXPECT_EQ(entries[0], 1);
}

TEST_F(Alarms, ACallOutIsDueAfterTheRetryMinutesOrTheHold)
{
    EXPECT_EQ(regU8({slot, 103, 5}), 0);
    writeRegString(test::glossary::commApp::portName.in(2), "COM1:");
    // The same port as above, written in lower case.
    writeRegString({slot, 129, 4}, "com1:");
    // Two minutes: nothing is due after 60 seconds, and the call is after 120.
    writeRegU8({slot, 103, 6}, 2);
    device.step(60);
    EXPECT_EQ(regU8({slot, 103, 7}), 0);
    device.step(60);
    EXPECT_EQ(regU8({slot, 103, 7}), 1);

    // The hold lasts an hour, with 3599 seconds still too early.
    writeRegU8({slot, 103, 13}, 1);
    device.step(3599);
    EXPECT_EQ(regU8({slot, 103, 7}), 0);
    device.step();
    EXPECT_EQ(regU8({slot, 103, 11}), 255);
}

TEST_F(Alarms, DefinitionsComeAndGoEvenUnderTheScan)
{
    const auto ids = [&] {
        std::vector<u16> found;
        // Reads on until an index is refused, so the result also shows how many definitions there
        // are.
        while (const auto id = readRegisterAs<u16>({slot, 108, u32(found.size())}))
            found.push_back(*id);
        return found;
    };
    for (u32 index = 0; index < 3; ++index)
        defineHighAlarm(index);
    // From 500, 501, 502 the insertion makes 500, 0, 501, 502, and deleting index 2 then takes out
    // 501. The power cut follows at once, so both edits must already be stored.
    writeRegU8({slot, 103, 17}, 1);
    writeRegU8({slot, 103, 18}, 2);
    device.cutPower();
    device.boot();
    EXPECT_THAT(ids(), testing::ElementsAre(500, 0, 502));

    std::vector<u8> block(100);
    // One byte for the count and 25 for each definition: 1 + 3 * 25 = 76. With the count set to 2
    // the record needs just 51 bytes, and the third definition goes.
    ASSERT_EQ(readAppRecord(slot, 0, 0, block), 76u);
    EXPECT_EQ(writeAppRecord(slot, 0, 0, Bytes(block).first(75)), 0u);
    block[0] = 2;
    EXPECT_EQ(writeAppRecord(slot, 0, 0, block), 51u);
    EXPECT_THAT(ids(), testing::ElementsAre(500, 0));

    // The first definition writes 0 to the number of definitions.
    setAddress(AlarmAppRegister::output, {slot, 103, 14});
    // The scan meets a list that shrinks while it is being worked through. What remains is one
    // blank definition with identifier 0, and no longer the 500.
    writeRegU8({slot, 140, 0}, 1);
    device.step();
    EXPECT_FALSE(fileExists("\\Alarms\\Excepts.cfg"));
    device.step();
    EXPECT_THAT(ids(), testing::ElementsAre(0));
}

TEST_F(Alarms, TextsMoveAsWholeFields)
{
    // The count is that of the whole field, 65 bytes, however short the text.
    EXPECT_EQ(writeRegisterV(slot, 121, 2, RegText("Tank")), 65u);
    EXPECT_EQ(writeRegisterV(slot, 121, 3, RegText("Beyond the last")), 0u);
    EXPECT_EQ(writeRegisterV(slot, 129, 0, RegText("Read only")), 0u);
    EXPECT_THAT(readBlock(AlarmAppRegister::alarmText.next(2)), testing::ElementsAreArray(bytesOf(RegText("Tank"))));
    EXPECT_THAT(readBlock(AlarmAppRegister::alarmText.next(3)), testing::IsEmpty());
    EXPECT_EQ(readBlock(AlarmAppRegister::newestHighAlarm), std::vector<u8>(65));
}

TEST_F(Alarms, EditsMadeWhileDisabledAreKept)
{
    // The definition arrives while 103, 15 is 0 and has to work as soon as it is 1 again, without
    // a restart.
    writeRegU8({slot, 103, 15}, 0);
    defineHighAlarm();
    writeRegU8({slot, 103, 15}, 1);
    feed(5);
    EXPECT_TRUE(inAlarm());
}

} // namespace
} // namespace qd
