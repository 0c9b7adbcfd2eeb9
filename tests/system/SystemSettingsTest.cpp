/*
 * Exercises the system app, app 0, through its registers, files and services on a test device. A
 * register address reads as app, array and index; the tests write one, then check the returned
 * byte count, the value read back, the stored file or the state after another boot. A count of 0
 * stands for a refused write, so the counts matter as much as the values. Many cases need a step,
 * a shutdown or a boot between a change and its check, and moving one of these changes what is
 * tested.
 */
#include "framework/AppLifecycle.h"
#include "platform/Inputs.h"
#include "platform/Memory.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "system/SystemDevice.h"
#include "system/SystemRegisters.h"

#include <filesystem>
#include <fstream>

namespace qd::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::Pair;
using SystemSettings = SystemDevice;

/// An array that the system app does not have.
constexpr u32 noSuchArray = 22;

TEST_F(SystemSettings, AFreshDeviceHasItsFilesAndDefaults)
{
    EXPECT_EQ(fileSizeOf("\\System.cfg"), 627u);
    EXPECT_EQ(fileSizeOf("\\System.dat"), 43u);
    EXPECT_EQ(fileSizeOf("\\Event.log"), 170000u);
    EXPECT_THAT(systemLog(), Contains("No System Config File"));
    EXPECT_THAT(systemLog(), Contains("System Startup:7310900-001/Quendaris 32 Bit ZLM"));

    // The second value is the size the read reports, and registers differ in what they count:
    // "7310900" gives 8, its 7 characters and a terminator, "03/26/15" gives 8 with no terminator,
    // and the board name gives its whole field of 65.
    EXPECT_THAT(textOf({0, 0, 0}), Pair("7310900", 8));
    EXPECT_THAT(textOf({0, 0, 2}), Pair("Quendaris 32 Bit ZLM", 21));
    EXPECT_THAT(textOf({0, 0, 4}), Pair("QUENDARIS ", 11));
    EXPECT_THAT(textOf({0, 0, 5}), Pair("Measurement and Control", 25));
    EXPECT_THAT(textOf({0, 0, 24}), Pair("03/26/15", 8));
    EXPECT_THAT(textOf({0, 0, 27}), Pair("0.0", 3));
    EXPECT_THAT(textOf({0, 0, 31}), Pair("QD-SOFT-BOARD-01", 65));
    EXPECT_EQ(textOf({0, 0, 20}).second, 0u);
    EXPECT_EQ(textOf({0, 7, 2}).second, 0u);
    EXPECT_EQ(textOf({0, 15, 0}).second, 65u);
    EXPECT_EQ(textOf({0, 15, 500}).second, 0u);
    EXPECT_EQ(regU16({0, 8, 10}), 1799);
    EXPECT_EQ(regU32({0, 9, 10}), 1427414390u);
    EXPECT_EQ(getRegisterType(0, noSuchArray), RegTypeInvalid);
    EXPECT_TRUE(services().isRunning(Service::File) && services().isRunning(Service::Bluetooth));
    EXPECT_FALSE(services().isRunning(Service::Ftp) || services().isRunning(Service::Telnet));
}

// Pins the byte layout of the stored configuration, so moving a field breaks this test even if the
// registers still agree with each other.
TEST_F(SystemSettings, SettingsLieAtTheirOffsetsAndSurviveAPowerCut)
{
    // The name is upper-cased and padded to 10 characters; with its terminator that makes the 11
    // bytes reported, so the next field starts at 3 + 11 = 14.
    EXPECT_EQ(writeText({0, 0, 4}, "well 7"), 11u);
    EXPECT_EQ(writeText({0, 0, 30}, "North pad"), 65u);
    writeText({0, 0, 10}, "third spare");
    writeText({0, 0, 21}, "scratch");
    writeRegU8({0, 7, 27}, 1);
    writeRegU16({0, 8, 8}, 300);
    writeRegU32({0, 9, 29}, 77);
    writeRegFloat({0, 10, 3}, 11.25f);
    writeRegU8({0, 7, 14}, 0);
    // No orderly stop happens here, so whatever the file holds afterwards was stored without one.
    device.cutPower();
    device.boot();

    const std::vector<u8> file = *fileReadAll("\\System.cfg");
    const auto textAt = [&](size_t offset) { return textIn(ConstBytes(file).subspan(offset)); };
    // The first three bytes are 0, 10, 0; the mask drops the fourth, which is already the first
    // letter of the name at offset 3.
    EXPECT_EQ(load<u32>(file) & 0xFFFFFF, 10u << 8);
    EXPECT_EQ(textAt(3), "WELL 7    ");
    EXPECT_EQ(textAt(14), "North pad               ");
    EXPECT_EQ(textAt(484), textAt(14));
    EXPECT_EQ(textAt(179), "third spare");
    EXPECT_EQ(load<u32>(file, 315), 10800u);
    EXPECT_EQ(load<u16>(file, 321), 300);
    EXPECT_EQ(load<float>(file, 323), 11.25f);
    EXPECT_EQ(load<u32>(file, 615), 77u);
    EXPECT_EQ(file[619], 1);
    EXPECT_TRUE(services().isRunning(Service::Ftp));
    // This text is the counterexample: it was accepted like the others but does not outlive the
    // power cut.
    EXPECT_EQ(regString({0, 0, 21}), "");
}

