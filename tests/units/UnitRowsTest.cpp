/*
 * Holds the program's unit table against a second copy typed here as text. readList parses that
 * text into classes and units, and the tests compare it with the file that CUnitTable writes, with
 * the labels it makes and with the named constants in the code. Because codes and positions are
 * stored in files and registers, a changed order or number would alter the meaning of data already
 * saved. Temperatures are checked apart, since they need an offset as well as a factor.
 */
#include "units/UnitTable.h"

#include "platform/Board.h"
#include "qdCommon/Files.h"
#include "support/Folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

/// \file
/// The whole built-in unit table, every class, code, name and factor, held against the list that hosts and
/// technicians work from, typed here apart from the program's own table.

namespace qd {
namespace {

/// Class number | class name | each unit as code "name" factor. The factors are the nearest floats to these.
constexpr std::string_view unitList[] = {
    R"(0 | None | 0 "None" 1)",
    R"(1 | Dimensional | 0 "mm" 1; 1 "in" 25.4; 2 "ft" 304.8; 3 "m" 1000)",
    R"(2 | Pressure | 0 "kPa" 1; 1 "inh2o" 0.24884; 2 "mbar" 0.1; 3 "inHg" 3.37685; 4 "psia" 6.894757; 5 "bar" 100;)"
    R"( 6 "mmHg" 0.1329468; 7 "psfa" 0.04788026; 8 "MPa" 1000; 9 "Pa" 0.001; 10 "kg/cm2" 98.0665)",
    R"(3 | Temperature | 0 "deg C" 1; 1 "deg F" 1; 2 "deg R" 1; 3 "deg K" 1)",
    R"(4 | Expansion | 0 "mm/mm-C" 1; 1 "in/in-F" 1.8; 2 "ft/ft-F" 1.8; 3 "m/m-C" 1; 4 "mm/mm-K" 1; 5 "m/m-K" 1)",
    R"(5 | Viscosity | 0 "cP" 1; 1 "lbm/ft-s" 1488.164; 2 "Pa-s" 1000; 3 "lbf-s/in2" 6894757; 4 "lbf-s/ft2" 47880.26;)"
    R"( 5 "kgf-s/m2" 9806.65; 6 "dyn-s/cm2" 100; 7 "Pa" 100)",
    R"(6 | Density | 0 "kg/m3" 1; 1 "lbm/ft3" 16.01846; 2 "lb/USgal" 119.8264; 3 "lb/UKgal" 99.77633;)"
    R"( 4 "kg/Sdm3" 1000; 5 "g/cm3" 1000; 6 "g/m3" 0.001; 7 "kg/kL" 1; 8 "lbm/MMSCF" 1.6018459e-05; 9 "kg/Mm3" 1e-06)",
    R"(7 | HV Volume | 0 "MJ/m3" 1; 1 "Btu/SCF" 0.03725895; 2 "Btu/MCF" 3.725895e-05; 3 "Btu/MMCF" 3.725895e-08;)"
    R"( 4 "J/m3" 1e-06; 5 "kJ/m3" 0.001; 6 "thrm/USgal" 27871.63; 7 "thrm/UKgal" 23207.98; 8 "thrm/Cngal" 23207.99;)"
    R"( 9 "Btu/USgal" 0.2787163; 10 "Btu/UKgal" 0.23208; 11 "Btu/Cangal" 0.2320799; 12 "kcal/m3" 0.004184;)"
    R"( 13 "kWh/m3" 3.6; 14 "kcal/cm3" 4184)",
    R"(8 | HV Mass | 0 "MJ/kg" 1; 1 "Btu/lbm" 0.002326; 2 "kJ/kg" 0.001; 3 "cal/g" 0.004184; 4 "cal/lbm" 9.224141e-06)",
    R"(9 | Mass | 0 "kg" 1; 1 "tonnes" 1000; 2 "lbm" 0.4535924; 3 "UKton" 1016.047; 4 "USton" 907.1847)",
    R"(10 | Volume | 0 "Sm3" 1; 1 "SCF" 0.02831685; 2 "bbl" 0.1589873; 3 "Cngal" 0.00454609; 4 "UKgal" 0.004546092;)"
    R"( 5 "USgal" 0.003785412; 6 "Scm3" 1e-06; 7 "SkL" 1)",
    R"(11 | Energy | 0 "MJ" 1; 1 "Btu" 0.001055056; 2 "MBtu" 1.055056; 3 "MMBtu" 1055.056; 4 "J" 1e-06; 5 "kJ" 0.001;)"
    R"( 6 "GJ" 1000; 7 "quad" 1e+12; 8 "thrm" 105.5056; 9 "kW-h" 3.6; 10 "ch-h" 2.647796; 11 "CV-h" 2.647796;)"
    R"( 12 "hp-h" 2.68452; 13 "Chu" 0.001899101; 14 "kcal" 0.004184; 15 "cal" 4.184e-06; 16 "ft-lbf" 1.355818e-06;)"
    R"( 17 "ft-pdl" 4.214011e-08; 18 "erg" 1e-13; 19 "Mcal" 4.184; 20 "Gcal" 4184)",
    R"(12 | Percent | 0 "percent" 1)",
    R"(13 | Mole Percent | 0 "mol percnt" 1)",
    R"(14 | Spare 14 | 0 " " 1)",
    R"(15 | Spare 15 | 0 " " 1)",
    R"(16 | Elapsed Time | 0 "seconds" 1; 1 "minutes" 60; 2 "hours" 3600; 3 "days " 86400; 4 "mS" 0.001; 5 "uS" 1e-06)",
    R"(17 | Date/Time | 0 "mdy hms" 0; 1 "dmy hms" 0; 2 "ymd hms" 0)",
    R"(18 | Volts | 0 "volts" 1; 1 "microvolts" 1e-06; 2 "millivolts" 0.001)",
    R"(19 | LCP Integral | 0 "mbar.bar/K" 1; 1 "h2o.psia/R" 0.5557197; 2 "Pa.Pa/K" 0.0003162278)",
    R"(20 | LCP Fip | 0 "MT FIP" 1; 1 "US FIP" 11.36093; 2 "IP FIP" 11.36093; 3 "SI FIP" 316.2278)",
    R"(21 | Pulses | 0 "Pulses" 1)",
    R"(22 | Spare 16 | 0 "" 1)",
    R"(23 | Uncorrected Volume | 0 "m3" 1; 1 "ACF" 0.02831685; 2 "Abbl" 0.1589873; 3 "ACngal" 0.00454609;)"
    R"( 4 "AUKgal" 0.004546092; 5 "AUSgal" 0.003785412; 6 "kL" 1)",
    R"(24 | Current | 0 "Amps" 1; 1 "mA" 0.001; 2 "uA" 1e-06)",
    R"(25 | Hertz | 0 "Hz" 1)",
    R"(26 | Gage Pressure | 0 "kPag" 1; 1 "inh2og" 0.24884; 2 "mbarg" 0.1; 3 "inHgg" 3.37685; 4 "psig" 6.894757;)"
    R"( 5 "barg" 100; 6 "mmHgg" 0.1329468; 7 "psfg" 0.04788026; 8 "MPag" 1000; 9 "Pag" 0.001; 10 "kg/cm2g" 98.0665)",
    R"(27 | Velocity | 0 "m" 1; 1 "in" 0.0254; 2 "ft" 0.3048; 3 "mile" 1609.344; 4 "cm" 0.01; 5 "mm" 0.001)",
    R"(28 | Decibel | 0 "db" 1)",
    R"(29 | Spare 29 | 0 " " 1)",
    R"(30 | Pre Multiplier | 0 "" 1; 1 "MM" 1000000; 2 "CM" 100000; 3 "DM" 10000; 4 "M" 1000; 5 "k" 1000;)"
    R"( 6 "M" 1000000; 7 "G" 1e+09; 8 "m" 0.001; 9 "c" 0.01; 10 "d" 0.1; 11 "da" 10; 12 "dak" 10000; 13 "ck" 100000;)"
    R"( 14 "h" 100; 15 "T" 1e+12; 16 "P" 1e+15; 17 "E" 1e+18)",
    R"(31 | Post Multiplier | 0 "/s" 1; 1 "/mn" 60; 2 "/hr" 3600; 3 "/dy" 86400; 4 "/us" 1e-06; 5 "/ms" 0.001;)"
    R"( 6 "/wk" 604800; 7 "/a" 31536000)",
    R"(32 | Liquid Dropout | 0 "liter/m3" 1; 1 "USgal/MCF" 0.1336806)",
    R"(33 | Input Density | 0 "kg/m3" 1; 1 "lbm/ft3" 16.01846; 2 "lb/USgal" 119.8264; 3 "lb/UKgal" 99.77633;)"
    R"( 4 "kg/Sdm3" 1000; 5 "g/cm3" 1000; 6 "g/m3" 0.001; 7 "kg/kL" 1; 8 "lbm/MMSCF" 1.6018459e-05; 9 "kg/Mm3" 1e-06;)"
    R"( 10 "API60F" 1; 11 "RelDen" 1)",
    R"(34 | Output Density | 0 "kg/m3" 1; 1 "lbm/ft3" 16.01846; 2 "lb/USgal" 119.8264; 3 "lb/UKgal" 99.77633;)"
    R"( 4 "kg/Sdm3" 1000; 5 "g/cm3" 1000; 6 "g/m3" 0.001; 7 "kg/kL" 1; 8 "lbm/MMSCF" 1.6018459e-05; 9 "kg/Mm3" 1e-06;)"
    R"( 10 "API60F" 1; 11 "RelDen" 1)",
    R"(35 | Spare 35 | 0 " " 1)",
};

struct ListedUnit {
    u32 unitClass;
    u32 code;
    std::string name;
    // Compared for exact equality later, so the text has to be turned into the nearest float
    // directly.
    float factor;
};

struct ListedClass {
    u32 number;
    std::string name;
};

// Both lists keep the order of the text, which is also the order expected in the written file.
struct List {
    std::vector<ListedClass> classes;
    std::vector<ListedUnit> units;
};

// Takes each row apart in two passes: first number, class name and the rest, then each unit in the
// rest. Row 1 gives 1, "Dimensional" and four units, the second of them code 1, "in", 25.4.
List readList()
{
    // Static, so that the patterns are compiled once and not for each test.
    static const std::regex classPattern(R"(^(\d+) \| ([^|]+) \| (.*)$)");
    // The delimiter "re" is needed because the pattern itself contains a bracket followed by a
    // quote, which would end a plain raw string. Names may be empty or end in a blank, as "days "
    // does, and are kept exactly.
    static const std::regex unitPattern(R"re((\d+) "([^"]*)" (\S+?)(;|$))re");
    List list;
    for (const std::string_view text : unitList) {
        // The match results point into this string, so it has to be a named copy that lives as
        // long as they are used.
        const std::string row(text);
        std::smatch parts;
        // ADD_FAILURE is used since an ASSERT cannot leave a function that returns a value.
        if (!std::regex_match(row, parts, classPattern))
            ADD_FAILURE() << "unreadable row: " << row;
        const u32 number = std::stoul(parts[1]);
        list.classes.push_back({number, parts[2]});
        // Copied out for the same reason: the iterator below refers to this text throughout the
        // loop.
        const std::string units = parts[3];
        // The iterator without arguments marks the end. Text that does not fit the pattern is
        // skipped silently, which is why the tests also check how many units were read.
        for (std::sregex_iterator unit(units.begin(), units.end(), unitPattern), end; unit != end; ++unit)
            list.units.push_back({number, static_cast<u32>(std::stoul((*unit)[1])), (*unit)[2],
                                  std::strtof((*unit)[3].str().c_str(), nullptr)});
    }
    return list;
}

// The folder is declared first because the board takes its path; being destroyed last, it also
// outlives the board.
struct UnitRows : testing::Test {
    test::TempFolder folder;
    Board machine{{.root = folder.path(), .speed = BoardOptions::stepped}};
    const List list = readList();
};

TEST_F(UnitRows, TheWrittenFileHoldsEveryClassAndUnitInOrder)
{
    // These counts guard the parser as well as the table: a mistyped unit that the pattern skipped
    // would show up here.
    ASSERT_EQ(list.classes.size(), 36u);
    ASSERT_EQ(list.units.size(), 206u);
    const CUnitTable table;
    ASSERT_TRUE(table.WriteDefaultFile());
    const auto file = fileReadAll(suUnitsFilePath(CUnitTable::fileName));
    ASSERT_TRUE(file);
    // The layout is a header of 16 bytes, 36 class names of 65 bytes and 206 units of 17 bytes: 16
    // + 2340 + 3502 = 5858.
    ASSERT_EQ(file->size(), 16 + 65 * 36 + 17 * 206u);

    const auto header = load<UnitTabHeader>(*file);
    EXPECT_EQ(header.classCount, 36);
    EXPECT_EQ(header.unitCount, 206);
    EXPECT_EQ(header.version.version, 5);
    // The version is stored twice in the header, and the two must agree.
    EXPECT_EQ(header.versionCopy, header.version);

    // The file stores no number with a class name; its position is the number. So the list must
    // first be shown to count 0, 1, 2 without a gap.
    for (size_t k = 0; k < list.classes.size(); ++k) {
        EXPECT_EQ(list.classes[k].number, k) << "the list is out of order";
        EXPECT_EQ(load<UnitClassName>(*file, 16 + 65 * k).view(), list.classes[k].name) << "class " << k;
    }
    // Units are numbered straight through all the classes. "None" is at byte 2356, just after the
    // class names, and "mm" follows at 2373.
    for (size_t index = 0; index < list.units.size(); ++index) {
        const ListedUnit& want = list.units[index];
        const auto got = load<UnitRecord>(*file, 16 + 65 * 36 + 17 * index);
        SCOPED_TRACE(testing::Message() << "class " << want.unitClass << " code " << want.code << " " << want.name);
        EXPECT_EQ(got.unitClass, want.unitClass);
        EXPECT_EQ(got.code, want.code);
        EXPECT_EQ(got.name.view(), want.name);
        // No tolerance: both sides must be the same float.
        EXPECT_EQ(got.factor, want.factor);
        // Standard cubic feet read CF, so that with a prefix they read MCF.
        const bool standardFeet = want.unitClass == 10 && want.name == "SCF";
        EXPECT_EQ(table.MakeLabel(UnitClass(want.unitClass), {static_cast<u8>(want.code)}),
                  standardFeet ? "CF" : want.name);
    }
}

// Ties the enumerators and constants that the program uses to the names in the list, so that one
// with a wrong number is found by the name it leads to.
TEST_F(UnitRows, TheProgramsNamesMeanTheListedUnits)
{
    using enum UnitClass;
    namespace code = UnitCode;
    // Gives -1 for a name that is not in the list, a number that no listed class has, so a
    // misspelt name fails the comparison.
    const auto classNamed = [&](std::string_view name) {
        for (const ListedClass& listed : list.classes)
            if (listed.name == name)
                return static_cast<int>(listed.number);
        return -1;
    };
    // 31 of the 36 classes; the five left out are those the list calls spare.
    const struct {
        UnitClass unitClass;
        std::string_view name;
    } classes[] = {
        {None, "None"},
        {Dimensional, "Dimensional"},
        {Pressure, "Pressure"},
        {Temperature, "Temperature"},
        {Expansion, "Expansion"},
        {Viscosity, "Viscosity"},
        {Density, "Density"},
        {HeatingValueVolume, "HV Volume"},
        {HeatingValueMass, "HV Mass"},
        {Mass, "Mass"},
        {Volume, "Volume"},
        {Energy, "Energy"},
        {Percent, "Percent"},
        {MolePercent, "Mole Percent"},
        {ElapsedTime, "Elapsed Time"},
        {DateTime, "Date/Time"},
        {Volts, "Volts"},
        {LcpIntegral, "LCP Integral"},
        {LcpFip, "LCP Fip"},
        {Pulses, "Pulses"},
        {UncorrectedVolume, "Uncorrected Volume"},
        {Current, "Current"},
        {Hertz, "Hertz"},
        {GagePressure, "Gage Pressure"},
        {Velocity, "Velocity"},
        {Decibel, "Decibel"},
        {PreMultiplier, "Pre Multiplier"},
        {PostMultiplier, "Post Multiplier"},
        {LiquidDropout, "Liquid Dropout"},
        {InputDensity, "Input Density"},
        {OutputDensity, "Output Density"},
    };
    for (const auto& c : classes)
        EXPECT_EQ(static_cast<int>(c.unitClass), classNamed(c.name)) << c.name;

    // A constant can serve two classes whose codes run alike: psi is "psia" for pressure and
    // "psig" for gage pressure, cubicFoot is "SCF" and "ACF". The flags at the end hold codes too.
    // The prefix has to be masked and shifted down to become a code of its class, while the time
    // unit sits in the lowest bits and needs only the mask.
    const struct {
        UnitClass unitClass;
        u32 code;
        std::string_view name;
    } codes[] = {
        {Dimensional, code::mm, "mm"},
        {Dimensional, code::inch, "in"},
        {Dimensional, code::foot, "ft"},
        {Dimensional, code::metre, "m"},
        {Pressure, code::kPa, "kPa"},
        {Pressure, code::inH2O, "inh2o"},
        {Pressure, code::mbar, "mbar"},
        {Pressure, code::psi, "psia"},
        {Pressure, code::bar, "bar"},
        {Pressure, code::MPa, "MPa"},
        {Pressure, code::Pa, "Pa"},
        {GagePressure, code::psi, "psig"},
        {Temperature, code::degC, "deg C"},
        {Temperature, code::degF, "deg F"},
        {Temperature, code::degR, "deg R"},
        {Temperature, code::kelvin, "deg K"},
        {Expansion, code::perDegC, "mm/mm-C"},
        {Expansion, code::perDegF, "in/in-F"},
        {Viscosity, code::centipoise, "cP"},
        {Viscosity, code::lbmPerFtS, "lbm/ft-s"},
        {Density, code::kgPerM3, "kg/m3"},
        {Density, code::lbmPerFt3, "lbm/ft3"},
        {Density, code::gPerCm3, "g/cm3"},
        {Density, code::lbmPerMmscf, "lbm/MMSCF"},
        {InputDensity, code::apiGravity, "API60F"},
        {OutputDensity, code::relativeDensity, "RelDen"},
        {HeatingValueVolume, code::mjPerM3, "MJ/m3"},
        {HeatingValueVolume, code::btuPerScf, "Btu/SCF"},
        {HeatingValueMass, code::mjPerKg, "MJ/kg"},
        {HeatingValueMass, code::btuPerLbm, "Btu/lbm"},
        {Mass, code::kg, "kg"},
        {Mass, code::lbm, "lbm"},
        {Mass, code::usTon, "USton"},
        {Volume, code::cubicMetre, "Sm3"},
        {Volume, code::cubicFoot, "SCF"},
        {Volume, code::barrel, "bbl"},
        {Volume, code::usGallon, "USgal"},
        {UncorrectedVolume, code::cubicFoot, "ACF"},
        {Energy, code::MJ, "MJ"},
        {Energy, code::btu, "Btu"},
        {Energy, code::mBtu, "MBtu"},
        {Energy, code::mmBtu, "MMBtu"},
        {Velocity, code::metreOfVelocity, "m"},
        {Velocity, code::footOfVelocity, "ft"},
        {DateTime, code::dayMonthYear, "dmy hms"},
        {Volts, code::volt, "volts"},
        {Volts, code::millivolt, "millivolts"},
        {Current, code::milliamp, "mA"},
        {LcpIntegral, code::usIntegral, "h2o.psia/R"},
        {LcpFip, code::usFip, "US FIP"},
        {LiquidDropout, code::litrePerM3, "liter/m3"},
        {LiquidDropout, code::usGalPerMcf, "USgal/MCF"},
        {PreMultiplier, (UnitFlag::thousands & UnitFlag::preMultiplier) >> UnitFlag::preMultiplierShift, "M"},
        {PreMultiplier, (UnitFlag::millions & UnitFlag::preMultiplier) >> UnitFlag::preMultiplierShift, "MM"},
        {PostMultiplier, UnitFlag::perSecond & UnitFlag::postMultiplier, "/s"},
        {PostMultiplier, UnitFlag::perMinute & UnitFlag::postMultiplier, "/mn"},
        {PostMultiplier, UnitFlag::perHour & UnitFlag::postMultiplier, "/hr"},
        {PostMultiplier, UnitFlag::perDay & UnitFlag::postMultiplier, "/dy"},
    };
    for (const auto& c : codes) {
        // Class and code are needed together, as codes start again from 0 in each class.
        const auto listed = std::ranges::find_if(list.units, [&](const ListedUnit& unit) {
            return unit.unitClass == static_cast<u32>(c.unitClass) && unit.code == c.code;
        });
        // An ASSERT, because the next line reads through the iterator and must not do so at the
        // end of the list.
        ASSERT_NE(listed, list.units.end()) << c.name;
        EXPECT_EQ(listed->name, c.name) << "class " << static_cast<int>(c.unitClass) << " code " << c.code;
    }
}

// The list gives all four scales the factor 1, so their conversion cannot come from there and has
// its own table of scale and offset. The value is multiplied first and the offset added after: 50
// deg C is 50 * 1.8 + 32 = 122 deg F.
TEST_F(UnitRows, TemperaturesFollowTheWholeTableOfScalesAndOffsets)
{
    // From deg C, deg F, deg R and K (rows) to the same four (columns): scale, offset.
    constexpr float scales[4][4][2] = {
        {{1, 0}, {1.8f, 32}, {1.8f, 491.67f}, {1, 273.15f}},
        {{0.5555556f, -17.777779f}, {1, 0}, {1, 459.67f}, {0.5555556f, 255.37222f}},
        {{0.5555556f, -273.15f}, {1, -459.67f}, {1, 0}, {0.5555556f, 0}},
        {{1, -273.15f}, {1.8f, -459.67f}, {1.8f, 0}, {1, 0}},
    };
    const CUnitTable table;
    for (u8 from = 0; from < 4; ++from) {
        for (u8 to = 0; to < 4; ++to) {
            // The plus signs turn the u8 values into ints; otherwise they would be printed as
            // characters.
            SCOPED_TRACE(testing::Message() << "from " << +from << " to " << +to);
            const auto [scale, offset] = scales[from][to];
            EXPECT_EQ(temperatureScaleFactor(from, to), scale);
            EXPECT_EQ(temperatureScaleOffset(from, to), offset);
            // For other classes the thousands flag would multiply the source by 1000; here 50 must
            // stay 50. The expected value is worked out in floats and compared exactly, so the
            // order of multiplying and adding matters.
            EXPECT_EQ(table.Convert(50, UnitClass::Temperature, {from, UnitFlag::thousands}, {to}), scale * 50 + offset)
                << "flags play no part in temperatures";
        }
    }
}

} // namespace
} // namespace qd
