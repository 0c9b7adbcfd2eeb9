/*
 * Tests the tank app through its registers, mostly without a gauge: poll() in the fixture writes
 * what the protocol would store, and the write of the status, which comes last, makes the app work
 * out volumes, texts and day figures. A test sets the tank count first, because a tank's registers
 * exist only while the count includes it, then the strapping, then polls. Several tests restart
 * the device or cut its power between two looks at the same registers, to show what is kept in
 * files and when it gets there.
 */
#include "Tank.h"

#include "comm/GaugeMessages.h"
#include "devices/tank/TankRegisters.h"
#include "platform/FileSystem.h"
#include "qdCommon/Files.h"
#include "qdCommon/Time.h"
#include "support/Glossary.h"
#include "support/SystemEvents.h"

#include <atomic>
#include <filesystem>
#include <fmt/core.h>
#include <fstream>
#include <thread>

namespace qd::test {
namespace {

// Gives the number of bytes read; 0 tells a register that does not exist from one that holds zero.
u32 readsBytes(RegAddr address)
{
    RegValueBuffer value{};
    return readRegister(address, value);
}

// Tank 1 with "cfg" gives DKTV001.cfg: the number is counted from 0 and padded to three digits.
std::string tankFile(u32 t, std::string_view extension)
{
    return fmt::format("DKTV{:03}.{}", t, extension);
}

TEST_F(TankTest, TheTankCountSetsUpEveryArrayAndTheFilesOfEachTank)
{
    // Adds up three yes-or-no answers, so 3 means that all the files of the tank are there and 0
    // that none is.
    const auto tankFiles = [this](u32 t) {
        return fileExists(file(tankFile(t, "cfg"))) + fileExists(file(tankFile(t, "dat"))) +
               fileExists(file("Modbus\\" + tankFile(t, "TRB")));
    };
    EXPECT_EQ(regU16(at(TankRegister::tankCount)), 0);
    EXPECT_EQ(getApp(slot)->GetRegisterCount(103), 0u);
    EXPECT_EQ(tankFiles(0), 0);
    EXPECT_EQ(readsBytes(at(TankRegister::level)), 0u);

    set(TankRegister::tankCount, 40);
    // A count above 32 is cut to 32, not refused.
    EXPECT_EQ(regU16(at(TankRegister::tankCount)), 32);
    EXPECT_EQ(getApp(slot)->GetRegisterCount(103), 32u * 6);
    EXPECT_EQ(getApp(slot)->GetRegisterCount(107), 2u);
    EXPECT_EQ(tankFiles(31), 3);
    // The sizes pin the layout of the stored records: a changed field would make files already on
    // a device unreadable or shifted.
    EXPECT_EQ(fileSizeOf(file(tankFile(31, "cfg"))), 176u);
    EXPECT_EQ(fileSizeOf(file(tankFile(31, "dat"))), 82u);

    set(TankArray::dutyCycle, 1, 30);
    // The request file is what the protocol polls by. It names registers and not values, so the
    // gauge address is looked up in the tank's own register, while the interval is written out as
    // a number.
    const auto request = parseGaugeRequestFile(*fileReadAll(file("Modbus\\" + tankFile(1, "TRB"))));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->addressSource, at(TankArray::gauge, 5));
    EXPECT_EQ(request->intervalSeconds, 30u);
    const GaugeRequest::Targets targets = request->targets;
    EXPECT_EQ(targets.address, at(TankArray::gauge, 5)) << "tells the protocol the tank";
    EXPECT_EQ(targets.status, at(TankArray::poll, 4));
    EXPECT_EQ(targets.level1, at(TankArray::readings, 6));
    EXPECT_EQ(targets.level2, at(TankArray::readings, 7));
    EXPECT_EQ(targets.temperature, at(TankArray::readings, 8));
    EXPECT_EQ(targets.error, at(TankArray::errorCodes, 4));
    EXPECT_EQ(targets.warning, at(TankArray::errorCodes, 5));
    EXPECT_EQ(targets.time, at(TankArray::readAt, 1));
    EXPECT_EQ(parseGaugeRequestFile(*fileReadAll(file("Modbus\\" + tankFile(0, "TRB"))))->intervalSeconds, 1u)
        << "a duty cycle of 0 polls every second";

