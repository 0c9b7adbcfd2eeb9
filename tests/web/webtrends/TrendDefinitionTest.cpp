#include "TrendWebFixture.h"
#include "web/Api.h"

namespace qd::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

struct TrendDefinitions : TrendWebTest {
    std::string headText = "Well^1^1^0^^^^0^1^1^3^5^7";
    std::vector<std::string> items{
        fmt::format("Pressure^psi^{}^2^0^1.000000^100.000000^0^0^0^0^0", input(0)),
        // The share of samples above a limit that a register holds.
        fmt::format("Above^%^{}^7^4^0.000000^0.000000^0^{}^0^2^", input(1), values),
        // Sampled every 60 s.
        fmt::format("Flow^MCF^{}^2^0^0.000000^0.000000^9^60^^^", input(2)),
    };

    std::string text() const
    {
        std::string all = headText;
        for (const std::string& one : items)
            all += "~" + one;
        return all;
    }

    static std::vector<std::string> fieldsOf(std::string_view text)
    {
        std::vector<std::string> fields;
        for (const std::string_view field : split(text.substr(0, text.find('~')), '^'))
            fields.emplace_back(field);
        return fields;
    }

    static std::vector<u8> bytesAt(const std::vector<u8>& file, size_t offset, size_t count)
    {
        return {file.begin() + static_cast<std::ptrdiff_t>(offset),
                file.begin() + static_cast<std::ptrdiff_t>(offset + count)};
    }

    bool hasRecords(u32 count) { return regU32(column(0, 0, count)) != 0; }
};

TEST_F(TrendDefinitions, ADefinitionRoundTripsAndTheTrendAppRunsIt)
{
    ASSERT_EQ(setUp("Well", headText, items), "0");
    const std::vector<u8> file = definitionFile("Well");
    ASSERT_EQ(file.size(), 84u + 3 * 67);
    EXPECT_EQ(file[0], 7);
    EXPECT_EQ(load<u32>(file, 32), 4u + 4 + 2 + 4); // float, u16, float
    EXPECT_EQ(load<u32>(file, 72), 14u);
    EXPECT_EQ(load<u32>(file, 60), 3u);
    EXPECT_EQ(load<u32>(file, 64), 3u);
    EXPECT_EQ(load<u32>(file, 36), 5u);
    EXPECT_EQ(load<u32>(file, 28), 7u);
    EXPECT_THAT(bytesAt(file, 44, 3), ElementsAre(1, 200, 1));
    EXPECT_EQ(load<u32>(file, 84 + 54), 4u);
    EXPECT_EQ(load<u32>(file, 84 + 67 + 54), 8u);
    EXPECT_EQ(load<u32>(file, 84 + 134 + 54), 10u);
    EXPECT_THAT(bytesAt(file, 84 + 67 + 44, 10), ElementsAre(3, 8, 0, 253, values, 0, 2, 0, 1, 0));
    EXPECT_THAT(bytesAt(file, 84 + 134 + 44, 8), ElementsAre(6, 2, 1, 205, 60, 0, 0, 0));

    const TrendDefinitionText read = readTrendFile(0, "Well");
    EXPECT_EQ(read.error, 0);
    EXPECT_EQ(read.text, text());
    EXPECT_EQ(webAppReadTrendFile(0, "Well"), text());

    device.step(2);
    ASSERT_EQ(setupTrendFile(0, "Well", headText, read.text.substr(read.text.find('~') + 1)), "0");
    std::vector<u8> again = definitionFile("Well");
    EXPECT_NE(load<u32>(again, 40), load<u32>(file, 40)); // the time of its creation
    store(again, load<u32>(file, 40), 40);
    EXPECT_EQ(again, file);

    EXPECT_EQ(webAppGetTrendVariableNames("Well"), "<tf name=\"Well\" desp=\"Well\" maxrecs=\"5\">"
                                                   "<tv dtype=\"6\" id=\"0\" unit=\"psi\">Pressure</tv>"
                                                   "<tv dtype=\"3\" id=\"1\" unit=\"%\">Above</tv>"
                                                   "<tv dtype=\"6\" id=\"2\" unit=\"MCF\">Flow</tv>");
    device.step(3);
    using namespace glossary::trendApp;
    EXPECT_EQ(regU8(trendCount.in(trendsSlot)), 1);
    EXPECT_EQ(regString(trendName.in(trendsSlot)), "Well");
    EXPECT_EQ(regU8(itemCount.in(trendsSlot)), 3);
    EXPECT_TRUE(hasRecords(2));
}

