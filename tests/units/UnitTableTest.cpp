/*
 * Checks unit conversion, unit labels and the loading of the unit table's file, on a board whose
 * files live in a temporary folder. Conversions and labels use the shared table. The loading test
 * builds a new table for each load, because it edits the file's bytes in between.
 */
#include "units/UnitTable.h"

#include "platform/Board.h"
#include "qdCommon/Files.h"
#include "support/Folders.h"

#include <gtest/gtest.h>

namespace qd {
namespace {

using enum UnitClass;
using namespace UnitCode;
using namespace UnitFlag;

struct UnitTable : testing::Test {
    test::TempFolder folder;
    Board machine{{.root = folder.path(), .speed = BoardOptions::stepped}};
    const std::string path = "\\Suconvert\\Unit_tab.ini";
};

TEST_F(UnitTable, Converts)
{
    // The density case that ends at 45.375 is a relative density of 0.8 on water of 0.999016
    // g/cm3: 141.5 / 0.8 - 131.5 = 45.375.
    const struct {
        UnitClass unitClass;
        double value;
        Unit from, to;
        double expected;
    } cases[] = {
        {Pressure, 14.696, {psi}, {kPa}, 101.3254},
        {Volume, 100, {cubicFoot, ones | perDay}, {cubicMetre, ones | perHour}, 2.831685 / 24},
        {Volume, 2, {cubicFoot, thousands}, {cubicFoot}, 2000},
        {Volume, 2, {cubicFoot}, {cubicFoot, thousands}, 2}, // only the source switches a prefix on
        {Temperature, 212, {degF}, {degC}, 100},
        {Temperature, 491.67, {degR}, {kelvin}, 273.15},
        {InputDensity, 10, {apiGravity}, {relativeDensity}, 1},
        {InputDensity, 10, {apiGravity}, {lbmPerFt3}, 62.3665},
        {OutputDensity, 0.8 * 0.999016, {gPerCm3}, {apiGravity}, 45.375},
        {DateTime, 7, {0}, {1}, 7},
        // What the table lacks stays as it is.
        {UnitClass{36}, 7, {0}, {1}, 7},
        {Temperature, 7, {degF}, {4}, 7},
        {Pressure, 7, {psi}, {11}, 7},
        {Volume, 7, {cubicFoot, perDay}, {cubicMetre, postMultiplier}, 7},
    };
    for (const auto& c : cases) {
        // The tolerance is a fraction of the expected value, as a float input carries about seven
        // digits. Expected values must therefore stay above zero.
        EXPECT_NEAR(unitTable().Convert(static_cast<float>(c.value), c.unitClass, c.from, c.to), c.expected,
                    c.expected * 3e-6)
            << "case " << &c - cases;
    }
}

TEST_F(UnitTable, Labels)
{
    const CUnitTable& table = unitTable();
    EXPECT_EQ(table.MakeLabel(Volume, {cubicFoot, thousands | perDay}), "MCF/dy");
    EXPECT_EQ(table.MakeLabel(UncorrectedVolume, {cubicFoot, perPulse | pulsesFirst}), "pls/ACF");
    EXPECT_EQ(table.MakeLabel(UncorrectedVolume, {usGallon, millions | perPulse}), "MMAUSg/pls");
    EXPECT_EQ(table.MakeLabel(Temperature, {4}), "");
    EXPECT_EQ(table.MakeLabel(UnitClass{200}, {}), "");
}

TEST_F(UnitTable, TheFileIsWrittenWhenMissingOrOldAndOtherwiseObeyed)
{
    constexpr u32 versionOffset = 4;
    // The record starts with its class byte, and its float factor follows 2 bytes in.
    constexpr u32 inchRecord = 2356 + 2 * 17;
    const auto mmPerInchAfterLoading = [] {
        CUnitTable table;
        table.EnsureLoaded();
        return table.Convert(1, Dimensional, {inch}, {mm});
    };
    EXPECT_EQ(mmPerInchAfterLoading(), 25.4f);
    EXPECT_EQ(fileSizeOf(path), 5858u);

    // The changed factor shows whether the file was used: 25 comes from the file, 25.4 from the
    // built-in table.
    fileWriteTo(path, bytesOf(25.0f), inchRecord + 2);
    fileWriteTo(path, bytesOf(u16{6}), versionOffset);
    EXPECT_EQ(mmPerInchAfterLoading(), 25.0f);

    fileWriteTo(path, bytesOf(u8{99}), inchRecord);
    EXPECT_EQ(mmPerInchAfterLoading(), 25.4f) << "a unit of no class spoils the file";

    // Version 4 counts as old, so after this load the class byte must be 1 and no longer the 99
    // written above.
    fileWriteTo(path, bytesOf(u16{4}), versionOffset);
    mmPerInchAfterLoading();
    EXPECT_EQ(load<UnitRecord>(*fileReadAll(path), inchRecord).unitClass, 1);
}

} // namespace
} // namespace qd