TEST_F(SystemSettings, ACutShortOrGarbledConfigurationStillBoots)
{
    // The files are replaced only while the device is down, so that the next boot is what reads
    // them. Both files get the same bytes.
    const auto bootWith = [&](std::vector<u8> content) {
        device.shutDown();
        fileReplace("\\System.cfg", content);
        fileReplace("\\System.dat", content);
        device.boot();
        device.step(2);
    };
    // Six bytes hold just the three leading bytes and a name. Fields past the end of the file must
    // still come up with usable values, such as the 11.9 below.
    bootWith({0, 10, 0, 'A', 'B', 0});
    EXPECT_EQ(regString({0, 0, 4}), "AB");
    EXPECT_EQ(regFloat({0, 10, 2}), 11.9f);

    // 700 bytes is longer than the 627 of a regular file, so this covers surplus content as well.
    // A stored 0 in {0, 8, 12} comes up as 400, while 65535 is taken as it is.
    for (const u8 filler : {u8{0xFF}, u8{0}}) {
        std::vector<u8> garbled(700, filler);
        garbled[0] = 0;
        bootWith(garbled);
        EXPECT_EQ(regU16({0, 8, 12}), filler ? 65535 : 400);
        postSystemEvent(0, 1, "still works", RegTypeUCHAR, 0, {}, {});
        EXPECT_EQ(getRegisterSize(SystemRegister::allEvents.app, SystemRegister::allEvents.array),
                  filler ? 425u : 850u);
        // Sweeps past the arrays and indices in use; records are asked for at index 0 only. No
        // answer may claim more bytes than a register value can hold.
        for (u32 array = 0; array < 40; ++array) {
            for (u32 index = 0; index < (getRegisterType(0, array) == RegTypeRECORD ? 1 : 40); ++index)
                EXPECT_LE(textOf({0, array, index}).second, regValueSize);
        }
    }
}

TEST_F(SystemSettings, SecurityCodesComeFromTheSettingsAndAreGuardedByTheSwitch)
{
    // The old files go and settings.ini is written before the boot, which then takes the level 1
    // code from it.
    device.shutDown();
    deleteTree("");
    std::ofstream(board().boardFile("settings.ini")) << "security_code = 4711\n";
    device.boot();
    EXPECT_EQ(getSecurityCodeLevel1(), "4711");

    // Six digits are cut to four, and 4 characters plus a terminator give the 5. The code cannot
    // be read back through its register, hence the size 0 and the check through
    // getSecurityCodeLevel2 further down.
    EXPECT_EQ(writeText({0, 0, 7}, "123456"), 5u);
    EXPECT_EQ(textOf({0, 0, 7}).second, 0u);
    inputs().set("security_switch", "on");
    device.step();
    // With the switch on the write is refused, and the level 2 code is still the 1234 set before.
    EXPECT_EQ(writeText({0, 0, 7}, "9999"), 0u);
    EXPECT_EQ(getSecurityCodeLevel2(), "1234");

    writeRegU8({0, 21, 0}, 1);
    device.step();
    using std::filesystem::perms;
    // The comparison is exact: both copies of the file must give the owner read and write, and
    // nobody else anything.
    for (const char* file : {"/fs/qdData/System.cfg", "/fs/Flash/qdCold/System.cfg"})
        EXPECT_EQ(std::filesystem::status(device.root() + file).permissions(), perms::owner_read | perms::owner_write);
}

