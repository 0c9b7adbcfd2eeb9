/*
 * Checks the operations that web pages call by slot number or path: calibration of a meter run's
 * inputs, record values, packet logs, directory lists, file reading, and the lists made from
 * register maps and request blocks. Scripted apps stand in for the run, the I/O app and the
 * communications app, so a test fills their registers or folder first and then compares the
 * returned text. Refusals come back as 0, an empty text or an error text, depending on the
 * operation. Several tests also make sure that a refused call has changed nothing.
 */
#include "qdCommon/Files.h"
#include "system/security/SecurityFile.h"
#include "system/security/WebUsersFile.h"
#include "web/WebFixture.h"
#include "web/records/RecordsApi.h"

#include <fmt/format.h>
#include <fstream>

namespace qd::test {
namespace {

using testing::ElementsAre;

/// A meter run in slot 5 whose static pressure and temperature come from the I/O app in slot 6.
struct Calibration : WebTest {
    Calibration()
    {
        // The run holds the addresses of its inputs, and these lead to channels 1 and 2 of array 4
        // in slot 6. A calibration asked of the run ends up at the I/O app under that channel
        // number.
        run.put(4, 0, RegAddr(6, 4, 1));
        run.put(4, 2, RegAddr(6, 4, 2));
        io.put(4, 1, StatusFloat{});
        io.put(4, 2, StatusFloat{});
        // The batches arrive here as records of 64 bytes, one index for a channel.
        io.arrays[250] = {RegTypeRECORD, 64};
    }
    BatchCalibration batchOf(u16 channel) { return load<BatchCalibration>(io.arrays[250].values[channel]); }

