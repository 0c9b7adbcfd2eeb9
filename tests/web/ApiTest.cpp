#include "qdCommon/Files.h"
#include "qdCommon/Time.h"
#include "support/Glossary.h"
#include "web/WebFixture.h"

namespace qd::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

constexpr std::string_view settingsFile = "\\WebApplication.cfg";

TEST_F(WebTest, SettingsAreKeptInTheirFile)
{
    // Two bytes, four little-endian 32-bit numbers and a last byte make 19 bytes. The numbers are
    // 4.102.0 to 4.102.3, here 15, 4, 8 and 4, and the last byte is 4.101.3.
    EXPECT_THAT(*fileReadAll(settingsFile), ElementsAre(1, 0, 15, 0, 0, 0, 4, 0, 0, 0, 8, 0, 0, 0, 4, 0, 0, 0, 1));
    // 65537 is 0x10001. The register shows its low 16 bits, 1, while the configuration value and
    // the file keep the whole number. 4.101.2 is written twice, and both writes must be reported,
    // with 5 counting as on.
    EXPECT_TRUE(webAppSetValues("4.101.2=5~4.102.0=65537~4.101.3=7~4.103.0=12.5~4.101.2=0"));
    EXPECT_THAT(modeSwitches_, ElementsAre(true, false));
    EXPECT_EQ(webAppGetValues("4.102.0~4.103.0~4.101.0~4.102.4~4.0.0"), "1~12.500000~???~???~");
    device_.restart();
    EXPECT_EQ(webAppGetConfigurationValue(3), "65537");
    // 4.103.0 is not part of the file, so it is back at zero after the restart.
    EXPECT_EQ(webAppGetValues("4.101.3~4.103.0"), "7~0.000000");

    device_.shutDown();
    // The file is replaced while the device is down, because it is read at boot. It ends after ten
    // bytes, so the settings behind them take their defaults, and its session count of 0xFFFFFFFF
    // may open no more than four sessions.
    fileReplace(settingsFile, std::vector<u8>{0, 1, 9, 0, 0, 0, 255, 255, 255, 255});
    device_.boot();
    webSessionsInit();
    EXPECT_EQ(webAppGetConfigurationValue(1) + webAppGetConfigurationValue(2) + webAppGetConfigurationValue(4),
              "DISABLEDENABLED");
    EXPECT_EQ(webAppGetValues("4.102.2~4.102.3~4.101.3"), "8~4~1");
    for (int session = 0; session < 5; ++session)
        EXPECT_EQ(webAppCreateUserSession("") >= 0, session < 4);
}