TEST_F(TrendDefinitions, TriggersAreCodesOrARegister)
{
    const struct {
        const char* fields;
        std::vector<u8> stored;
    } written[] = {
        {"3^0^^^", {200, 3, 0, 0, 0, 0, 0}},
        {"7^0^5^3^9", {253, 5, 3, 9, 0, 1, 0}},
        {"8^0^5^3^9", {200, 0, 0, 0, 0, 0, 0}},
        {"-1^0^^^", {200, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : written) {
        ASSERT_EQ(setupTrendFile(0, "Trigger", fmt::format("Well^1^{}^0^1^1^0^5^7", c.fields), ""), "0") << c.fields;
        EXPECT_EQ(bytesAt(definitionFile("Trigger"), 45, 7), c.stored) << c.fields;
    }

    // Whatever constant the trend app or a host stored, its value names the trigger.
    const struct {
        std::vector<u8> stored;
        const char* position;
        const char* address;
    } read[] = {
        {{200, 4}, "4", ""},
        {{201, 6}, "6", ""},
        {{202, 2, 0}, "2", ""},
        {{203, 5, 0}, "5", ""},
        {{204, 3, 0, 0, 0}, "3", ""},
        {{205, 0, 0, 0, 0}, "0", ""},
        {{206, 0, 0, 0xA0, 0x40}, "5", ""},
        {{200, 9}, "1", ""},
        {{240, 3}, "1", ""},
        {{253, 5, 3, 9, 1}, "7", "5^3^265"},
    };
    for (const auto& c : read) {
        std::vector<u8> file = definitionFile("Trigger");
        std::ranges::fill(Bytes(file).subspan(45, 7), 0);
        std::ranges::copy(c.stored, file.begin() + 45);
        ASSERT_TRUE(fileReplace("\\Trend\\Stored", file));
        const std::vector<std::string> fields = fieldsOf(readTrendFile(0, "Stored").text);
        ASSERT_EQ(fields.size(), 13u);
        EXPECT_EQ(fields[2], c.position) << +c.stored[0];
        EXPECT_EQ(fields[4] + (fields[4].empty() ? "" : "^") + fields[5] + (fields[5].empty() ? "" : "^") + fields[6],
                  c.address)
            << +c.stored[0];
    }
}

TEST_F(TrendDefinitions, ABadItemOrNameIsRefusedAndChangesNothing)
{
    ASSERT_EQ(setUp("Well", headText, items), "0");
    device.step(3);
    ASSERT_TRUE(hasRecords(2));
    const std::vector<u8> file = definitionFile("Well");
    const auto appTable = fileReadAll("\\appTable.cfg");
    ASSERT_TRUE(appTable);

    std::vector<std::string> short14 = items;
    short14[1] = short14[1].substr(0, short14[1].rfind('^'));
    std::vector<std::string> long16 = items;
    long16[0] += "^";
    EXPECT_EQ(setUp("Well", headText, short14), "1");
    EXPECT_EQ(setUp("Well", headText, long16), "1");
    EXPECT_EQ(setUp("Well", headText.substr(0, headText.rfind('^')), items), "1");
    EXPECT_EQ(setUp("Well", headText, short14, 4), "1~Well");
    EXPECT_EQ(setUp("Well", headText, {items[0], "", items[1]}), "1");
    for (const std::string_view name :
         {"..\\..\\appTable.cfg", "..\\appTable.cfg", "log\\Well", "/Well", "..", "Well ", " Well"}) {
        for (const int kind : {0, 2, 4})
            EXPECT_THAT(setUp(name, headText, items, kind), testing::StartsWith("1")) << name << " " << kind;
        for (const int kind : {0, 2})
            EXPECT_NE(readTrendFile(kind, name).error, 0) << name;
        EXPECT_EQ(deleteTrendAnalysisFile(0, false, name), 1) << name;
    }
    EXPECT_EQ(fileReadAll("\\appTable.cfg"), appTable);
    EXPECT_FALSE(fileExists("\\appTable.cfg", PathKind::Absolute));
    EXPECT_FALSE(fileExists("\\Flash\\appTable.cfg", PathKind::Absolute));
    EXPECT_FALSE(fileExists("\\Flash\\web\\Temp\\Well", PathKind::Absolute));
    EXPECT_TRUE(definitionFile("Well ").empty());

    EXPECT_EQ(definitionFile("Well"), file);
    const u32 newest = regU32(column(0, 0, 1));
    device.step(2);
    EXPECT_GT(regU32(column(0, 0, 1)), newest);
}

TEST_F(TrendDefinitions, ASetupThatCannotWriteLeavesTheTrendRunning)
{
    ASSERT_EQ(setUp("Well", headText, items), "0");
    device.step(3);
    const std::vector<u8> file = definitionFile("Well");
    fileSystem().faults().failWriteAfter(0);
    EXPECT_EQ(setUp("Well", "Other^1^1^0^^^^0^1^1^1^5^7", {items[0]}), "2");
    EXPECT_EQ(definitionFile("Well"), file);
    const u32 newest = regU32(column(0, 0, 1));
    device.step(2);
    EXPECT_GT(regU32(column(0, 0, 1)), newest);
    EXPECT_EQ(regU8(glossary::trendApp::itemCount.in(trendsSlot)), 3);
}

TEST_F(TrendDefinitions, ANewDefinitionReplacesTheRunningTrendAtOnce)
{
    ASSERT_EQ(setUp("Well", headText, items), "0");
    device.step(4);
    ASSERT_TRUE(hasRecords(3));
    // Within the same second, so that nothing in the file's time tells the two apart.
    ASSERT_EQ(setUp("Well", "Other^1^1^0^^^^0^1^1^1^5^7", {items[0]}), "0");
    EXPECT_FALSE(fileExists("\\Trend\\log\\Well"));
    device.step();
    EXPECT_EQ(regU8(glossary::trendApp::itemCount.in(trendsSlot)), 1);
    EXPECT_FALSE(hasRecords(2));
}

TEST_F(TrendDefinitions, AnAnalysisDefinitionEndsWithItsSequenceNumber)
{
    const u8 analysis = device.addApp(AppType::AnalysisTrend);
    const u8 run = values;
    const std::string head = fmt::format("Gas^0^{}^0^0^60^60^2^10^4^0", run);
    const std::string list = "C1^1.000000^2.000000^3~C2^0.000000^0.000000^4~C3^0.000000^0.000000^5~"
                             "Seq^0.000000^0.000000^0";
    ASSERT_EQ(setupTrendFile(5, "Gas", head, list), "0~Gas");

    const auto file = fileReadAll("\\Analysis\\Gas");
    const auto temporary = fileReadAll("\\Flash\\web\\Temp\\Gas", PathKind::Absolute);
    ASSERT_TRUE(file && temporary);
    for (const std::vector<u8>& one : {*file, *temporary}) {
        ASSERT_EQ(one.size(), 84u + 4 * 67);
        EXPECT_EQ(one[0], 49); // the analysis app's own type, or it would not load it
        EXPECT_THAT(bytesAt(one, 44, 3), ElementsAre(1, 200, 3));
        EXPECT_EQ(load<u32>(one, 76), 3u);
        EXPECT_EQ(load<u32>(one, 32), 4u + 3 * 4 + 2);
        EXPECT_THAT(bytesAt(one, 84 + 37, 10), ElementsAre(253, run, 10, 3, 0, 1, 0, 6, 10, 0));
        const size_t last = 84 + 3 * 67;
        EXPECT_EQ(textIn(ConstBytes(one).subspan(last, 25)), "Day Period Seq #");
        EXPECT_THAT(bytesAt(one, last + 37, 10), ElementsAre(253, run, 1, 16, 0, 1, 0, 3, 0, 5));
    }
    EXPECT_EQ(readTrendFile(3, "Gas").text,
              fmt::format("Gas^0^{}^1^0^60^60^2^10^4^0~C1^1.000000^2.000000^3~C2^0.000000^0.000000^4~"
                          "C3^0.000000^0.000000^5~Day Period Seq #^0.000000^0.000000^16",
                          run));
    EXPECT_EQ(readTrendFile(1, "Gas").text, readTrendFile(3, "Gas").text);
    device.step(2);
    EXPECT_EQ(regU8(glossary::trendApp::trendCount.in(analysis)), 1);
}

TEST_F(TrendDefinitions, AnAnalysisReadsTheArrayOfItsModeAndComparesWithTheRunsFlow)
{
    device.addApp(AppType::AnalysisTrend);
    const u8 run = values;
    const struct {
        const char* head; // the compare flag, the run, the array, its mode, two intervals, the trigger
        std::vector<u8> first;
        const char* read;
        const char* items;
    } cases[] = {
        {"0^{}^2^1^60^60^0", {253, run, 253, 7, 0, 1, 0, 6, 2, 0, 0}, "0^{}^2^1^60^60^1", "C1^1.500000^2.500000^7~C2"},
        {"0^{}^0^2^60^60^0", {253, run, 36, 7, 0, 1, 0, 6, 2, 0, 0}, "0^{}^36^2^60^60^1", "C1^1.500000^2.500000^7~C2"},
        {"1^{}^0^0^60^60^1",
         {253, run, 10, 7, 0, 1, 0, 6, 11, 0, 253, run, 3, 104, 0, 1, 0},
         "1^{}^1^0^60^60^1",
         "C1^1.500000^2.500000^7~Log Period Seq #"},
    };
    for (const auto& c : cases) {
        const std::string head = fmt::format("Gas^{}^10^2^0", fmt::format(fmt::runtime(c.head), run));
        ASSERT_EQ(setupTrendFile(3, "Gas", head, "C1^1.5^2.5^7~C2^0^0^8"), "0~Gas") << c.head;
        const auto file = fileReadAll("\\Flash\\web\\Temp\\Gas", PathKind::Absolute).value_or(std::vector<u8>{});
        ASSERT_EQ(file.size(), 84u + 2 * 67) << c.head;
        EXPECT_EQ(bytesAt(file, 84 + 37, c.first.size()), c.first) << c.head;
        EXPECT_THAT(
            readTrendFile(3, "Gas").text,
            testing::StartsWith(fmt::format("Gas^{}^10^2^0~{}", fmt::format(fmt::runtime(c.read), run), c.items)))
            << c.head;
    }
    // An analysis item has four fields.
    EXPECT_EQ(setupTrendFile(3, "Three", fmt::format("Gas^0^{}^0^0^60^60^1^10^1^0", run), "C1^1.5^7"), "1~Three");
    EXPECT_FALSE(fileExists("\\Flash\\web\\Temp\\Three", PathKind::Absolute));
    // A selectable array is one of four: another would be read back in another mode, and stored again as another.
    for (const std::string_view position : {"4", "5", "-1", "41"}) {
        EXPECT_EQ(setupTrendFile(3, "Four", fmt::format("Gas^0^{}^{}^1^60^60^1^10^1^0", run, position), "C1^1.5^2.5^7"),
                  "1~Four")
            << position;
        EXPECT_FALSE(fileExists("\\Flash\\web\\Temp\\Four", PathKind::Absolute)) << position;
    }
}

TEST_F(TrendDefinitions, ReadingRefusesFilesThatDoNotHoldTheirItems)
{
    ASSERT_EQ(setUp("Well", headText, items), "0");
    const std::vector<u8> file = definitionFile("Well");
    const struct {
        size_t size;
        u32 items;
        int error;
    } cases[] = {{0, 0, 3}, {83, 0, 3}, {file.size(), 2, 3}, {file.size() + 66, 3, 0}, {84 + 67 * 2, 3, 3}};
    for (const auto& c : cases) {
        writeCut("\\Trend\\Bad", file, c.size, c.items);
        EXPECT_EQ(readTrendFile(0, "Bad").error, c.error) << c.size;
    }
    EXPECT_EQ(readTrendFile(0, "Missing").error, 2);
    EXPECT_EQ(readTrendFile(0, "Well", 20).error, 5);
    EXPECT_EQ(webAppReadTrendFile(0, "Well").substr(0, 4), "Well");
    EXPECT_EQ(webAppReadTrendFile(0, "Missing"), "2");
    EXPECT_EQ(readTrendFile(1, "Well").error, 4); // no analysis app
    EXPECT_EQ(readTrendFile(6, "Well").error, 4);
}

TEST_F(TrendDefinitions, DeletionTakesTheRecordsAndStaleTemporaryFiles)
{
    ASSERT_EQ(setUp("Well", headText, items), "0");
    ASSERT_EQ(setUp("Old", headText, items, 2), "0~Old");
    device.step(2);
    ASSERT_EQ(setUp("New", headText, items, 2), "0~New");
    device.step(299);
    EXPECT_EQ(deleteTrendAnalysisFile(2, false, ""), 0);
    EXPECT_FALSE(fileExists("\\Flash\\web\\Temp\\Old", PathKind::Absolute)); // 301 s old
    EXPECT_TRUE(fileExists("\\Flash\\web\\Temp\\New", PathKind::Absolute));  // 299 s old

    ASSERT_TRUE(fileExists("\\Trend\\log\\Well"));
    EXPECT_EQ(webAppDeleteTrendAnalysisFile(0, "Well"), 0);
    EXPECT_FALSE(fileExists("\\Trend\\Well"));
    EXPECT_FALSE(fileExists("\\Trend\\log\\Well"));
    EXPECT_FALSE(fileExists("\\Trend\\ws\\Well"));
    EXPECT_EQ(webAppDeleteTrendAnalysisFile(0, "Well"), 2);
    EXPECT_EQ(webAppDeleteTrendAnalysisFile(0, ""), 1);
    EXPECT_EQ(webAppDeleteTrendAnalysisFile(1, "Well"), 1); // no analysis app
    EXPECT_EQ(webAppDeleteTrendAnalysisFile(-1, "Well"), 1);
    EXPECT_EQ(webAppDeleteTrendAnalysisFile(3, "Well"), 1);
    device.step();
    EXPECT_EQ(regU8(glossary::trendApp::trendCount.in(trendsSlot)), 0);
}

TEST_F(TrendDefinitions, TheFacilityForgetsADeletedTrendFile)
{
    const u8 facility = device.addApp(AppType::Facility);
    device.step(2);
    ASSERT_EQ(setUp("Well", headText, items), "0");
    ASSERT_TRUE(webAppSetTrendFiles("Well^Facility^TRUE~Well^Other^TRUE~Flow^Facility^TRUE"));
    const auto trendFiles = [&] { return regU32(glossary::facilityApp::trendFileCount.in(facility)); };
    ASSERT_EQ(trendFiles(), 3u);
    EXPECT_EQ(webAppDeleteTrendAnalysisFile(0, "Well"), 0);
    EXPECT_EQ(trendFiles(), 1u);
}

} // namespace
} // namespace qd::test