    // The order of these two members decides their slots. Swapped, the addresses written in the
    // constructor would point at the wrong app.
    ScriptedApp& run = add(AppType::OrificeRun);
    ScriptedApp& io = add(AppType::Io);
};

TEST_F(Calibration, PointsFillTheFivePlacesAsTheirNumberSays)
{
    // Three points go to places 0, 2 and 4, and the places between stay zero. A single point, as
    // in the next call, goes to place 0.
    ASSERT_EQ(webAppBatchCals(5, 1, 3, "0,0.1~50,50.2~100,99.5"), 1);
    BatchCalibration batch = batchOf(1);
    EXPECT_EQ(batch.pointCount, 3u);
    EXPECT_THAT(batch.points, ElementsAre(ElementsAre(0, 0.1f), ElementsAre(0, 0), ElementsAre(50, 50.2f),
                                          ElementsAre(0, 0), ElementsAre(100, 99.5f)));
    ASSERT_EQ(webAppBatchCals(5, 2, 1, "-5.5,-5"), 1);
    EXPECT_THAT(batchOf(2).points[0], ElementsAre(-5.5f, -5));

    // Anything but exactly the announced pairs of plain numbers is refused, and nothing reaches the I/O app.
    io.arrays[250].values.clear();
    // In order: a blank, a missing pair, a trailing separator, a missing second and first number,
    // a third number, an exponent, and an empty text. Two points are refused even when both pairs
    // are there.
    for (const auto& [points, text] :
         std::initializer_list<std::pair<int, std::string_view>>{{3, "0,0.1~50, 50.2~100,99.5"},
                                                                 {3, "0,0.1~50,50.2"},
                                                                 {1, "1,2~"},
                                                                 {1, "1,"},
                                                                 {1, ",2"},
                                                                 {1, "1,2,3"},
                                                                 {1, "1e3,2"},
                                                                 {2, "1,2~3,4"},
                                                                 {5, ""}}) {
        EXPECT_EQ(webAppBatchCals(5, 1, points, text), 0) << text;
    }
    // The run has no input 4 to calibrate.
    EXPECT_EQ(webAppBatchCals(5, 4, 1, "1,2"), 0);
    EXPECT_EQ(webAppBatchCals(4, 1, 1, "1,2"), 0) << "no meter run";
    EXPECT_TRUE(io.arrays[250].values.empty());
}

TEST_F(Calibration, ChecksTakeOneToElevenPairsAndInputValuesOnlyItsParameterSix)
{
    std::vector<std::string> pairs;
    for (int i = 0; i < 12; ++i)
        pairs.push_back(fmt::format("{},{}", i, i));
    EXPECT_EQ(webAppBatchCalChecks(5, 0, 12, fmt::format("{}", fmt::join(pairs, "~"))), 0);
    pairs.pop_back();
    EXPECT_EQ(webAppBatchCalChecks(5, 0, 11, fmt::format("{}", fmt::join(pairs, "~"))), 0)
        << "the scripted run takes no checks";
    EXPECT_EQ(webAppBatchCalChecks(4, 0, 1, "1,1"), 0);

    // The index is the input number times 16 plus the parameter: input 1 and parameter 6 give 22,
    // the index read back at the end.
    io.put(209, 1 * 16 + 6, 1.25f);
    EXPECT_EQ(webAppCalGetTube(5, 1, 6), "1.250000");
    EXPECT_EQ(webAppCalSetTube(5, 1, 6, "2.5"), "1");
    EXPECT_EQ(webAppCalGetTube(5, 1, 6), "2.500000");
    // The whole text must be a number; reading "2.5" and dropping the x would not do.
    EXPECT_EQ(webAppCalSetTube(5, 1, 6, "2.5x"), "Error in setting Cal Tube");
    EXPECT_EQ(webAppCalSetTube(5, 1, 5, "2.5"), "Error in setting Cal Tube");
    EXPECT_EQ(webAppCalGetTube(5, 1, 5), "Error in getting Cal Tube");
    EXPECT_EQ(webAppCalGetTube(5, 3, 6), "Error in getting Cal Tube");
    // Holds the value of the one accepted call, in the I/O app and not in the run.
    EXPECT_EQ(regFloat({6, 209, 22}), 2.5f);
}

TEST_F(WebTest, RecordValuesOfOneRunOrOfAllComeWithTheirErrorTexts)
{
    ScriptedApp& run = add(AppType::OrificeRun);
    // Gives 0, 1.5 and 3, so that a value's place in the answer shows which index it came from.
    for (u32 index = 0; index < 3; ++index)
        run.put(205, index, 1.5f * index);
    EXPECT_EQ(webAppGetTubeRecVal(5, 205, 3), "0.000000,1.500000,3.000000");
    // The answer for all runs puts the slot before the values, which the answer for one run leaves
    // out.
    EXPECT_EQ(webAppGetAllTubesRecVal(205, 2), "5,0.000000,1.500000");
    EXPECT_EQ(webAppGetTubeRecVal(5, 205, 0), "Error while fetching tube record");
    EXPECT_EQ(webAppGetTubeRecVal(4, 205, 1), "Error while fetching tube record");
    // The run has nothing in array 206, and an error text comes instead of an empty list.
    EXPECT_EQ(webAppGetAllTubesRecVal(206, 1), "Error while fetching all tubes' record");
    EXPECT_EQ(webAppGetAllTubesDayRecVal(2, "Pad", "Station"), "Error while fetching all tubes' day record")
        << "no facility app";
}

/// A communications app in slot 5 (a tank gauge is one), with its own folder.
struct CommunicationsApp : WebTest {
    CommunicationsApp()
    {
        // Register 6 selects the protocol, which decides how map and request files are read.
        // Register 19 is the number of log records to show. The tests change both.
        app.put(0, 6, u8{1});
        app.put(0, 19, u8{200});
        app.arrays[3] = {RegTypeSTRING, 65};
        // The app's folder goes in as text, after the array has been given its type and size in
        // the line before.
        app.WriteRegister(3, 0, bytesOf(RegText(folder)));
    }

    void writeFile(std::string_view name, ConstBytes bytes) { ASSERT_TRUE(fileReplace(joinPath(folder, name), bytes)); }