    set(TankRegister::tankCount, 20);
    // A smaller count deletes the files of the tanks beyond it, here 20 to 31, and leaves tank 19
    // alone.
    EXPECT_EQ(tankFiles(19), 3);
    EXPECT_EQ(tankFiles(20) + tankFiles(31), 0);
    set(TankRegister::tankCount, 0);
    EXPECT_EQ(tankFiles(0), 0);
    EXPECT_EQ(getApp(slot)->GetRegisterCount(109), 0u);
}

// An index is the tank times the registers per tank, plus the item. The gauge array has three per
// tank, so index 5 is item 2 of tank 1 and index 6 would belong to a third tank.
TEST_F(TankTest, ARegisterIndexFindsItsTankAndItem)
{
    set(TankRegister::tankCount, 2);
    set(TankArray::gauge, 5, 8);
    EXPECT_EQ(regU8(at(TankArray::gauge, 5)), 8) << "the gauge address of tank 1";
    EXPECT_EQ(regU8(at(TankRegister::gaugeAddress)), 0);
    // The write reports its two bytes as taken, so a sender sees no error for a register that
    // stores nothing.
    EXPECT_EQ(writeRegisterV(slot, 102, 2, u16{5}), 2u) << "taken, and nothing is kept";
    EXPECT_EQ(readsBytes(at(TankArray::errorCodes, 2)), 0u);
    EXPECT_EQ(readsBytes(at(TankArray::gauge, 6)), 0u) << "no third tank";
    for (u32 point = 0; point < 10; ++point)
        set(TankArray::strapHeights, 10 + point, 12.0 * (point + 1));
    set(TankArray::strapPointCount, 1, 12);
    EXPECT_EQ(regU8(at(TankArray::strapPointCount, 1)), 10) << "ten points at most";
    // The default name counts from 1, unlike the index.
    EXPECT_EQ(text(TankArray::name, 1), "Tank 2");
    writeRegString(at(TankArray::name, 1), std::string(80, 'x'));
    // A longer text is cut to 64 characters.
    EXPECT_EQ(text(TankArray::name, 1), std::string(64, 'x'));
}

TEST_F(TankTest, TheCountOfPointsEndsBeforeAPointOfNoHeight)
{
    set(TankRegister::tankCount, 1);
    // Point 2 has no height, so a count of 4 can reach only the two points before it.
    for (const auto& [point, height] : {std::pair{0u, 10.0}, {1u, 20.0}, {2u, 0.0}, {3u, 40.0}})
        set(TankArray::strapHeights, point, height);
    set(TankArray::strapPointCount, 0, 4);
    EXPECT_EQ(regU8(at(TankArray::strapPointCount, 0)), 2);
    EXPECT_EQ(u16{newestEvent().eventCode}, 5);
    EXPECT_EQ(newestEvent().newValue[0], 2) << "the event tells the count that is kept";
    set(TankArray::strapHeights, 2, 30);
    // The count is only ever cut by itself; to take in the new point it has to be written again,
    // as the next line does.
    EXPECT_EQ(regU8(at(TankArray::strapPointCount, 0)), 2) << "a height does not make the count grow";
    set(TankArray::strapPointCount, 0, 4);

    // A height of 0 written into the table cuts the count there, and that is logged as a change of the count.
    const u16 before = newestEvent().sequence;
    set(TankArray::strapHeights, 3, 0);
    EXPECT_EQ(regU8(at(TankArray::strapPointCount, 0)), 3);
    const EventRecord event = newestEvent();
    // The difference is cast back to u16 so that it stays right when the sequence number wraps.
    EXPECT_EQ(u16(event.sequence - before), 2) << "the height, then the count";
    EXPECT_EQ(u16{event.eventCode}, 5);
    EXPECT_EQ(event.text.view(),
              "Tank Number of Cal Points (" + formatDottedAddress(at(TankArray::strapPointCount, 0)) + ")");
    EXPECT_EQ(event.oldValue[0], 4);
    EXPECT_EQ(event.newValue[0], 3);
    set(TankArray::strapHeights, 3, 40);
    device.restart();
    // The height is back at 40 by now, but the count that was cut is the one in the file.
    EXPECT_EQ(regU8(at(TankArray::strapPointCount, 0)), 3) << "kept";

    // A file that counts a point of no height, as a table written before the count was kept so.
    set(TankArray::strapPointCount, 0, 4);
    // The device must be down before its file is altered, or it could write its own copy over the
    // change.
    device.shutDown();
    {
        std::fstream cfg(device.root() + "/fs/qdData/Level-1/DKTV000.cfg",
                         std::ios::in | std::ios::out | std::ios::binary);
        const float none = 0;
        // This is the height of the second point. The file is opened for both reading and writing,
        // because opening it only for writing would empty it.
        cfg.seekp(offsetof(tank::Record, strapPoints) + sizeof(StrapPoint));
        cfg.write(reinterpret_cast<const char*>(&none), sizeof none);
    }
    device.boot();
    // The check runs at boot too: the second point has no height, so one point is left of the four
    // that the file counts.
    EXPECT_EQ(regU8(at(TankArray::strapPointCount, 0)), 1);
}

TEST_F(TankTest, ASuccessfulPollGivesTheVolumesByTheStrapping)
{
    set(TankRegister::tankCount, 2);
    strap(0);
    strap(1);
    EXPECT_EQ(regU8(at(TankArray::strapPointCount, 0)), 4) << "the count stays as written";
    set(TankArray::bias, 0, 0.5);
    set(TankArray::gauge, 4, 2);
    set(TankArray::bias, 3, -0.25);
    set(TankArray::textResolution, 0, 3);
    set(TankArray::capacity, 0, 96);
    // 71.25 in plus the bias of 0.5 is 71.75 in; the bias is added as the poll is taken, so every
    // figure below follows from the corrected level.
    poll(0, 71.25f);
    poll(1, 48, 10.25f);
    // By hand: 4 x (12 x 1.5 + 24 x 2 + 24 x 2.5 + 11.75 x 3) and 936 full.
    EXPECT_EQ(number(TankRegister::level), 71.75f);
    EXPECT_FLOAT_EQ(number(TankRegister::volume), 645);
    EXPECT_EQ(number(TankArray::readings, 4), 0);
    EXPECT_FLOAT_EQ(number(TankArray::readings, 5), 291);
    EXPECT_EQ(text(TankArray::levelTexts, 0), "5ft. 11 12/16in.");
    // Ullage is a height, 96 - 71.75 = 24.25 in, and depends on the capacity; the room in reading
    // 5 is a volume and depends on the strapping.
    EXPECT_FLOAT_EQ(number(TankArray::ullage, 0), 24.25f);
    EXPECT_EQ(text(TankArray::ullageText, 0), "2ft. 0 4/16in.");
    EXPECT_EQ(text(TankArray::capacityText, 0), "8ft. 0 in.");
    // The second tank: 384 up to level 1, 60 up to level 2 (10.25 less its bias).
    EXPECT_EQ(number(TankArray::readings, 7), 10);
    // What lies below level 2 is taken off volume 1: 384 - 60 = 324.
    EXPECT_FLOAT_EQ(number(TankArray::readings, 9), 324);
    EXPECT_FLOAT_EQ(number(TankArray::readings, 10), 60);
    EXPECT_FLOAT_EQ(number(TankArray::readings, 11), 552);
    // This function takes the tank counted from 0 and gives the whole volume below the level,
    // without taking off a second level.
    EXPECT_FLOAT_EQ(levelToVolumeOfFirstTankApp(1, 48), 384);
    EXPECT_EQ(levelToVolumeOfFirstTankApp(2, 48), 0) << "no such tank";

    // With the bias the level is 100.5 in, 4.5 in above the top point.
    poll(0, 100);
    EXPECT_FLOAT_EQ(number(TankRegister::volume), 936 + 4 * 4.5f * 3) << "the top segment's factor goes on";
    EXPECT_EQ(number(TankArray::readings, 5), 0) << "no room is below none";
    EXPECT_EQ(number(TankArray::ullage, 0), 0) << "above its capacity a tank has no ullage";
}

// One thread keeps asking for volumes while the count switches between one and two tanks. Tank 1
// may be there or gone at any moment, so the only demand is an answer that is not negative; a tank
// that is gone gives 0.
TEST_F(TankTest, AVolumeAskedFromAnotherThreadNeverMeetsTanksThatAreGoing)
{
    set(TankRegister::tankCount, 2);
    std::atomic<bool> done = false;
    std::thread asker([&] {
        while (!done)
            for (u32 t = 0; t < 2; ++t)
                EXPECT_GE(levelToVolumeOfFirstTankApp(t, 50), 0);
    });
    for (int round = 0; round < 20; ++round) {
        set(TankRegister::tankCount, round % 2 ? 2 : 1);
        // The tank strapped is the last one of the new count: tank 1 when there are two, tank 0
        // when there is one.
        strap(round % 2);
    }
    // The thread must be joined before the test ends, because it refers to the local flag.
    done = true;
    asker.join();
}

TEST_F(TankTest, AZeroFirstFactorCountsItsSegmentAsEmpty)
{
    set(TankRegister::tankCount, 1);
    strap(0);
    set(TankArray::strapFactors, 0, 0);
    // The level lies within the first segment, whose factor is 0.
    poll(0, 6);
    EXPECT_EQ(number(TankRegister::volume), 0);
    poll(0, 24);
    EXPECT_FLOAT_EQ(number(TankRegister::volume), 96) << "4 x 12 x 2 above the first point, none below it";
}

// Goes through both settings of holdReadings. The first error after a good poll restores the last
// good level in either case; a second one in a row fails the tank, unless it holds its readings.
TEST_F(TankTest, AnErrorCodeBringsBackTheLastGoodLevels)
{
    // Going down to no tanks and back to one deletes the tank's files, so the second round does
    // not start with the readings of the first.
    for (const u16 hold : {0, 1}) {
        set(TankRegister::tankCount, 0);
        set(TankRegister::tankCount, 1);
        set(TankRegister::holdReadings, hold);
        strap(0);
        poll(0, 30);
        // The 55 in that comes with error code 1 is dropped in favour of the 30 in from the poll
        // before.
        poll(0, 55, 0, 1);
        EXPECT_EQ(number(TankRegister::level), 30) << hold;
        poll(0, 57, 0, 1);
        EXPECT_EQ(number(TankRegister::level), hold ? 30 : -1) << hold;
        // Held, 30 in gives 4 x (12 x 1.5 + 18 x 2) = 216.
        EXPECT_EQ(number(TankRegister::volume), hold ? 4 * (18 + 18 * 2.0f) : -1) << hold;
        set(TankRegister::pollFailure, 1);
        EXPECT_EQ(number(TankRegister::level), hold ? 30 : -1) << "a silent gauge, " << hold;
        poll(0, 40);
        // One good poll ends the failure, whether the readings were held or not.
        EXPECT_FLOAT_EQ(number(TankRegister::volume), 4 * (18 + 24 * 2 + 4 * 2.5f)) << hold;
    }
}

// The day figures are, in pairs for the two levels, the volume taken today, its change and the
// volume of the day before. The register after the contract hour counts the polls within that
// hour, and only the first of them takes the day.
TEST_F(TankTest, TheContractHourTakesTheDayOnce)
{
    // The month and year are fixed; day, hour and minute are free.
    const auto at6 = [](u8 day, u8 hour, u8 minute) { return dateToSeconds({12, day, 26, hour, minute, 0}); };
    set(TankRegister::tankCount, 1);
    strap(0);
    set(TankArray::contractHour, 0, 6);
    setLocalTimeSeconds(at6(28, 6, 10));
    poll(0, 36);
    // 36 in gives 4 x (12 x 1.5 + 24 x 2) = 264. There is no earlier day, so the change is the
    // full 264.
    EXPECT_FLOAT_EQ(number(TankArray::contractDay, 0), 264);
    EXPECT_FLOAT_EQ(number(TankArray::contractDay, 2), 264);
    EXPECT_EQ(number(TankArray::contractDay, 4), 0);
    EXPECT_EQ(regU8(at(TankArray::contractHour, 1)), 1);
    setLocalTimeSeconds(at6(28, 6, 40));
    poll(0, 60);
    // The second poll of the hour, at 60 in, raises the counter but leaves the figure.
    EXPECT_FLOAT_EQ(number(TankArray::contractDay, 0), 264) << "once an hour";
    EXPECT_EQ(regU8(at(TankArray::contractHour, 1)), 2);
    setLocalTimeSeconds(at6(28, 7, 0));
    poll(0, 60);
    // A poll outside the hour sets the counter back to 0. Without it, the first poll of the next
    // day would count as a third one and take nothing.
    EXPECT_EQ(regU8(at(TankArray::contractHour, 1)), 0);
    setLocalTimeSeconds(at6(29, 6, 5));
    set(TankRegister::readAt, at6(29, 6, 5));
    poll(0, 24);
    // 24 in gives 4 x (18 + 12 x 2) = 168, and 168 - 264 = -96.
    EXPECT_FLOAT_EQ(number(TankArray::contractDay, 0), 168);
    EXPECT_FLOAT_EQ(number(TankArray::contractDay, 4), 264);
    EXPECT_FLOAT_EQ(number(TankArray::contractDay, 2), -96);
    EXPECT_EQ(number(TankArray::contractDay, 1) + number(TankArray::contractDay, 3) + number(TankArray::contractDay, 5),
              0)
        << "one level";
    EXPECT_EQ(text(TankRegister::readAtText), "12/29/26 06:05:00");
}

// The power fails as the new day is taken, before any of it reaches the data files: it comes back all the same.
TEST_F(TankTest, ACutKeepsTheDayFiguresAndTheLatestReadings)
{
    set(TankRegister::tankCount, 2);
    strap(1);
    set(TankArray::contractHour, 2, 6);
    setLocalTimeSeconds(dateToSeconds({12, 28, 26, 6, 10, 0}));
    poll(1, 36);
    // This poll at 7:00 closes the contract hour, so that the one on the 29th counts as the first
    // of a new day.
    setLocalTimeSeconds(dateToSeconds({12, 28, 26, 7, 0, 0}));
    poll(1, 36);
    setLocalTimeSeconds(dateToSeconds({12, 29, 26, 6, 10, 0}));
    // From here on no write reaches the files, though the device keeps running and its registers
    // still show the new day.
    fileSystem().faults().cutPowerAfter(0);
    poll(1, 60);
    // Takes the day figures and the readings of both tanks, twelve each, so the comparison also
    // shows that the other tank did not change.
    const auto readings = [&] {
        std::vector<float> values;
        for (u32 index = 0; index < 12; ++index)
            values.push_back(number(TankArray::contractDay, index));
        for (u32 index = 0; index < 12; ++index)
            values.push_back(number(TankArray::readings, index));
        return values;
    };
    const auto before = readings();
    // 60 in gives 4 x (18 + 48 + 60) = 504, and the day before had 264.
    EXPECT_FLOAT_EQ(number(TankArray::contractDay, 6 + 2), 504 - 264) << "the change of tank 2's day";

    device.cutPower();
    device.boot();
    EXPECT_EQ(readings(), before);
}

// A silent gauge fails every poll. Its tank's readings go to "none" once, on the flash too, and the polls after it
// find nothing left to write.
TEST_F(TankTest, ASilentGaugeFailsTheReadingsOnceAndTheNextPollsWriteNothing)
{
    set(TankRegister::tankCount, 1);
    strap(0);
    poll(0, 36);
    // Stores one failed poll as the protocol does, failure first and status last, and gives the
    // number of file writes that it caused.
    const auto fail = [&] {
        const u64 before = fileSystem().faults().writeCount();
        const OwnWrites own;
        set(TankRegister::pollFailure.array, TankRegister::pollFailure.index, 1);
        set(TankRegister::pollStatus.array, TankRegister::pollStatus.index, u8(TankPollStatus::Timeout));
        return fileSystem().faults().writeCount() - before;
    };
    // The first failure has to write, as the readings change from real values to none; the same
    // failure again changes nothing.
    EXPECT_GT(fail(), 0u);
    EXPECT_EQ(fail(), 0u);
    EXPECT_EQ(fail(), 0u);

    // The power is cut without a shutdown, so the values below can come only from what was stored
    // when the first failure came.
    device.cutPower();
    device.boot();
    EXPECT_EQ(number(TankRegister::level), -1);
    EXPECT_EQ(number(TankArray::readings, 2), -1) << "the temperature";
    EXPECT_EQ(number(TankRegister::volume), -1);
    EXPECT_EQ(regU16(at(TankRegister::errorCode)), TankRegister::noReadingCode);
}

// After the silence, whatever the gauge says is on the flash at once: its readings when it comes back, a code of its
// own when it answers with one, and the failure again when it falls silent once more.
TEST_F(TankTest, WhatFollowsASilenceIsWrittenAtOnce)
{
    set(TankRegister::tankCount, 1);
    strap(0);
    // Three failures in a row, so that the next event meets a device that has already stopped
    // writing.
    const auto silent = [&] {
        const OwnWrites own;
        for (int second = 0; second < 3; ++second) {
            set(TankRegister::pollFailure.array, TankRegister::pollFailure.index, 1);
            set(TankRegister::pollStatus.array, TankRegister::pollStatus.index, u8(TankPollStatus::Timeout));
        }
    };
    // The cut drops what was only in memory. It also means that each step below starts from a
    // freshly booted device.
    const auto afterACut = [&] {
        device.cutPower();
        device.boot();
        return std::tuple{number(TankRegister::level), number(TankRegister::volume),
                          regU16(at(TankRegister::errorCode))};
    };
    silent();
    poll(0, 36);
    EXPECT_EQ(afterACut(), std::tuple(36.0f, 12.0f * 4 * 1.5f + 24.0f * 4 * 2, u16{0})) << "back";
    silent();
    EXPECT_EQ(afterACut(), std::tuple(-1.0f, -1.0f, TankRegister::noReadingCode)) << "silent again";
    // The silence has already wiped the levels, so there is no last good level to bring back and
    // the readings stay at -1; only the code changes.
    poll(0, 50, 0, 7);
    EXPECT_EQ(afterACut(), std::tuple(-1.0f, -1.0f, u16{7})) << "a code of the gauge's";
    silent();
    // A failure without an answer does not replace a code that the gauge itself gave.
    EXPECT_EQ(afterACut(), std::tuple(-1.0f, -1.0f, u16{7})) << "the gauge's code stays";
}

// The event code depends on the item and not on the tank: index 3 and index 13 of the heights are
// both the fourth point and share code 9. The address in the text tells the tanks apart.
TEST_F(TankTest, SettingsAreLoggedUnderTheirDescribedCodes)
{
    set(TankRegister::tankCount, 3);
    const struct {
        u32 array, index;
        double value;
        u16 code;
        std::string name;
    } cases[] = {
        {101, 3, 1.5, 3, "Tank Bias Level 2"},       {109, 20, 12, 6, "Tank Cal Height 1"},
        {108, 2, 4, 5, "Tank Number of Cal Points"}, {109, 3, 5, 9, "Tank Cal Height 4"},
        {109, 13, 7, 9, "Tank Cal Height 4"},        {110, 29, 2, 25, "Tank Cal Factor 10"},
        {111, 2, 60, 26, "Tank Duty Cycle"},         {115, 2, 6, 27, "Tank Contract Hour"},
        {107, 0, 40, 4, "Tank Number of Tanks"},
    };
    // The order of the cases counts. Height 20 is the first point of tank 2 and lets the count
    // written next be more than 0, and the checks after the loop rely on the values it leaves.
    for (const auto& [array, index, value, code, name] : cases) {
        const u16 before = newestEvent().sequence;
        set(array, index, value);
        const EventRecord event = newestEvent();
        EXPECT_NE(u16{event.sequence}, before) << name;
        EXPECT_EQ(u16{event.eventCode}, code);
        EXPECT_EQ(event.text.view(), name + " (" + formatDottedAddress(at(array, index)) + ")");
    }
    // The event holds the 40 that was written, although the register is limited to 32. This
    // differs from the count of points, whose event holds the count that is kept.
    EXPECT_EQ(load<u16>(newestEvent().newValue), 40) << "the count as written";

    const u16 last = newestEvent().sequence;
    set(TankArray::gauge, 0, 3);
    set(TankArray::contractHour, 1, 2);
    set(TankArray::capacity, 0, 90);
    set(TankRegister::tankCount, 32);
    set(TankArray::strapHeights, 13, 7);
    // The first three have no described event; the last two repeat values that the loop left, 32
    // tanks and a height of 7.
    EXPECT_EQ(u16{newestEvent().sequence}, last) << "undescribed, or no change";
}

TEST_F(TankTest, SettingsAndDayFiguresOutliveARestartAndADownloadChangesNothing)
{
    set(TankRegister::tankCount, 2);
    strap(1);
    set(TankArray::gauge, 4, 2);
    set(TankArray::gauge, 5, 8);
    set(TankArray::bias, 2, 0.5);
    set(TankArray::dutyCycle, 1, 15);
    set(TankArray::textResolution, 1, 2);
    set(TankArray::contractHour, 2, 6);
    set(TankArray::capacity, 1, 90);
    set(TankArray::temperatureUnits, 1, 1);
    set(TankArray::maximumLevel, 1, 95);
    set(TankRegister::holdReadings, 1);
    writeRegString(at(TankArray::name, 1), "West");
    setLocalTimeSeconds(dateToSeconds({12, 28, 26, 6, 10, 0}));
    poll(1, 40, 10);

    // The list holds settings as well as measured values and day figures, so the restart is
    // checked for both.
    const u32 arrays[] = {100, 101, 107, 108, 109, 110, 111, 113, 114, 115, 117, 120, 121, 125, 103, 104};
    const auto readAll = [&] {
        std::vector<std::vector<u8>> values;
        for (const u32 array : arrays)
            for (u32 index = 0; index < getApp(slot)->GetRegisterCount(array); ++index) {
                std::vector<u8> value(regValueSize);
                // The buffer is cut to the bytes that were read, so that the comparison covers
                // sizes as well as contents.
                value.resize(readRegister(at(array, index), value));
                values.push_back(value);
            }
        return values;
    };
    const auto before = readAll();
    // The bias of 0.5 makes 40.5 in of 40, thus 4 x (18 + 48 + 4.5 x 2.5) = 309, less 60 below the
    // level of 10 in.
    EXPECT_FLOAT_EQ(number(TankArray::contractDay, 6), 4 * (18 + 24 * 2 + 4.5f * 2.5f) - 60);
    device.restart();
    EXPECT_EQ(readAll(), before);
    EXPECT_EQ(text(TankArray::name, 1), "West");

    // The rest is the download: every register of the listed arrays is written with its own value,
    // which must change no value, log no event and alter neither file.
    const u16 last = newestEvent().sequence;
    const auto files = [this] {
        return std::vector{fileReadAll(file(tankFile(1, "cfg"))), fileReadAll(file("tankData.cfg"))};
    };
    const auto stored = files();
    // Arrays 103, 104 and 114 are read above but not written back here.
    for (const u32 array : {100u, 101u, 107u, 108u, 109u, 110u, 111u, 113u, 115u, 117u, 120u, 121u, 125u})
        for (u32 index = 0; index < getApp(slot)->GetRegisterCount(array); ++index) {
            std::vector<u8> value(regValueSize);
            value.resize(readRegister(at(array, index), value));
            EXPECT_NE(writeRegister(at(array, index), value), 0u) << array << "." << index;
        }
    EXPECT_EQ(readAll(), before);
    EXPECT_EQ(u16{newestEvent().sequence}, last);
    EXPECT_EQ(files(), stored);
}

// The tank count and the strapping outlive the loss of Master.cfg, so they must be kept elsewhere,
// whereas the port settings go back to the defaults.
TEST_F(TankTest, ALostMainFileTakesThePortSettingsButNotTheTanks)
{
    set(TankRegister::tankCount, 3);
    strap(2);
    writeRegU16(glossary::commApp::replyTimeout.in(slot), 300);
    // The shutdown comes first, so that the file is removed while no running device can write it
    // again.
    device.shutDown();
    ASSERT_TRUE(std::filesystem::remove(device.root() + "/fs/qdData/Level-1/Master.cfg"));
    device.boot();
    EXPECT_EQ(regU16(at(TankRegister::tankCount)), 3);
    // Index 23 is the fourth point of tank 2, which strap set to 96 in.
    EXPECT_EQ(number(TankArray::strapHeights, 23), 96);
    // The 300 written above is lost with the file.
    EXPECT_EQ(regU16(glossary::commApp::replyTimeout.in(slot)), 5000) << "the gauges' own time-out";
    EXPECT_EQ(text(CommRegister::protocolName), "Tank Gauge");
}

} // namespace
} // namespace qd::test
