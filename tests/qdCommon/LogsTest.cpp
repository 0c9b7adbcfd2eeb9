/*
 * Pins down three kinds of log by the exact bytes they leave on disk. The system and app logs are
 * rings of 100-byte records followed by a 10-byte counter of the records written, while the
 * startup log is plain text that grows. WithFiles supplies the board and reads the files back.
 */
#include "qdCommon/Logs.h"

#include "WithFiles.h"

#include <thread>

namespace qd {
namespace {

using Logs = test::WithFiles;

TEST_F(Logs, TheSystemLogIsARingOfAHundredRecords)
{
    setLocalTime(951782400);
    // No log file exists yet, so this writes nothing: the counter below stands at 1, not 2.
    writeSystemLogIfExists("lost");
    writeSystemLog(std::string(120, 'x'));
    const std::string file = get("\\qdData\\System.log");
    // A record is 18 characters of time, 80 of message and a line end, so the 120 letters are cut
    // to 80.
    EXPECT_EQ(file.substr(0, 100), "02/29/00 00:00:00 " + std::string(80, 'x') + "\r\n");
    EXPECT_EQ(file.substr(10000), "1         ");
    EXPECT_FALSE(readSystemLog(1));

    // The 101st message overwrites the first, so ages run from 0, the newest, to 99.
    for (int i = 2; i <= 101; ++i)
        writeSystemLog(std::to_string(i));
    EXPECT_EQ(readSystemLog(0)->message(), "101");
    EXPECT_EQ(readSystemLog(99)->message(), "2");
    EXPECT_FALSE(readSystemLog(100));
}

TEST_F(Logs, NoMessageIsLostBetweenThreads)
{
    const auto writeMany = [] {
        for (int i = 0; i < 100; ++i)
            writeSystemLog("message");
    };
    std::thread other(writeMany);
    writeMany();
    other.join();
    // The ring holds only 100 records, so it is the counter that proves both threads' messages
    // arrived.
    EXPECT_EQ(get("\\qdData\\System.log").substr(10000), "200       ");
}

TEST_F(Logs, TheStartupLogGrowsByLines)
{
    setLocalTime(0);
    writeStartupLog("one");
    writeStartupLog("two");
    EXPECT_EQ(get("\\qdData\\Startup.log"), "01/01/70 00:00:00 one\n01/01/70 00:00:00 two\n");
}

TEST_F(Logs, AnAppLogSplitsMessagesAndKeepsItsCounterWhenResized)
{
    CqdAppLog log("\\Comm-1", "Error.log", 20);
    // 120 letters take two records, 160 take two and the empty text none, so the counter stands at
    // 4.
    EXPECT_TRUE(log.Write(std::string(120, 'a')) && log.Write(std::string(160, 'b')) && log.Write(""));
    const std::string continued = std::string(18, ' ') + std::string(40, 'a') + std::string(40, '\0') + "\r\n";

    for (const u32 records : {50, 3}) {
        ASSERT_TRUE(log.Open(records));
        const std::string file = get(log.Path());
        EXPECT_EQ(file.substr(100, 100), continued);
        EXPECT_EQ(file.find("4    "), records * 100);
        EXPECT_EQ(file.size(), records * 100 + 10);
    }
}

TEST_F(Logs, AnAppLogTooShortForARecordCountsAsMissing)
{
    for (const size_t size : {0, 5, 109}) {
        // One record and the counter need 110 bytes, so even 109 is one short.
        put("\\qdData\\Security.log", std::string(size, '7'));
        CqdAppLog log;
        EXPECT_FALSE(log.SetPath("Security.log"));
        EXPECT_FALSE(log.Write("too early"));
        EXPECT_TRUE(log.Open(2) && log.Write("login"));
        EXPECT_EQ(log.NextSequence(), 1u);
        EXPECT_EQ(log.Read(0)->message(), "login");
    }
}

} // namespace
} // namespace qd