    // Must stay ahead of `folder`, which is initialised from it.
    ScriptedApp& app = add(AppType::TankGauge);
    const std::string folder = app.AppDir();
};

TEST_F(CommunicationsApp, PacketLogGivesItsWrittenRecordsWhileTheFileFits)
{
    // A record is 98 characters padded with blanks, then CR and LF: 100 bytes. The record numbered
    // `blank` is 100 zero bytes, as if not yet written, and ten bytes that make no whole record
    // close the file.
    const auto log = [](u32 records, u32 blank) {
        std::string bytes;
        for (u32 i = 0; i < records; ++i)
            bytes += i == blank ? std::string(100, '\0') : fmt::format("{:<98}\r\n", fmt::format("record {}", i));
        return bytes + std::string(10, '7');
    };
    const std::string file = log(200, 3);
    writeFile("Packet.log", bytesOfText(file));
    const std::string text = webAppGetPacketLogData(5);
    // 200 records less the blank one; the ten closing bytes are left out as well.
    EXPECT_EQ(text.size(), 199 * 100u);
    // Record 4 moves up into the place of the blank record 3.
    EXPECT_EQ(text.substr(300, 100), file.substr(400, 100));

    app.put(0, 19, u8{2});
    EXPECT_EQ(webAppGetPacketLogData(5), file.substr(0, 200));
    app.put(0, 19, u8{0});
    EXPECT_EQ(webAppGetPacketLogData(5), "");
    // The limit is raised to 250 and no record is blank, since 300 lies past the end. So the size
    // alone is the reason for the empty answer: 20010 bytes were accepted above, and these are
    // 20110.
    app.put(0, 19, u8{250});
    writeFile("Packet.log", bytesOfText(log(201, 300)));
    EXPECT_EQ(webAppGetPacketLogData(5), "") << "larger than the page's buffer";
    EXPECT_EQ(webAppGetPacketLogData(4), "") << "no communications app";
}

TEST_F(CommunicationsApp, FileListsTakeThePatternAndStayBelowTheDataRoot)
{
    for (const std::string_view name : {"b.mrm", "a.MRM", "c.txt", ".hidden.mrm"})
        writeFile(name, bytesOfText("x"));
    ASSERT_TRUE(dirCreateTree(joinPath(folder, "sub.mrm")));
    // The extension matches in either case and the names come sorted. The hidden file is left out,
    // and so is the directory whose name ends in .mrm.
    EXPECT_EQ(webAppGetDirectoryFileList(5, "", "mrm"), "a.MRM~b.mrm");
    EXPECT_EQ(webAppGetDirectoryFileList(5, "", ""), "a.MRM~b.mrm~c.txt");
    EXPECT_EQ(webAppGetDirectoryFileList(9, "", ""), "");

    ASSERT_TRUE(dirCreateTree("\\Logs"));
    ASSERT_TRUE(fileReplace("\\Logs\\one.log", bytesOfText("1")));
    // Slot 0 with a folder name reads below the data root. The leading backslash makes no
    // difference, as the next call shows.
    EXPECT_EQ(webAppGetDirectoryFileList(0, "\\Logs", "log"), "one.log");
    EXPECT_EQ(webAppGetDirectoryFileList(0, "Logs", "log"), "one.log");
    // Paths that climb are refused with either kind of slash, also when they begin in a folder
    // that exists.
    for (const std::string_view outside : {"..", "\\Logs\\..\\..", "Logs/../../Flash"})
        EXPECT_EQ(webAppGetDirectoryFileList(0, outside, ""), "") << outside;
    // The extension becomes part of a search pattern, so wildcards and path parts in it give an
    // empty list.
    for (const std::string_view extension : {"..\\*", "log\\..", "*"})
        EXPECT_EQ(webAppGetDirectoryFileList(0, "\\Logs", extension), "") << extension;
}

TEST_F(WebTest, AFileIsReadWholeFromAnAbsolutePathThatDoesNotClimb)
{
    ASSERT_TRUE(fileReplace("\\Flash\\note.txt", bytesOfText("line 1\r\nline 2"), PathKind::Absolute));
    EXPECT_EQ(webAppReadFile("\\Flash\\note.txt"), "line 1\r\nline 2");
    // Forward slashes, doubled ones and other letter case all lead to the same file.
    EXPECT_EQ(webAppReadFile("/flash//NOTE.txt"), "line 1\r\nline 2");
    ASSERT_TRUE(fileReplace("\\Flash\\empty.txt", {}, PathKind::Absolute));
    // An empty file answers like a missing one. A path without a leading slash is refused, and so
    // is one with "..", even where it would end at a file that exists.
    for (const std::string_view refused :
         {"\\Flash\\empty.txt", "\\Flash\\missing.txt", "Flash\\note.txt", "\\Flash\\web\\..\\note.txt", ""})
        EXPECT_EQ(webAppReadFile(refused), fmt::format("Error while reading file {}", refused));

    // A page answers at most 1 MiB: a larger file is refused before it is read.
    const std::string largest(1 << 20, 'a');
    ASSERT_TRUE(fileReplace("\\SD Card\\largest.txt", bytesOfText(largest), PathKind::Absolute));
    ASSERT_TRUE(fileReplace("\\SD Card\\larger.txt", bytesOfText(largest + 'a'), PathKind::Absolute));
    // Exactly 1048576 bytes are still answered; one byte more is not.
    EXPECT_EQ(webAppReadFile("\\SD Card\\largest.txt"), largest);
    EXPECT_EQ(webAppReadFile("\\SD Card\\larger.txt"), "Error while reading file \\SD Card\\larger.txt");
}

TEST_F(WebTest, TheWebUsersAndTheSecurityFileAreNeverHandedToAPage)
{
    // The users' password digests and the security keys are secrets even to an administrator, who manages the users
    // through their own requests; wherever a copy of either lies, and however its name is written.
    const std::string users = dataPath(webUsersPath), security = dataPath(securityFilePath);
    ASSERT_TRUE(fileReplace(webUsersPath, bytesOfText("raviz digest")));
    ASSERT_TRUE(fileReplace(securityFilePath, bytesOfText("keys")));
    ASSERT_TRUE(fileReplace("\\Flash\\copy\\WebUser.CFG", bytesOfText("raviz digest"), PathKind::Absolute));
    // The names differ in slashes, letter case and folder, and the last is a copy outside the data
    // folder. So the file name has to be compared without regard to case, after the path has been
    // taken apart. The answer is the same as for a file that does not exist.
    for (const std::string& secret :
         {users, security, std::string("\\QDDATA/shared//WEBUSER.cfg"), std::string("\\Flash\\copy\\WebUser.CFG")})
        EXPECT_EQ(webAppReadFile(secret), fmt::format("Error while reading file {}", secret));
}

/// Bytes of a little-endian head, then entries of app, array and index.
std::vector<u8> mapFile(std::vector<u8> head, std::initializer_list<RegAddr> entries)
{
    // The head comes in by value, so a caller's vector stays as it was and can be used for a
    // further file.
    for (const RegAddr entry : entries) {
        const auto bytes = bytesOf(entry);
        head.insert(head.end(), bytes.begin(), bytes.end());
    }
    return head;
}

TEST_F(CommunicationsApp, MapsAndRequestBlocksBecomeListsOfNumbersByTheProtocol)
{
    // Numbers are little-endian: 0x34, 0x12 is 4660, and 0xFF, 0xFF is 65535. The two nines are
    // not shown; in their place comes the number of entries found in the file, here 2.
    writeFile("Slave.mrm", mapFile({1, 0x34, 0x12, 3, 4, 0xFF, 0xFF, 9, 9, 7}, {{4, 7, 300}, {0, 8, 1}}));
    EXPECT_EQ(webAppGetRequestBlocksRegMapsData(5, "Slave.mrm"), "1~4660~3~4~65535~2~7~4~7~300~0~8~1");

    // The bytes 0x10, 0x20, 0xFE, 0xFF appear twice: as 16, 32 and the signed -2, then together as
    // the 32-bit number 4294844432. Further on, 0x9C, 0xFF is -100, while 0x40, 0x9C is read
    // without a sign as 40000.
    std::vector<u8> head = {1, 2, 0, 3, 0x10, 0x20, 0xFE, 0xFF, 8, 9, 0x9C, 0xFF, 12, 13, 16, 0x40, 0x9C, 9, 9, 19};
    writeFile("Host.req", mapFile(head, {{5, 3, 70}}));
    app.put(0, 6, u8{9});
    EXPECT_EQ(webAppGetRequestBlocksRegMapsData(5, "Host.req"),
              "1~2~3~16~32~-2~4294844432~8~9~-100~12~13~8~40000~1~19~5~3~70");
    // This byte is shown halved and rounded down: 16 gave 8 above, and 7 gives 3.
    head[14] = 7;
    writeFile("Host.req", mapFile(head, {}));
    EXPECT_EQ(webAppGetRequestBlocksRegMapsData(5, "Host.req"),
              "1~2~3~16~32~-2~4294844432~8~9~-100~12~13~3~40000~0~19");

    // Shorter than their heads, under another protocol, or named with a path: nothing.
    writeFile("Short.req", std::vector<u8>(15, 1));
    EXPECT_EQ(webAppGetRequestBlocksRegMapsData(5, "Short.req"), "");
    // The same file gave a list under protocol 9, so it is the protocol that makes the answer
    // empty.
    app.put(0, 6, u8{0});
    EXPECT_EQ(webAppGetRequestBlocksRegMapsData(5, "Host.req"), "");
    app.put(0, 6, u8{1});
    EXPECT_EQ(webAppGetRequestBlocksRegMapsData(5, "..\\Scripted\\Slave.mrm"), "");
    EXPECT_EQ(webAppGetRequestBlocksRegMapsData(5, "Missing.mrm"), "");
    EXPECT_EQ(webAppGetRequestBlocksRegMapsData(4, "Slave.mrm"), "");
}

/// A figure of this process's memory from the kernel, in kB.
long memoryKb(std::string_view figure)
{
    std::ifstream status("/proc/self/status");
    for (std::string word; status >> word;) {
        // Labels stand in the file as "VmRSS:" with the number as the next word. Comparing the
        // length keeps a longer label with the same beginning from matching. A figure that is not
        // found gives 0.
        if (word.starts_with(figure) && word.ends_with(':') && word.size() == figure.size() + 1) {
            long kb = 0;
            status >> kb;
            return kb;
        }
    }
    return 0;
}

TEST_F(CommunicationsApp, OfALargeMapOnlyWhatItsListShowsIsRead)
{
    writeFile("Large.mrm", mapFile({1, 0x34, 0x12, 3, 4, 0xFF, 0xFF, 9, 9, 7}, {{4, 7, 300}}));
    constexpr u32 largeSize = 256 << 20; // sparse on the host, and half the board's memory once read
    // Growing the file adds zeros behind the one real entry, and these read as entries of 0, 0, 0.
    ASSERT_TRUE(fileOpen(joinPath(folder, "Large.mrm")).resize(largeSize));
    // The temporary stream is flushed and closed at the end of this statement, so the peak is
    // reset before the next line measures.
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts anew from what is resident now
    const long before = memoryKb("VmRSS");
    const std::string list = webAppGetRequestBlocksRegMapsData(5, "Large.mrm");
    // Reading the whole file would raise the peak by 262144 kB; the limit is 16384 kB.
    EXPECT_LT(memoryKb("VmHWM") - before, 16 * 1024);

    std::string expected = "1~4660~3~4~65535~4000~7~4~7~300";
    // The list ends at 4000 entries however many the file holds. The first is the real one, so
    // 3999 of zeros follow.
    for (int entry = 1; entry < 4000; ++entry)
        expected += "~0~0~0";
    EXPECT_EQ(list, expected);
}

TEST_F(CommunicationsApp, ATankGaugeBlockShowsItsHeadAndItsEightEntries)
{
    std::vector<u8> block(26);
    // Bytes 1 to 26 in order let the expected numbers be traced: 770 is bytes 2 and 3 (3 * 256 +
    // 2), and 202050057 is bytes 9 to 12. Byte 8 is not shown.
    for (u8 i = 0; i < 26; ++i)
        block[i] = i + 1;
    std::initializer_list<RegAddr> entries = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4},
                                              {5, 5, 5}, {6, 6, 6}, {7, 7, 7}, {8, 8, 8}};
    writeFile("Gauge.req", mapFile(block, entries));
    app.put(0, 6, u8{7});
    EXPECT_EQ(webAppGetRequestBlocksRegMapsData(5, "Gauge.req"),
              "1~770~4~5~1798~202050057~13~14~4111~17~18~5139~21~22~6167~25~26~"
              "1~1~1~2~2~2~3~3~3~4~4~4~5~5~5~6~6~6~7~7~7~8~8~8");
    // This protocol wants its eight entries; a block with one is refused whole, not shown in part.
    writeFile("Gauge.req", mapFile(block, {{1, 1, 1}}));
    EXPECT_EQ(webAppGetRequestBlocksRegMapsData(5, "Gauge.req"), "");
}

} // namespace
} // namespace qd::test