TEST_F(WebTest, NoTimeOutOrSessionCountLeavesTheAdministratorLockedOut)
{
    const auto administratorLogsIn = [] {
        const WebSessionId session = webAppCreateUserSession("raviz");
        return webAppIsUserSessionValid("raviz", session);
    };
    // With either value at zero, no session could be opened or stay valid, and the setting could
    // not be put right over the web.
    for (const char* pair : {"4.102.0=0", "4.102.1=0"})
        EXPECT_FALSE(webAppSetValues(pair)) << pair;
    EXPECT_EQ(webAppGetValues("4.102.0~4.102.1"), "15~4");
    // Byte 2 is the low byte of the time-out: the refused write has not reached the file either.
    EXPECT_EQ(fileReadAll(settingsFile)->at(2), 15);
    EXPECT_TRUE(webAppSetValues("4.102.0=1~4.102.1=1"));
    EXPECT_TRUE(administratorLogsIn());

    // As an older file may hold them.
    device_.shutDown();
    // Two switches, then a time-out and a session count of zero. Loading must replace both zeros
    // with the defaults, as the check on writing does not cover a file.
    fileReplace(settingsFile, std::vector<u8>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    device_.boot();
    webSessionsInit();
    EXPECT_EQ(webAppGetValues("4.102.0~4.102.1"), "15~4");
    EXPECT_TRUE(administratorLogsIn());
}

TEST_F(WebTest, RegistersAreWrittenAndReadAsTextByTheirType)
{
    struct Case {
        int type;
        u32 size;
        std::string written, read;
    };
    // Integers go in as a whole word, of which the register keeps its low bytes.
    const Case cases[] = {
        {RegTypeBOOL, 1, "257", "1"},
        {RegTypeSCHAR, 1, "255", "-1"},
        {RegTypeUCHAR, 1, "-1", "255"},
        {RegTypeSINT, 2, "-5", "-5"},
        {RegTypeUINT, 2, "-2", "65534"},
        {RegTypeSLONG, 4, "-70000", "-70000"},
        {RegTypeULONG, 4, "-1", "4294967295"},
        {RegTypeFLOAT, 4, "1.5e0", "1.500000"},
        {RegTypeSTRING, 65, std::string(70, 't'), std::string(64, 't')},
        {RegTypeREGISTER, 4, "1.2.40000", "1.2.40000"},
        {11, 4, "2", "2.000000"},
        {12, 4, "-0.125", "-0.125000"},
        {13, 4, "4000000000", "4000000000"},
        {14, 1, "300", "44"},
        {15, 1, "511", "255"},
        {RegTypeSTATUSFLOAT, 6, "-12.25", "-12.250000"},
    };
    ScriptedApp& app = add(AppType::HoldingRegisters);
    for (const auto& [type, size, written, read] : cases) {
        // Replacing the array also drops the values of the previous case.
        app.arrays[1] = {static_cast<RegType>(type), size};
        EXPECT_TRUE(webAppSetValues("5.1.0=" + written)) << type;
        // A word that is no number is refused by all types but text.
        EXPECT_EQ(webAppSetValues("5.1.1=word"), type == RegTypeSTRING) << type;
        EXPECT_EQ(webAppGetValues("5.1.0"), read) << type;
    }
}

TEST_F(WebTest, FloatsReadWithSixDecimalsRoundedFromTheirExactValue)
{
    ScriptedApp& app = add(AppType::HoldingRegisters);
    // The sign of a negative zero is kept, and the largest float needs 46 characters, so the text
    // must not be cut to a shorter buffer.
    const std::pair<float, std::string_view> cases[] = {
        {4297.633301f, "4297.633301"}, // 4297.63330078125
        {0.0078125f, "0.007812"},      // halfway, to the even digit
        {0.0234375f, "0.023438"},      // halfway, to the even digit upwards
        {1.5e-6f, "0.000002"},         // 0.0000015000000530...
        {-0.0f, "-0.000000"},
        {1e-30f, "0.000000"},
        {3.4028235e38f, "340282346638528859811704183484516925440.000000"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
        {std::numeric_limits<float>::quiet_NaN(), "nan"},
    };
    for (const auto& [value, text] : cases) {
        app.put(1, 0, value);
        EXPECT_EQ(webAppGetValues("5.1.0"), text) << value;
    }
}

TEST_F(WebTest, TypesWithoutATextFormAreUnreadableAndRefused)
{
    const std::vector<u8> stored{1, 0, 0, 0, 0, 0, 0, 0};
    ScriptedApp& app = add(AppType::HoldingRegisters);
    for (const int type : {RegTypeSINT64, RegTypeUINT64, RegTypeDOUBLE, RegTypeLONGTIME, RegTypeInvalid}) {
        // The stored bytes let a refused write be told from one that wrote something: they must
        // come out unchanged.
        app.arrays[1] = {static_cast<RegType>(type), 8, {{0, stored}}};
        EXPECT_EQ(webAppGetValues("5.1.0"), "???") << type;
        EXPECT_FALSE(webAppSetValues("5.1.0=2")) << type;
        EXPECT_EQ(app.arrays[1].values[0], stored) << type;
    }
}

TEST_F(WebTest, RecordsHandlesAndLargeElementsAreNeverTouched)
{
    ScriptedApp& app = add(AppType::HoldingRegisters);
    app.arrays = {{1, {RegTypeRECORD, 12}}, {2, {RegTypeBLOCK, 4}}, {3, {RegTypeSTRING, 66}}, {4, {RegTypeDOUBLE, 8}}};
    EXPECT_EQ(webAppGetValues("5.1.0~5.2.0~5.3.0~5.4.0"), "~???~???~???");
    // The type and size decide before the app is asked, so the read counters stay at zero.
    for (const auto& [number, array] : app.arrays)
        EXPECT_EQ(array.reads, 0u) << number;
    for (const char* pair : {"5.1.0=text", "5.2.0=1", "5.4.0=1"})
        EXPECT_FALSE(webAppSetValues(pair)) << pair;
}

TEST_F(WebTest, ABitFieldKeepsTheOtherBitsOrIsRefused)
{
    ScriptedApp& app = add(AppType::HoldingRegisters);
    app.put(1, 20, u32{0x80000041});
    // The two extra numbers are the first bit and the width: bits 4 to 6 of 0x41 hold 4 and become
    // 3, which gives 0x31. The top bit and bit 0 must survive.
    EXPECT_TRUE(webAppSetValues("5.1.20.4.3=3"));
    EXPECT_EQ(regU32({5, 1, 20}), 0x80000031);
    // In turn: a register that does not exist, a bit beyond the 32, a missing width and a value
    // that is no number.
    for (const char* pair : {"5.1.21.4.2=3", "5.1.20.32.1=1", "5.1.20.0.=1", "5.1.20.0.1=word"})
        EXPECT_FALSE(webAppSetValues(pair)) << pair;
}

TEST_F(WebTest, AnAddressIsThreeDecimalNumbersAndNothingElse)
{
    ScriptedApp& app = add(AppType::HoldingRegisters);
    app.put(1, 0, u32{7});
    app.put(1, 4, u32{9});
    EXPECT_EQ(webAppGetValues("5.1.4"), "9");
    // These would pass with a lenient number parser, which skips signs and blanks or stops at the
    // first odd character. 5.1.4 exists, so such a slip would show as "9".
    for (const char* bad : {"5.1.4junk", "+5.1.4", "5.1.4.1", "5.1.-0", "5.1. 4", "5.1.4 ", "5.1.0x4"}) {
        EXPECT_EQ(webAppGetValues(bad), "") << bad;
        EXPECT_FALSE(webAppSetValues(std::string(bad) + "=5")) << bad;
    }
    for (const char* bad : {"5.1.4.+0.1", "5.1.4.0.-1", "5.1.4.0.1x", "5.1.4.0.1.1"})
        EXPECT_FALSE(webAppSetValues(std::string(bad) + "=1")) << bad;
    EXPECT_EQ(webAppGetValues("5.1.4.0.1"), "") << "a bit field is written, never read";
    EXPECT_EQ(webAppGetValues("5.1.0~5.1.4"), "7~9");
}

TEST_F(WebTest, ListsFailAsAWholeAndWritesStopAtTheFirstRefusal)
{
    add(AppType::HoldingRegisters).arrays[1] = {RegTypeSTRING, 65};
    // The refused pair stands in the middle: the one before it is already written and stays so,
    // the one after it is never reached. A failed call can thus leave part of its list behind.
    for (const char* refused : {"5.1=x", "300.1.2=x", "5.1.1", "5.1.1=a=b"})
        EXPECT_FALSE(webAppSetValues(std::string("5.1.0=kept~") + refused + "~5.1.2=late")) << refused;
    EXPECT_EQ(webAppGetValues("5.1.0~5.1.1~5.1.2~"), "kept~???~???");
    // An empty value is a valid text. A "^" in a text makes the value run on to the end of the
    // list, so 5.1.1 takes in "~5.1.2=c" as well.
    EXPECT_TRUE(webAppSetValues("5.1.0=~5.1.1=a^b~5.1.2=c"));
    EXPECT_EQ(webAppGetValues("5.1.0~5.1.1"), "~a^b~5.1.2=c");

    // An empty item between two separators spoils the whole list, whereas one trailing separator
    // is accepted.
    EXPECT_EQ(webAppGetValues("5.1.1~~5.1.1"), "");
    std::string addresses;
    // 2047 answers of three characters and 2046 separators make 8187 characters. One more address
    // would make 8191, and the whole answer is then empty.
    for (int i = 0; i < 2047; ++i)
        addresses += "9.9.9~";
    EXPECT_EQ(webAppGetValues(addresses).size(), 8187u);
    EXPECT_EQ(webAppGetValues(addresses + "9.9.9"), "");
}

TEST_F(WebTest, AppsAreFoundByKindAndName)
{
    add(AppType::OrificeRun);
    add(AppType::LiquidRun);
    EXPECT_EQ(webAppGetRunningAppList(1), "4~5~6");
    EXPECT_EQ(webAppGetRunningAppList(4), "5~6");
    EXPECT_EQ(webAppGetRunningAppList(50), "6");
    EXPECT_EQ(webAppGetRunningAppList(22), std::nullopt);
    EXPECT_EQ(webAppGetRunningAppList(3), std::nullopt);
    EXPECT_EQ(webAppGetAppSlot("VURav Ezovuv"), 4u);
    // App names are compared with their letter case.
    EXPECT_EQ(webAppGetAppSlot("vurav ezovuv"), std::nullopt);
    EXPECT_EQ(webAppGetAppType(-1), 255u);
}

TEST_F(WebTest, AUnitsTableOfSeventyTwoRowsGoesThereAndBack)
{
    // The head has 12 numbers in 24 bytes, and each of the 72 rows has 4 numbers in 7 bytes.
    add(AppType::LiquidRun).arrays[26] = {RegTypeRECORD, 24 + 72 * 7};
    const std::string head = "1^2^3^4^72^6^-7^8^9^10^11^65535";
    std::string rows = "0^1^2^300";
    // Refused, in turn: one row where the table has 72, a head that lacks its first number, and a
    // last row with a number too many. 0 means refused, 1 stored.
    EXPECT_EQ(webAppSetUseTableSUType(5, head, rows), 0);
    for (int row = 1; row < 72; ++row)
        rows += "~" + std::to_string(row) + "^1^2^300";
    EXPECT_EQ(webAppSetUseTableSUType(5, head.substr(2), rows), 0);
    EXPECT_EQ(webAppSetUseTableSUType(5, head, rows + "^5"), 0);
    EXPECT_EQ(webAppSetUseTableSUType(5, head, rows), 1);
    EXPECT_EQ(webAppGetUseTableSUType(5), head + "~" + rows);
    EXPECT_EQ(webAppGetUseTableSUType(4), std::nullopt);
}

TEST_F(WebTest, UserSettingsAreKeptApartAndCannotBeForged)
{
    EXPECT_TRUE(webAppSaveUserSettings("ann", "a=1~b=two"));
    // The settings are kept in sections by user, so the line feed and "[ann]" would start a
    // section of another user. The pair before it is stored all the same, as bob's "3" below
    // shows.
    EXPECT_FALSE(webAppSaveUserSettings("bob", "a=3~b=1\n[ann]"));
    EXPECT_FALSE(webAppSaveUserSettings("bob", "c=1=2"));
    EXPECT_EQ(webAppGetUserSettings("ann", "b~missing~a"), "two~~1");
    EXPECT_EQ(webAppGetUserSettings("bob", "a~b~c"), "3~~");
}

TEST_F(WebTest, TheTimeTextHasTwelveHours)
{
    // The hour after midnight is shown as 00 and not as 12, while noon stays 12.
    for (const auto& [hour, text] : {std::pair{0, "00:30:05 AM"}, {12, "12:30:05 PM"}, {13, "01:30:05 PM"}}) {
        setLocalTime(dateToSeconds({3, 7, 24, static_cast<u8>(hour), 30, 5}));
        EXPECT_EQ(webAppGetCurrentDateAndTime(), std::string("3/7/2024 ") + text);
    }
}

TEST_F(WebTest, FileOperationsTakeOnlyPlainAbsolutePaths)
{
    for (const char* path : {"\\Flash\\Deploy\\web\\.config", "\\Flash\\a.chk", "\\Flash\\b.CHK"})
        fileSystem().replace(path, {});
    // Each of these must be refused before anything is deleted. The directory is looked up
    // afterwards, as the return value alone would not prove it.
    for (const char* path : {"", "\\", "Flash\\Deploy", "\\Flash\\Deploy\\..", "/Flash/x/../Deploy"})
        EXPECT_EQ(webAppDirectoryDelete(path, 0), 0) << path;
    EXPECT_TRUE(webAppCheckIfDirectoryPresent("\\Flash\\Deploy"));
    EXPECT_EQ(webAppDirectoryDelete("\\Flash\\Deploy", 0), 1);
    EXPECT_FALSE(webAppCheckIfDirectoryPresent("\\Flash\\Deploy"));
    // The extension is matched with its letter case, so b.CHK stays. The second call finds nothing
    // to delete and reports false.
    EXPECT_TRUE(webAppDeleteFileWithExtension("\\Flash", ".chk"));
    EXPECT_FALSE(webAppDeleteFileWithExtension("\\Flash", ".chk"));
    EXPECT_TRUE(fileSystem().info("\\Flash\\b.CHK"));
}

TEST_F(WebTest, ACalibrationReachesThePointBehindTheInputOrReportsFailure)
{
    ScriptedApp& run = add(AppType::OrificeRun);
    ScriptedApp& io = add(AppType::Io);
    // The run's array 4 holds the addresses that its inputs are read from. The calibration has to
    // follow them to the Io app; the third leads to app 4 instead, so the temperature's
    // calibration fails.
    run.put(4, 0, RegAddr(6, 114, 2));
    run.put(4, 1, RegAddr(6, 4, 3));
    run.put(4, 2, RegAddr(4, 102, 0));
    io.put(4, 3, StatusFloat{});
    io.arrays[250] = {RegTypeRECORD, 64};

    EXPECT_TRUE(CqdwebApp::WriteBatchCalibration(5, {.input = MeterInput::DifferentialPressure}));
    EXPECT_TRUE(CqdwebApp::WriteBatchCalibration(5, {.input = MeterInput::StaticPressure}));
    EXPECT_FALSE(CqdwebApp::WriteBatchCalibration(5, {.input = MeterInput::Temperature}));
    using Words = std::array<u32, 5>;
    // The command goes to the element that belongs to the point: 6.4.3 to element 3 and 6.114.2 to
    // element 16. Its first three words repeat the point's address.
    EXPECT_THAT(load<Words>(io.arrays[250].values[3]), ElementsAre(6, 4, 3, 1, 0));
    EXPECT_THAT(load<Words>(io.arrays[250].values[16]), ElementsAre(6, 114, 2, 1, 1));

    // Each point has 16 values in array 209, so value 6 of point 3 is element 3 * 16 + 6 = 54.
    io.put(209, 3 * 16 + 6, 1.0f);
    EXPECT_TRUE(CqdwebApp::SetTubeCalibrationValue(5, MeterInput::DifferentialPressure, 6, 2.5f));
    EXPECT_EQ(CqdwebApp::GetTubeCalibrationValue(5, MeterInput::DifferentialPressure, 6), "2.500000");

    // The app now refuses writes, and the calls must pass that on and not report a calibration
    // that never arrived.
    io.arrays[250].isReadOnly = io.arrays[209].isReadOnly = true;
    EXPECT_FALSE(CqdwebApp::WriteBatchCalibration(5, {.input = MeterInput::DifferentialPressure}));
    EXPECT_FALSE(CqdwebApp::SetTubeCalibrationValue(5, MeterInput::DifferentialPressure, 6, 3.5f));
}

TEST_F(WebTest, RecordValuesStartAtTheArraysFirstIndex)
{
    ScriptedApp& run = add(AppType::OrificeRun);
    add(AppType::LiquidRun).put(225, 1, 1.5f);
    // Each element holds its negated index, so the answer shows where reading began: at 0 for
    // array 209 and at 1 for array 229.
    for (const s32 index : {0, 1, 2}) {
        run.put(209, index, -index);
        run.put(229, index, -index);
    }
    EXPECT_EQ(CqdwebApp::GetTubeRecordValues(5, 209, 2, 8192), "0,-1");
    EXPECT_EQ(CqdwebApp::GetTubeRecordValues(5, 229, 2, 8192), "-1,-2");
    EXPECT_EQ(CqdwebApp::GetTubeRecordValues(5, 203, 2, 8192), std::nullopt);
    // The answer has each run's slot followed by its values. The run in slot 5 holds no such
    // record and still gets a zero, so that the columns line up.
    EXPECT_EQ(CqdwebApp::GetAllTubesRecordValues(225, 1, 40960), "5,0.000000,6,1.500000");
}

TEST_F(WebTest, RecordValuesAtTheLargestCountReadNoMoreThanTheAnswerHolds)
{
    ScriptedApp& gas = add(AppType::OrificeRun);
    ScriptedApp& liquid = add(AppType::LiquidRun);
    gas.put(205, 0, 1.5f);
    for (u32 age = 0; age < 400; ++age)
        liquid.put(205, age, 123456.5f);

    // "1.500000", then "0.000000" for the records that the run does not hold: 910 of them and their commas are the
    // most that stay below 8192 bytes.
    const auto one = CqdwebApp::GetTubeRecordValues(5, 205, 0xFFFF, 8192);
    ASSERT_TRUE(one.has_value());
    // 910 values of 9 characters, less the last comma, make 8189. One more value would make 8198.
    EXPECT_EQ(one->size(), 910 * 9 - 1);
    EXPECT_THAT(*one, StartsWith("1.500000,0.000000,"));
    // Reading has to stop once the answer is full; going on to the requested 65,535 records would
    // block the device for nothing.
    EXPECT_LE(gas.arrays[205].reads, 911u);

    // A run has 4096 bytes, in which 292 of "123456.500000," fit; the other run shows as many.
    const auto all = CqdwebApp::GetAllTubesRecordValues(205, 0xFFFF, 40960);
    ASSERT_TRUE(all.has_value());
    // Each run gives its slot and 292 values, 293 fields in all. Two runs make 586 fields with 585
    // commas between them.
    EXPECT_EQ(std::ranges::count(*all, ','), 2 * (1 + 292) - 1);
    EXPECT_THAT(*all, StartsWith("5,1.500000,0.000000,"));
    EXPECT_THAT(*all, HasSubstr(",0.000000,6,123456.500000,"));
    EXPECT_LE(liquid.arrays[205].reads, 293u);
}

TEST_F(WebTest, ATanksSeverityIsThatOfItsWorstAlarm)
{
    ScriptedApp& tanks = add(AppType::TankGauge);
    tanks.put(107, 0, u8{2});
    tanks.put(117, 1, RegText("Oil"));
    // A head of 28 bytes, with the number of alarms at byte 26, is followed by 97 bytes for each
    // alarm. The alarm's register address stands at byte 8 of its entry and its priority at byte
    // 95.
    std::array<u8, 28 + 3 * 97> list{};
    list[26] = 3;
    const std::array<u8, 3> arrayIndexPriority[] = {{103, 11, 200}, {105, 4, 99}, {103, 5, 255}};
    for (size_t at = 28; const auto& [array, index, priority] : arrayIndexPriority) {
        store(list, std::array<u8, 3>{5, array, index}, at + 8);
        list[at + 95] = priority;
        at += 97;
    }
    add(AppType::Alarms).put(glossary::alarmApp::activeReports.array, 0, list);

    const TankSeverity severity = CqdwebApp::GetHighestTankSeverity("Oil,5");
    // Two of the three listed alarms count for this tank; the remaining one must not add to its
    // number.
    EXPECT_EQ(severity.alarms, 2u);
    EXPECT_EQ(severity.highestLevel, 3u);
    // The tank's name is compared with its letter case, so this one is not found and has no
    // alarms.
    EXPECT_EQ(CqdwebApp::GetHighestTankSeverity("OIL,5").alarms, 0u);
}

} // namespace
} // namespace qd::test