TEST_F(SystemSettings, SettingTheClockTellsTheLogAndTheMeterRuns)
{
    device.addApp(AppType::OrificeRun);
    const LocalSeconds before = nowSeconds();
    // The counts are the text length plus 1: 15 + 1 and 17 + 1. Both texts name the same moment
    // with different separators, so the second leaves one log line and one notice in place.
    EXPECT_EQ(writeText({0, 0, 3}, "3/7/24 13:05:09"), 16u);
    EXPECT_EQ(writeText({0, 0, 3}, "03-07-24T13.05.09"), 18u);
    EXPECT_EQ(regU32({0, 9, 0}), 1709816709u);
    EXPECT_EQ(linesOf("Date/Time Set From"), 1);
    EXPECT_THAT(neighbours.notices, ElementsAre(SystemNotice{1, before, 1709816709}));

    // Each text breaks one rule: nothing there, no date, no year, a time that is no number, month
    // 0, day 32, a year of four digits, hour 24.
    for (const char* text :
         {"", "noon", "3/7", "3/7/24 noon", "0/7/24 1:2:3", "3/32/24 1:2:3", "3/7/2024 1:2:3", "3/7/24 24:0:0"})
        EXPECT_EQ(writeText({0, 0, 3}, text), 0u) << text;
    // The write reports its 2 bytes although 13 changes nothing in the date and time read next.
    EXPECT_EQ(writeRegU16({0, 8, 2}, 13), 2u);
    EXPECT_THAT(textOf({0, 0, 3}), Pair("03/07/24 13:05:09", 17));

    writeRegU16({0, 8, 4}, 0x0100 + 9); // only the low byte counts
    writeRegU8({0, 7, 15}, 1);
    writeRegU8({0, 7, 16}, 1);
    EXPECT_EQ(regString({0, 0, 3}), "07.03.24 09:05:09");
    // Order 2 puts the year first. The separator code 200 falls back to the slash, while the time
    // has its own separator code in {0, 7, 17}.
    writeRegU8({0, 7, 15}, 2);
    writeRegU8({0, 7, 16}, 200);
    writeRegU8({0, 7, 17}, 1);
    EXPECT_EQ(regString({0, 0, 24}) + "|" + regString({0, 0, 23}), "24/03/07|09.05.09");

    // A date alone is its midnight; a time cut short has its other fields 0.
    EXPECT_EQ(writeText({0, 0, 3}, "3/8/24"), 7u);
    EXPECT_EQ(regString({0, 0, 24}) + "|" + regString({0, 0, 23}), "24/03/08|00.00.00");
    EXPECT_EQ(writeText({0, 0, 3}, "3/8/24 13:05"), 13u);
    EXPECT_EQ(regString({0, 0, 23}), "13.05.00");
}

TEST_F(SystemSettings, NetworkSettingsAreKeptInTheRegistry)
{
    using namespace std::string_view_literals;
    EXPECT_EQ(writeText({0, 0, 12}, "192.168.1.5"), 11u);
    writeText({0, 0, 15}, "pad-12");
    device.restart();
    EXPECT_THAT(textOf({0, 0, 12}), Pair("192.168.1.5", 11));
    EXPECT_THAT(textOf({0, 0, 15}), Pair("pad-12", 6));

    // The value is a list of two texts with a zero byte between them. The sv suffix keeps what
    // follows that byte, and the literal is split because \010 would be read as a single octal
    // escape. Only the first address is shown.
    registry().setText(RegistryKey::tcpIp, "DhcpIPAddress",
                       "10.0.0.7\0"
                       "10.0.0.8"sv);
    writeRegU32({0, 9, 7}, 1);
    EXPECT_EQ(regString({0, 0, 12}), "10.0.0.7");

    // A setting that cannot be kept is refused.
    const std::filesystem::path file = board().boardFile("registry.ini");
    std::filesystem::remove(file);
    // A folder in the place of registry.ini keeps the file from being written, so each of these
    // four writes has to answer 0.
    std::filesystem::create_directory(file);
    EXPECT_EQ(writeText({0, 0, 12}, "192.168.1.6"), 0u);
    EXPECT_EQ(writeText({0, 0, 15}, "pad-13"), 0u);
    EXPECT_EQ(writeRegU32({0, 9, 8}, 1), 0u);
    EXPECT_EQ(writeRegU8({0, 7, 12}, 0), 0u);
    std::filesystem::remove(file);
}

