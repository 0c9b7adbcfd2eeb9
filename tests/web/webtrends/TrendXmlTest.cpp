/*
 * Checks the XML that the trend web pages answer with, against a trend that has run on a test
 * device. TrendData sets up a trend of six items and steps the device eight times, so that every
 * test starts from the same five kept records. The tests compare the text with register values or
 * literals, and use `done` to tell whole answers from cut or refused ones.
 */
#include "TrendWebFixture.h"

namespace qd::test {
namespace {

using testing::StartsWith;

/// One item of each way in which a record stores a value, and names that XML must escape.
struct TrendData : TrendWebTest {
    TrendData()
    {
        // Pressure is the one item whose source changes from second to second, so it shows which
        // records came back and in what order.
        const std::vector<std::string> items{
            item("Pressure", "psi", input(0), Float),
            item("S8", "", constant(S8Constant, "-1"), S8),
            item("U16", "", constant(U16Constant, "65535"), U16),
            item("Bit", "", constant(S8Constant, "1"), Bit),
            item("U32", "", constant(U32Constant, "-1"), U32),
            item("S16 <&\">", "a\"b", input(1), S16),
        };
        EXPECT_EQ(setUp("Types", head("Kinds", items.size()), items), "0");
        writeRegFloat({values, 0, 1}, -1);
        // The value is written before the step that samples it. Eight steps with five records kept
        // leave seconds 4 to 8, so Pressure reads 4.5 to 8.5.
        for (int second = 1; second <= 8; ++second) {
            writeRegFloat({values, 0, 0}, 0.5f + static_cast<float>(second));
            device.step();
        }
    }

