#include "OilSite.h"
#include "support/Glossary.h"

#include <filesystem>
#include <fstream>

namespace qd::test {
namespace {

/// The value of every register of a tank's kinds 0 to 5 and 12 and of the common ticket inputs, as bytes.
std::vector<std::vector<u8>> settingsOf(u8 slot, u32 tank)
{
    static const std::pair<u32, u32> kinds[] = {{0, 66}, {1, 90}, {2, 40}, {3, 61}, {4, 48}, {5, 51}, {12, 28}};
    std::vector<std::vector<u8>> values;
    const auto add = [&](u32 array, u32 count) {
        for (u32 index = 0; index < count; ++index) {
            RegValueBuffer buffer{};
            const u32 size = readRegister({slot, array, index}, buffer);
            values.emplace_back(buffer.begin(), buffer.begin() + size);
        }
    };
    for (const auto& [kind, count] : kinds)
        add(13 * tank + kind, count);
    add(245, 17);
    return values;
}

std::string folderOf(const TestDevice& device)
{
    return device.root() + "/fs/qdData/OilXfer-1/";
}

TEST_F(OilSite, ANewAppHasOneTankWithItsDefaultsInItsFiles)
{
    EXPECT_EQ(std::filesystem::file_size(folderOf(device) + "OilXfer.cfg"), 3u + 66);
    EXPECT_EQ(std::filesystem::file_size(folderOf(device) + "Tank-0.cfg"), 3u + 1396);
    EXPECT_EQ(regU8({slot, 255, 0}), 1);
    EXPECT_EQ(get(0, Bytes0, TankNumber), 1);
    EXPECT_EQ(get(0, Bytes0, Profile), 0);
    EXPECT_EQ(get(0, Bytes0, 17), 1) << "gravity at its fixed temperature";
    for (const auto& [index, value] : std::vector<std::pair<u32, double>>{
             {24, 25}, {25, 60}, {26, 40}, {29, 1}, {34, 60}, {35, 90}, {36, 95}, {37, 88}, {42, 12}})
        EXPECT_EQ(get(0, Floats, index), value) << index;
    EXPECT_EQ(get(0, Longs, 13), 360);
    EXPECT_EQ(get(0, Longs, 16), 60);
    EXPECT_EQ(get(0, Longs, 22), 5);
    // Profiles 0 to 3, seven parameters each.
    const double profiles[4][7] = {
        {3, 6, 1, 50, 0.2, 5, 5}, {6, 5, 2, 50, 0.2, 7, 10}, {9, 4.5, 7, 50, 0.2, 10, 20}, {3, 6, 1, 50, 0.2, 5, 5}};
    for (u32 p = 0; p < 4; ++p)
        for (u32 j = 0; j < 7; ++j)
            EXPECT_FLOAT_EQ(get(0, Profiles, 7 * p + j), profiles[p][j]) << p << ' ' << j;
}

TEST_F(OilSite, TheArraysOfEachTankAndWhatIsRefused)
{
    ASSERT_EQ(writeRegU8({slot, 255, 0}, 0), 1u);
    EXPECT_EQ(regU8({slot, 255, 0}), 1);
    ASSERT_EQ(writeRegU8({slot, 255, 0}, 30), 1u);
    EXPECT_EQ(regU8({slot, 255, 0}), 18);
    ASSERT_EQ(writeRegU8({slot, 255, 0}, 2), 1u);

    ASSERT_EQ(writeRegFloat({slot, 14, 6}, 5.5f), 4u);
    EXPECT_EQ(get(1, Floats, 6), 5.5) << "array 14 is tank 2's floats";
    EXPECT_EQ(get(0, Floats, 6), 0);
    RegValueBuffer buffer{};
    for (const auto& [array, index] : std::vector<std::pair<u32, u32>>{
             {26, 0},  {233, 0}, {0, 66},  {1, 90},   {2, 40},  {3, 61},   {4, 48},   {5, 51},   {6, 20},   {11, 20},
             {12, 28}, {234, 0}, {244, 0}, {245, 17}, {250, 0}, {251, 34}, {252, 71}, {253, 28}, {254, 32}, {255, 1}})
        EXPECT_EQ(readRegister({slot, array, index}, buffer), 0u) << array << '.' << index;

    // Settings out of their range are refused and leave what was there.
    const auto before = settingsOf(slot, 0);
    EXPECT_EQ(set(0, Bytes0, Profile, 4), 0u);
    EXPECT_EQ(set(0, Bytes0, 14, 24), 0u) << "no such contract hour";
    EXPECT_EQ(set(0, Bytes0, State, 4), 0u);
    EXPECT_EQ(writeRegFloat(at(0, Floats, 29), NAN), 0u);
    EXPECT_EQ(writeRegFloat(at(0, Profiles, 3), INFINITY), 0u);
    EXPECT_EQ(writeRegFloat(at(0, Ticket, 9), NAN), 0u);
    EXPECT_EQ(settingsOf(slot, 0), before);
}

// Every setting read and written back is taken and changes nothing; after a restart all read the same, but for
// the transfer, which starts again with the histories.
TEST_F(OilSite, SettingsReadTheSameAfterAWriteBackAndARestart)
{
    ASSERT_EQ(writeRegU8({slot, 255, 0}, 2), 1u);
    setUpTank(0, 70);
    setUpTank(1, 71);
    ASSERT_EQ(writeRegister({slot, 245, 2}, bytesOf(u32{77})), 4u);
    ASSERT_EQ(set(1, Bytes0, Profile, 2), 1u);
    ASSERT_EQ(set(1, Floats, 29, 2.5), 4u);
    device.step(130);
    for (u32 tank : {0u, 1u}) {
        const auto before = settingsOf(slot, tank);
        const auto roundTrip = [&](u32 array, u32 count) {
            for (u32 index = 0; index < count; ++index) {
                RegValueBuffer buffer{};
                const u32 size = readRegister({slot, array, index}, buffer);
                EXPECT_EQ(writeRegister({slot, array, index}, ConstBytes(buffer.data(), size)), size)
                    << array << '.' << index;
            }
        };
        for (const auto& [kind, count] : {std::pair{0u, 66u}, {1, 90}, {2, 40}, {3, 61}, {4, 48}, {5, 51}, {12, 28}})
            roundTrip(13 * tank + kind, count);
        roundTrip(245, 17);
        EXPECT_EQ(settingsOf(slot, tank), before) << tank;
    }
    device.step();
    // The settings, as against what the scans keep changing.
    const auto settings = [&] {
        std::vector<double> values;
        for (u32 tank : {0u, 1u}) {
            for (const u32 index : {1u, 2u, 3u, 9u, 14u, 17u})
                values.push_back(get(tank, Bytes0, index));
            for (const u32 index : {25u, 26u, 29u, 34u, 35u, 36u, 37u, 42u})
                values.push_back(get(tank, Floats, index));
            for (const u32 index : {13u, 16u, 22u})
                values.push_back(get(tank, Longs, index));
            for (u32 index = 0; index < 51; ++index)
                values.push_back(regU32(at(tank, Inputs, index)));
            for (u32 index = 0; index < 28; ++index)
                values.push_back(get(tank, Profiles, index));
        }
        values.push_back(regU32({slot, 245, 2}));
        return values;
    };
    const auto before = settings();
    device.restart();
    EXPECT_EQ(settings(), before);
    EXPECT_EQ(get(1, Floats, 29), 2.5);
    EXPECT_EQ(get(1, Bytes0, Profile), 2);
    EXPECT_EQ(regU32({slot, 245, 2}), 77u);
}

// The counts of the minutes are in no file until something else changes: a cut keeps them all the same.
TEST_F(OilSite, ACutKeepsTheCountsOfEveryTank)
{
    ASSERT_EQ(writeRegU8({slot, 255, 0}, 2), 1u);
    setUpTank(0, 70);
    setUpTank(1, 71);
    stepToMidMinute();
    device.step(4 * 60);
    const auto counts = [&] {
        std::vector<double> values;
        for (u32 tank : {0u, 1u})
            for (const u32 index : {11u, 12u, 17u, 23u, 24u})
                values.push_back(get(tank, Longs, index));
        return values;
    };
    const auto before = counts();
    ASSERT_GE(before[3], 4) << "reads of tank 0";

    device.cutPower();
    device.boot(TestDevice::Boot::AtTheStartGate);
    EXPECT_EQ(counts(), before);
}

// The histories start again after a cut, but the day's production goes on from the volume that opened the day.
TEST_F(OilSite, ACutKeepsWhatTheTankTookInToday)
{
    setUpTank(0, 70);
    stepToMidMinute();
    device.step(2 * 60);
    putLevel(0, 130);
    device.step(2 * 60);
    const float change = 10 * volumePerLevel;
    ASSERT_EQ(get(0, Floats, 48), change);

    device.cutPower();
    device.boot();
    device.step(2 * 60);
    EXPECT_EQ(get(0, Floats, 48), change);
    EXPECT_EQ(get(0, Floats, 55), 120 * volumePerLevel) << "the opening volume of the day";
}

// A file of the first version holds the record up to the day's production figures.
TEST_F(OilSite, ATankFileOfTheFirstVersionIsTakenAndUpgraded)
{
    device.shutDown();
    std::vector<u8> file = {static_cast<u8>(AppType::OilTransfer), 1, 0};
    std::vector<u8> record(784);
    record[69] = 7; // tank number
    record[77] = 2; // detection profile
    record[70] = 1; // enabled
    const float dropLimit = 2.5f;
    std::memcpy(&record[220], &dropLimit, 4);
    file.insert(file.end(), record.begin(), record.end());
    std::ofstream(folderOf(device) + "Tank-0.cfg", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    device.boot();
    EXPECT_EQ(get(0, Bytes0, TankNumber), 7);
    EXPECT_EQ(get(0, Bytes0, Profile), 2);
    EXPECT_EQ(get(0, Floats, 29), 2.5);
    EXPECT_EQ(get(0, Floats, 51), 0);
    device.step(2);
    std::ifstream upgraded(folderOf(device) + "Tank-0.cfg", std::ios::binary);
    const std::vector<u8> content((std::istreambuf_iterator<char>(upgraded)), {});
    ASSERT_EQ(content.size(), 3u + 1396);
    EXPECT_EQ(content[1], 2);
    EXPECT_EQ(content[3 + 69], 7);
}

// The hour's work runs in the first scan of a new hour, even when no scan saw its first second.
TEST_F(OilSite, TheContractDayClosesAlsoWhenTheHourBeganBetweenTwoScans)
{
    setUpTank(0, 70);
    ASSERT_TRUE(device.stepUntil([&] { return get(0, Bytes0, HistoriesReady) == 1; }, 61));
    EXPECT_EQ(get(0, Floats, 55), 180) << "the day opens with volume 1";
    putLevel(0, 130);
    device.step(120);
    const LocalSeconds now = nowSeconds();
    const LocalSeconds nextHour = now - now % secondsPerHour + secondsPerHour;
    ASSERT_EQ(set(0, Bytes0, 14, secondsToDate(nextHour).hour), 1u);
    ASSERT_NE(writeRegU32(glossary::systemApp::currentTime, nextHour - 2), 0u);
    device.step();
    ASSERT_NE(writeRegU32(glossary::systemApp::currentTime, nextHour + 3), 0u);
    device.step(2);
    EXPECT_EQ(get(0, Bytes0, 15), 1) << "contract-hour state";
    EXPECT_EQ(get(0, Floats, 51), 195 - 180) << "production 1";
    EXPECT_EQ(get(0, Floats, 55), 195);
    ASSERT_TRUE(device.stepUntil([&] { return area(251, 0) == 1; }, 5)) << "the daily record is published";
    EXPECT_EQ(area(252, (224 - 36) / 4), 15);
    EXPECT_EQ(area(253, (334 - 320) / 2), 1) << "of tank 1";
}

TEST_F(OilSite, NothingThatIsNotANumberReachesTheRecords)
{
    setUpTank(0, 70);
    // A settle time of 0 would divide by 0, and so would the smallest window; a sample count above 20 would read
    // past the histories.
    ASSERT_EQ(set(0, Bytes0, Profile, 3), 1u);
    ASSERT_EQ(set(0, Profiles, 21 + 6, 2), 4u);
    ASSERT_EQ(set(0, Profiles, 21 + 5, 25), 4u);
    ASSERT_EQ(set(0, Longs, 22, 0), 4u);
    writeRegFloat(cells.real(1), 0.0f); // no volume: no capacity
    device.step(125);
    EXPECT_EQ(get(0, Profiles, 21 + 5), 20) << "held to the histories";
    for (int level = 119; level >= 100; level -= 2) {
        writeRegFloat(levelCell(0), static_cast<float>(level));
        stepMinute();
    }
    device.step(600);
    EXPECT_GE(get(0, Longs, ticketCount), 1);
    ASSERT_EQ(set(0, Profiles, 21 + 6, 1), 4u);
    writeRegFloat(levelCell(0), NAN);
    device.step(300);
    EXPECT_EQ(get(0, Floats, 0), 101) << "a level that is not a number is not taken";
    EXPECT_EQ(get(0, Floats, 38), -1) << "level status";
    EXPECT_EQ(get(0, Bytes0, 30), 1) << "level invalid";
    for (const u32 kind : {1u, 4u, 6u, 7u, 8u, 9u, 10u})
        for (u32 index = 0; index < (kind == 1 ? 90u : kind == 4 ? 48u : 20u); ++index)
            EXPECT_TRUE(std::isfinite(get(0, kind, index))) << kind << '.' << index;
    for (u32 index = 0; index < 71; ++index)
        EXPECT_TRUE(std::isfinite(area(252, index))) << index;

    // Another profile's counts are held in the working set too, and its own stay as written, from the next minute
    // whose level was read.
    writeRegFloat(levelCell(0), 101);
    ASSERT_EQ(set(0, Profiles, 14 + 5, 30), 4u);
    ASSERT_EQ(set(0, Bytes0, Profile, 2), 1u);
    stepMinute();
    EXPECT_EQ(get(0, Profiles, 21 + 5), 20);
    EXPECT_EQ(get(0, Profiles, 21 + 6), 20);
    EXPECT_EQ(get(0, Profiles, 14 + 5), 30);
}

// A tank whose gauge has not reported yet (level 0, or an error) starts its histories at its first good level, so
// that the first reading is neither a spike nor a rise from 0.
TEST_F(OilSite, TheHistoriesStartAtTheFirstGoodLevel)
{
    setUpTank(0, 70);
    putLevel(0, 0);
    device.step(125);
    EXPECT_EQ(get(0, Bytes0, HistoriesReady), 0);
    putLevel(0, 120);
    stepMinute();
    EXPECT_EQ(get(0, Bytes0, HistoriesReady), 1);
    EXPECT_EQ(get(0, 7, 0), 120) << "averaged level 1";
    for (int minute = 0; minute < 10; ++minute)
        stepMinute();
    EXPECT_EQ(get(0, Bytes0, State), idle);
    EXPECT_EQ(static_cast<u32>(get(0, Words, 3)) & 128u, 0u) << "no spike";
    EXPECT_EQ(get(0, Floats, 55), 180) << "the day opens at the first good volume";
}

} // namespace
} // namespace qd::test