TEST_F(SystemSettings, ReferenceBShowsARegisterButNeverItself)
{
    const u8 slot = device.addApp(AppType::OrificeRun);
    writeRegU32({slot, 1, 0}, 42);
    writeRegister({0, 13, 1}, bytesOf(RegAddr{slot, 1, 0}));
    EXPECT_THAT(textOf({0, 0, 25}), Pair("42", 2));
    EXPECT_EQ(regU32({0, 9, 18}), RegTypeULONG);
    EXPECT_EQ(regU8({0, 7, 18}), 1);

    // One address is the display register itself, the other the register that holds the reference.
    // Following either would lead back to the start, so the text is empty instead.
    for (const RegAddr loop : {RegAddr{0, 0, 25}, RegAddr{0, 13, 1}}) {
        writeRegister({0, 13, 1}, bytesOf(loop));
        EXPECT_EQ(textOf({0, 0, 25}).second, 0u);
    }
}

TEST_F(SystemSettings, DeploymentStatusCarriesATwelveHourTime)
{
    const auto system = getAppAs<CsysApp>(0);
    // The clock is set first because the status takes its time stamp from it. Hour 13 becomes 1
    // PM, and single digits are padded with a space.
    system->SetDateTime(timeOf("03/07/24 13:05:09"));
    system->SetDeployStatus("SUCCESS", CsysApp::DeployStatus::Success);
    EXPECT_EQ(regString({0, 0, 29}), "3/7/2024  1: 5: 9 PM");
    EXPECT_EQ(regU8({0, 7, 26}), 1);

    system->SetDateTime(timeOf("03/07/24 00:30:00"));
    // 70 characters are cut to the 64 that the text register keeps.
    system->SetDeployStatus(std::string(70, 'x'), CsysApp::DeployStatus::Error);
    EXPECT_EQ(regString({0, 0, 29}), "3/7/2024  0:30: 0 AM");
    EXPECT_EQ(regString({0, 0, 28}), std::string(64, 'x'));

    system->SetDateTime(timeOf("03/07/24 12:00:00"));
    system->SetDeployStatus("SUCCESS", CsysApp::DeployStatus::Success);
    EXPECT_EQ(regString({0, 0, 29}), "3/7/2024 12: 0: 0 PM") << "noon";
}

TEST_F(SystemSettings, DumpFoldersArePrunedFromTheFirstName)
{
    for (const char* name : {"Ce3-1", "Ce1-1", "Ce2-1", "Other"})
        fileReplace(std::string("\\Flash\\Dumpfiles\\") + name + "\\dump", {}, PathKind::Absolute);
    // The register reads as the number of dump folders and, when written, gives how many may stay.
    // 65535 removes none and reads back 3, as "Other" does not count; 1 then removes Ce1-1 and
    // Ce2-1.
    writeRegU16({0, 8, 13}, 0xFFFF);
    EXPECT_EQ(regU16({0, 8, 13}), 3);
    writeRegU16({0, 8, 13}, 1);
    EXPECT_THAT(findFilesIn("\\Flash\\Dumpfiles", PathKind::Absolute),
                ElementsAre(testing::Field(&FileInfo::name, "Ce3-1"), testing::Field(&FileInfo::name, "Other")));
}

TEST_F(SystemSettings, TheMemoryDivisionMovesToWhatIsAsked)
{
    constexpr u32 wanted = 5'000'000;
    writeRegU32({0, 9, 2}, wanted);
    // The tolerance is centred one page above the request, so the result may lie from the request
    // itself up to two pages more, but not below it.
    EXPECT_NEAR(regU32({0, 9, 2}), wanted + Memory::pageSize, Memory::pageSize);
    const u32 pages = memory().storePages();
    // A size that cannot be met leaves the division where it was.
    writeRegU32({0, 9, 1}, 0xFFFFFFFF);
    EXPECT_EQ(memory().storePages(), pages);
    writeRegU32({0, 9, 1}, wanted);
    EXPECT_NEAR(regU32({0, 9, 1}), wanted, wanted / 10);
}

} // namespace
} // namespace qd::test
