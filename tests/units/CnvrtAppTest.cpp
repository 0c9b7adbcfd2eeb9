/*
 * Tests the units conversion app through its registers and the files it keeps in \Suconvert.
 * Entries belong to channels, and an entry names a source register, the units of that source and
 * the units wanted, from which the app works out value and labels on reading. The calculator
 * registers convert single values, taken either from other registers or from the buffer that the
 * caller passes in. The tests also follow the entries through resizing, a cold start and a full
 * disk.
 */
#include "units/CnvrtApp.h"

#include "framework/AppLifecycle.h"
#include "framework/AppTable.h"
#include "qdCommon/Files.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

namespace qd {
namespace {

// The top byte is the unit class and the next one the unit code: class 2 is pressure, where code 4
// is psia and 0 is kPa. The low half, for flags, is zero.
constexpr u32 psiaWord = 0x02040000;
constexpr u32 kPaWord = 0x02000000;

struct ConversionApp : testing::Test {
    /// The third entry of the pressure channel.
    RegAddr entry(u8 array) const { return {slot, array, 258}; }
    // Index 258 is 1 * 256 + 2: channel 1, entry 2, both counted from 0.
    RegAddr calculator(u8 array) const { return {slot, array, 0}; }
    RegAddr size(u16 index) const { return {slot, 255, index}; }

    void setUpEntry()
    {
        writeRegFloat(calculator(239), 100);
        writeRegister(entry(2), bytesOf(calculator(239)));
        writeRegU32(entry(3), psiaWord);
        writeRegU32(entry(4), kPaWord);
    }

    test::TestDevice device{addUnitsApps};
    const u8 slot = device.addApp(AppType::UnitsConversion);
};

TEST_F(ConversionApp, ANewDeviceHasEighteenChannelsAndOneSuchApp)
{
    EXPECT_EQ(findFiles("\\Suconvert\\CVRT??.cvr").size(), 18u);
    // 86 bytes and 77 for each entry: 86 + 5 * 77 = 471.
    EXPECT_EQ(fileSizeOf("\\Suconvert\\CVRT01.cvr"), 471u);
    EXPECT_EQ(fileSizeOf("\\Suconvert\\sucnvrt.cfg"), 101u);
    EXPECT_TRUE(fileExists("\\Suconvert\\Default.usf"));
    EXPECT_EQ(regString({slot, 251, 17}), "Output Density");
    EXPECT_EQ(regString(entry(8)), "    3");
    EXPECT_EQ(regString(entry(5)), "4.1.258");
    // 261 is 256 + 5, one past the last of the channel's five entries.
    EXPECT_FALSE(readRegisterAs<float>({slot, 0, 261}));

    createAppInSlot(slot + 1, AppType::UnitsConversion);
    EXPECT_EQ(countAppsOfType(AppType::UnitsConversion), 1u);
    EXPECT_EQ(findFiles("\\Suconvert\\CVRT??.cvr").size(), 18u);
}

TEST_F(ConversionApp, AnEntryShowsItsSourceInTheUnitsWanted)
{
    setUpEntry();
    // 100 psia * 6.894757 = 689.4757 kPa.
    EXPECT_FLOAT_EQ(regFloat(entry(0)), 689.4757f);
    EXPECT_EQ(regString(entry(1)), "kPa");

    // With no units wanted, the source's value and units come through unchanged.
    writeRegU32(entry(4), 0);
    EXPECT_EQ(regFloat(entry(0)), 100);
    EXPECT_EQ(regString(entry(7)), "psia");

    writeRegU32(entry(3), 255);
    EXPECT_EQ(regString(entry(1)), "None") << "this source has no units of its own";

    writeRegister(entry(2), bytesOf(entry(0)));
    EXPECT_EQ(regFloat(entry(0)), 0) << "an entry that is its own source";
}

TEST_F(ConversionApp, EntriesOutliveResizingAndAColdStartButNotANewKind)
{
    setUpEntry();
    writeRegString(entry(8), "Line");
    writeRegU16(size(1), 300);
    EXPECT_EQ(fileSizeOf("\\Suconvert\\CVRT01.cvr"), 86u + 300 * 77);
    // Three is the smallest size that still holds the entry under test, which has index 2.
    writeRegU16(size(1), 3);

    saveConfig(0);
    saveToCold("", "*.cfg");
    device.shutDown();
    // With the data folder gone, the entry can only come back from the cold copy.
    deleteTree(dataRoot);
    device.boot();
    EXPECT_EQ(regString(entry(8)), "Line");
    EXPECT_EQ(regU32(entry(3)), psiaWord);

    // A new unit class for the channel clears its entries, since their units no longer fit, but
    // keeps its size.
    writeRegU8({slot, 254, 1}, 9);
    EXPECT_EQ(regU32(entry(3)), 0u);
    EXPECT_EQ(regU16(size(1)), 3);
}

TEST_F(ConversionApp, AChangeThatCannotBeKeptIsRefused)
{
    // Index 255 holds the number of channels. File names count in hexadecimal, so with 16
    // channels, 0 to 15, CVRT10 is the first one to go.
    EXPECT_EQ(writeRegU16(size(255), 16), 2u);
    EXPECT_FALSE(fileExists("\\Suconvert\\CVRT10.cvr"));
    EXPECT_EQ(writeRegU16(size(255), 255), 0u);

    // A write that cannot reach the disk returns 0 and must leave the old value both in memory and
    // after a restart.
    fileSystem().faults().setDiskFull(true);
    EXPECT_EQ(writeRegU16(size(255), 1), 0u);
    EXPECT_EQ(writeRegU32(entry(3), psiaWord), 0u);
    EXPECT_EQ(regU32(entry(3)), 0u);
    device.restart();
    EXPECT_EQ(regU16(size(255)), 16);
    EXPECT_EQ(regU16(size(1)), 5);
}

TEST_F(ConversionApp, CalculatesFromRegistersAndFromTheCallersBuffer)
{
    writeRegFloat(calculator(239), 100);
    writeRegU16(calculator(240), 3);
    writeRegU8(calculator(243), UnitCode::degF);
    // The source units were left at code 0, deg C: 100 * 1.8 + 32 = 212.
    EXPECT_EQ(regFloat(calculator(245)), 212);
    EXPECT_EQ(regString({slot, 246, 1}), "deg F");

    // The buffer works both ways: it carries the question in and the answer out, here 2 ft as 24
    // in at its start.
    UnitConversionRequest request{.unitClass = 1, .fromCode = UnitCode::foot, .toCode = UnitCode::inch, .value = 2};
    EXPECT_EQ(readRegister(calculator(234), writableBytesOf(request)), 144u);
    EXPECT_FLOAT_EQ(load<float>(bytesOf(request)), 24);
    EXPECT_EQ(readRegister(calculator(235), writableBytesOf(request)), 72u);
    EXPECT_EQ(request.text.view(), "ft");

    EXPECT_EQ(regString({slot, 237, 2}), "in");
    RegValueBuffer small;
    EXPECT_EQ(readRegister(calculator(233), small), 0u);
    // The built-in table has 206 units in records of 17 bytes, so 205 is the last index.
    EXPECT_EQ(readRegister(slot, 236, 205, small), 17u);
    EXPECT_EQ(readRegister(slot, 236, 206, small), 0u);
}

} // namespace
} // namespace qd