    /// Of the records in the trend app's registers, oldest first.
    std::string column(u32 index, const std::function<std::string(RegAddr)>& value, u32 records = 5)
    {
        // Age 1 is the newest record, so counting down gives the order of the XML. This column()
        // hides the one of the base class, which therefore has to be named in full.
        std::string text;
        for (u32 age = records; age >= 1; --age)
            text += value(TrendWebTest::column(0, index, age)) + ",";
        return text;
    }
};

TEST_F(TrendData, TheNewestRecordsComeAsXmlEachValueInItsOwnType)
{
    ASSERT_EQ(regU8(glossary::trendApp::trendCount.in(trendsSlot)), 1);
    // Column 0 holds the record times, read back here because the test does not fix the clock.
    const std::string times = column(0, [](RegAddr at) { return std::to_string(regU32(at)); });
    const std::string pressures = column(1, [](RegAddr at) { return fmt::format("{:.6f}", regFloat(at)); });
    ASSERT_EQ(pressures, "4.500000,5.500000,6.500000,7.500000,8.500000,");
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"utf-8\" ?><td numVariables=\"7\"  nrecs=\"5\" >"
        "<tv name=\"DateTime\" unit=\"seconds\">" +
        times +
        "</tv>"
        "<tv name=\"Pressure\" unit=\"psi\">" +
        pressures +
        "</tv>"
        "<tv name=\"S8\" unit=\"\">-1,-1,-1,-1,-1,</tv>"
        "<tv name=\"U16\" unit=\"\">65535,65535,65535,65535,65535,</tv>"
        "<tv name=\"Bit\" unit=\"\"></tv>"
        "<tv name=\"U32\" unit=\"\">4294967295,4294967295,4294967295,4294967295,4294967295,</tv>"
        "<tv name=\"S16 &lt;&amp;&quot;&gt;\" unit=\"a&quot;b\">-1,-1,-1,-1,-1,</tv></td>";
    const TrendAnswer data = trendData("Types", 1, 6, 5);
    EXPECT_TRUE(data.done);
    EXPECT_EQ(data.text, expected);
    EXPECT_EQ(webAppGetTrendData("Types", 1, 6, 5), expected);

    // Cut short, the text ends with the last piece that fitted.
    const TrendAnswer cut = trendData("Types", 1, 6, 5, expected.size());
    // A limit equal to the full length is already too small: the closing td tag, five characters,
    // is left out whole.
    EXPECT_FALSE(cut.done);
    EXPECT_EQ(cut.text, expected.substr(0, expected.size() - 5));
}

TEST_F(TrendData, TheVariablesAreAWindowOfTheColumns)
{
    // `first` counts items from 1, and DateTime comes on top: first 6 with count 9 finds one item
    // left, which makes two variables.
    const struct {
        int first, count;
        const char* head;
        const char* names;
    } cases[] = {
        {2, 2, "numVariables=\"3\"  nrecs=\"2\" >", "DateTime|S8|U16|"},
        {6, 9, "numVariables=\"2\"  nrecs=\"2\" >", "DateTime|S16 &lt;&amp;&quot;&gt;|"},
        {7, 1, "numVariables=\"2\"  nrecs=\"2\" >", "DateTime|Pressure|"}, // beyond the last: from the first
        {0, 1, "numVariables=\"2\"  nrecs=\"2\" >", "DateTime|Pressure|"},
        {3, 0, "numVariables=\"1\"  nrecs=\"2\" >", "DateTime|"},
    };
    for (const auto& c : cases) {
        const std::string text = trendData("Types", c.first, c.count, 2).text;
        std::string names;
        // The name starts 10 characters into the match. A quote within a name is escaped, so the
        // next plain quote ends it.
        for (size_t at = text.find("<tv name=\""); at != text.npos; at = text.find("<tv name=\"", at + 1))
            names += text.substr(at + 10, text.find('"', at + 10) - at - 10) + "|";
        EXPECT_THAT(text, testing::HasSubstr(c.head)) << c.first << " " << c.count;
        EXPECT_EQ(names, c.names) << c.first << " " << c.count;
    }
}

TEST_F(TrendData, VariableNamesComeFromTheDefinition)
{
    // These dtype numbers differ from the type numbers of the set-up: Float is 0 there and 6 here.
    // The ids count from 0, while trendData counts items from 1.
    const std::string expected = "<tf name=\"Types\" desp=\"Kinds\" maxrecs=\"5\">"
                                 "<tv dtype=\"6\" id=\"0\" unit=\"psi\">Pressure</tv>"
                                 "<tv dtype=\"0\" id=\"1\" unit=\"\">S8</tv>"
                                 "<tv dtype=\"3\" id=\"2\" unit=\"\">U16</tv>"
                                 "<tv dtype=\"7\" id=\"3\" unit=\"\">Bit</tv>"
                                 "<tv dtype=\"5\" id=\"4\" unit=\"\">U32</tv>"
                                 "<tv dtype=\"2\" id=\"5\" unit=\"a&quot;b\">S16 &lt;&amp;&quot;&gt;</tv>";
    EXPECT_EQ(webAppGetTrendVariableNames("Types"), expected);
    const TrendAnswer cut = trendVariableNames("Types", expected.size());
    EXPECT_FALSE(cut.done);
    EXPECT_THAT(expected, StartsWith(cut.text));
    EXPECT_THAT(cut.text, testing::EndsWith("</tv>"));

    EXPECT_EQ(setUp("Empty", head("Nothing", 0), {}), "0");
    EXPECT_EQ(webAppGetTrendVariableNames("Empty"), "<tf name=\"Empty\" desp=\"Nothing\" maxrecs=\"5\">");
}

TEST_F(TrendData, AMissingTrendIsEmptyAndAFileOfTheWrongSizeIsRefused)
{
    // A trend that does not exist counts as done, with no text; for a refused one `done` is false.
    EXPECT_EQ(trendData("Nowhere", 1, 6, 5).done, true);
    EXPECT_EQ(trendData("Nowhere", 1, 6, 5).text, "");

    // Item counts that a 32-bit product would pass: 67 times the second is 1 more than a multiple of 2^32.
    const std::vector<u8> file = definitionFile("Types");
    // A file that fits has 84 bytes and 67 more for each item. The last case holds the bytes of
    // six items under a count of five.
    const struct {
        size_t size;
        u32 items;
    } cases[] = {{file.size() + 67, 6}, {file.size() - 1, 6}, {83, 0}, {85, 0x07A44C6Bu}, {84 + 67 * 6, 5}};
    for (const auto& c : cases) {
        writeCut("\\Trend\\Bad", file, c.size, c.items);
        EXPECT_FALSE(trendVariableNames("Bad").done) << c.size;
        EXPECT_EQ(trendVariableNames("Bad").text, "") << c.size;
    }
}

TEST_F(TrendData, NamesOutsideTheTrendFolderAreRefused)
{
    // The file outside the folder is a valid definition, so its content gives no reason to refuse
    // it, and the refusal must come from the name.
    ASSERT_TRUE(fileReplace("\\Secret", std::vector<u8>(definitionFile("Types"))));
    for (const std::string_view name : {"..\\Secret", "..\\..\\qdData\\Secret", "log\\Types", "/Types", "..", ""}) {
        EXPECT_FALSE(trendVariableNames(name).done) << name;
        EXPECT_FALSE(trendData(name, 1, 6, 5).done) << name;
        EXPECT_EQ(trendData(name, 1, 6, 5).text, "") << name;
    }
}

} // namespace
} // namespace qd::test
