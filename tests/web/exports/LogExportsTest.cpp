/*
 * Checks the alarm and event lists that web pages ask for by node and scope, from a heating value
 * that crosses its limit to the text that comes back. The fixture adds a facility model and one
 * alarm; a test sets the heating value, steps the device, calls an export and cuts the answer into
 * records. Other tests take smaller pieces alone: the address list, the walk through the facility
 * tree, the severity bands and the reading of alarm reports. One test leaves out the facility
 * model, and another uses an alarm app whose bytes it lays out by hand.
 */
#include "ExportsFixture.h"
#include "framework/Services.h"
#include "qdCommon/Text.h"
#include "system/alarms/AlarmRecords.h"
#include "web/Api.h"
#include "web/events/EnumTexts.h"
#include "web/exports/NodeScope.h"

namespace qd::test {
namespace {

using testing::ElementsAre;
using testing::SizeIs;
using webtext::AlarmView;
using webtext::Scope;

/// The records of a count-prefixed text, each as its fields.
std::vector<std::vector<std::string>> recordsOf(std::string_view text)
{
    // The first field gives the number of columns, the next ones name them, and the records
    // follow: "2,Name,Time,a,1,b,2" starts at field 3 and gives {a, 1} and {b, 2}. The count must
    // be at least 1, as it is also the loop's stride. A header alone gives no records, and a tail
    // shorter than a record is left out.
    const std::vector<std::string_view> fields = split(text, ',');
    const size_t columns = parseUnsigned(fields.front());
    std::vector<std::vector<std::string>> records;
    for (size_t at = 1 + columns; at + columns <= fields.size(); at += columns)
        records.emplace_back(fields.begin() + static_cast<long>(at), fields.begin() + static_cast<long>(at + columns));
    return records;
}

std::string appName(u8 slot)
{
    // The names lie one to an index from this address on, so the slot is simply added.
    const RegAddr first = glossary::systemApp::appNames;
    return regString({first.app, first.array, first.index + u32{slot}});
}

class LogExportsTest : public ExportsTest {
protected:
    LogExportsTest()
    {
        addFacility();
        // Priority 150 lies in the Warning band, which is why the tests expect that word and
        // severity 2.
        defineHeatingValueAlarm(1, 1040, 150, "High heating value");
    }

    void setHeatingValue(float value)
    {
        writeRegFloat(glossary::meterRun::heatingValue.in(run), value);
        device.step(3);
    }
    std::string active(std::string_view node, std::string_view scope, std::string_view extra = "")
    {
        return webAppGetCurrentActiveAlarms(node, extra, scope);
    }
};

TEST_F(LogExportsTest, AnAlarmInWordsItsSeverityAndAfterItClearedTheTwoRowsOfTheLog)
{
    // Taken before the three steps, so the alarm's time must be one of the three seconds that
    // follow.
    const LocalSeconds before = nowSeconds();
    setHeatingValue(1045.5);
    const auto records = recordsOf(active("North Field", "Facility"));
    ASSERT_THAT(records, SizeIs(1));
    const std::vector<std::string>& alarm = records[0];
    EXPECT_EQ(alarm[0], appName(run));
    EXPECT_FALSE(alarm[0].empty());
    const bool timeFits = alarm[1] == webtext::formatDateTime(before + 1) ||
                          alarm[1] == webtext::formatDateTime(before + 2) ||
                          alarm[1] == webtext::formatDateTime(before + 3);
    EXPECT_TRUE(timeFits) << alarm[1];
    // The fifth field joins the alarm app's slot and the definition's index; the sixth is the
    // value with six decimals.
    EXPECT_THAT(std::vector(alarm.begin() + 2, alarm.end()),
                ElementsAre("Warning", "High heating value", std::to_string(alarms) + ":1", "1045.500000"));
    EXPECT_EQ(webAppGetCurrentHighestSeverity("North Field", "", "Facility"), 2);

    setHeatingValue(1000);
    EXPECT_EQ(active("North Field", "Facility"), webtext::alarmListHeader);
    EXPECT_EQ(webAppGetCurrentHighestSeverity("North Field", "", "Facility"), 0);

    // The log's own reports give the numbers that the rows must carry.
    std::vector<u8> block(getRegisterSize(alarms, glossary::alarmApp::logReports.array));
    block.resize(readRegister(glossary::alarmApp::logReports.in(alarms), block));
    std::vector<std::string> sequences;
    // Behind a head of 28 bytes each report takes 97, so two reports need 28 + 2 * 97 = 222 bytes.
    // Entries with a zero at offset 11 are passed over; the number to compare with the rows is at
    // offset 91.
    for (size_t at = 28; at + 97 <= block.size(); at += 97)
        if (load<u32>(block, at + 11) != 0)
            sequences.push_back(std::to_string(load<u32>(block, at + 91)));
    ASSERT_THAT(sequences, SizeIs(2));
    const auto log = recordsOf(webAppGetCurrentAlarmLog("North Field", "", "Facility"));
    ASSERT_THAT(log, SizeIs(2));
    std::vector<std::string> states, shown;
    for (const auto& row : log) {
        EXPECT_EQ(row[0], appName(run));
        EXPECT_EQ(row[2], "Warning");
        EXPECT_EQ(row[3], "High heating value");
        states.push_back(row[6]);
        shown.push_back(row[7]);
    }
    // The order of the rows is left open, but raising and clearing must give one row each, with a
    // number of its own.
    EXPECT_THAT(states, testing::UnorderedElementsAre("Active", "Inactive"));
    EXPECT_THAT(shown, testing::UnorderedElementsAreArray(sequences));
    EXPECT_NE(sequences[0], sequences[1]);
}

TEST_F(LogExportsTest, EachNodeReachesTheAppsBelowItAndExtraAddressesOnlyBesideAnApp)
{
    setHeatingValue(1045.5);
    const std::string heating = formatDottedAddress(glossary::meterRun::heatingValue.in(run));
    struct Case {
        std::string_view node, scope, extra;
        size_t alarms;
    };
    // A name counts together with its scope: Pad A is a sub-facility, so asking for it as a
    // station finds nothing.
    const Case cases[] = {
        {"North Field", "Facility", "", 1},
        {"Pad A", "SubFacility", "", 1},
        {"Well 7", "Station", "", 1},
        {"Elsewhere", "Facility", "", 0},
        {"Pad A", "Station", "", 0},
        // A station without apps takes none, whatever registers are named beside it.
        {"Well 8", "Station", heating, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.node) + " " + std::string(c.scope));
        EXPECT_THAT(recordsOf(active(c.node, c.scope, c.extra)), SizeIs(c.alarms));
        EXPECT_EQ(webAppGetCurrentHighestSeverity(c.node, c.extra, c.scope), c.alarms ? 2 : 0);
    }
}

TEST_F(LogExportsTest, ARecordNeedsItsRoomAndNeverRunsPastTheCapacity)
{
    setHeatingValue(1045.5);
    exports::LogExports exports;
    const std::string header(webtext::alarmListHeader);
    const std::string full = exports.Collect(AlarmView::ActiveAlarms, Scope::Station, "Well 7", 100000);
    // Proves that the full list holds a record; without that, the two comparisons below could not
    // tell a record from none.
    ASSERT_GT(full.size(), header.size());
    // With 194 bytes left behind the header the record is taken; with 193 it is left out whole,
    // not cut.
    EXPECT_EQ(exports.Collect(AlarmView::ActiveAlarms, Scope::Station, "Well 7", header.size() + 193), header);
    EXPECT_EQ(exports.Collect(AlarmView::ActiveAlarms, Scope::Station, "Well 7", header.size() + 194), full);
}

TEST_F(LogExportsTest, EventsOfTheNodesAppsInWordsAndNotTheSystemsOwnUnlessPlaced)
{
    EventRecord event{.text = "Site note", .appSlot = run, .valueType = RegTypeSTRING};
    store(event.oldValue, RegText("before"));
    store(event.newValue, RegText("after"));
    writeRegister(glossary::systemApp::eventRecord, bytesOf(event));
    device.step();

    for (const auto& [node, scope] : {std::pair{"Well 7", "Station"}, {"North Field", "Facility"}}) {
        const auto events = recordsOf(webAppGetEvents(node, scope));
        ASSERT_FALSE(events.empty()) << node;
        EXPECT_THAT(std::vector(events[0].begin() + 2, events[0].end() - 1),
                    ElementsAre("Site note", "before", "after"));
        // An event of the system app would carry another name, so one of them in the list fails
        // here.
        for (const auto& row : events)
            EXPECT_EQ(row[0], appName(run));
    }
    EXPECT_THAT(recordsOf(webAppGetEvents("Pad A", "Station")), SizeIs(0));
}

TEST(NodeScope, TheNameComesBeforeTheFirstCommaAndOnlyAddressesFollow)
{
    // "junk" is skipped without ending the list: 5.6.7 behind it still counts.
    const exports::NamedAddresses named = exports::parseNamedAddressList("Pad A,2.3.4,junk,5.6.7");
    EXPECT_EQ(named.name, "Pad A");
    EXPECT_THAT(named.addresses, ElementsAre(RegAddr{2, 3, 4}, RegAddr{5, 6, 7}));
}

TEST(NodeScope, EachNodeTakesTheAppsOfItsTreeInOrderAndANodeDirectlyUnderTheFacilityBelongsToIt)
{
    WebFacility::Tree tree;
    // Pad C and the sales station were given no parent: the pages show them directly under the facility.
    tree.subFacilities = {{"Pad A", "North Field"}, {"Pad B", "Elsewhere"}, {"Pad C", ""}};
    tree.stations = {{"Well 7", "Pad A"}, {"Well 9", "North Field"}, {"Well 3", "Pad B"}, {"Sales", ""}};
    tree.applications = {{"North Field", 4}, {"Pad A", 3}, {"Well 7", 5}, {"Well 9", 6},
                         {"Well 3", 7},      {"Sales", 8}, {"Pad C", 9},  {"", 10}};
    struct Case {
        Scope kind;
        std::string_view node;
        bool withSystem;
        std::vector<u8> slots;
    };
    // The facility's slots come level by level: 4 is its own, 3 and 9 belong to Pad A and Pad C,
    // and 5, 6 and 8 to Well 7, Well 9 and Sales. Slot 7 is absent because Well 3 leads over Pad B
    // to Elsewhere, and slot 10 because it names no parent, which for an app does not mean the
    // facility. The system's slot 0 comes first when asked for, but Pad A gets just {3, 5} with
    // the same flag.
    const Case cases[] = {
        {Scope::Facility, "North Field", true, {0, 4, 3, 9, 5, 6, 8}},
        {Scope::Facility, "North Field", false, {4, 3, 9, 5, 6, 8}},
        {Scope::Station, "Sales", false, {8}},
        {Scope::SubFacility, "Pad A", true, {3, 5}},
        {Scope::Station, "Well 9", false, {6}},
        {Scope::Station, "Well 8", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        EXPECT_EQ(exports::resolveNode(tree, c.kind, c.node, c.withSystem).slots, c.slots);
    }
}

TEST(Severity, FollowsThePriorityBands)
{
    EXPECT_EQ(exports::severityText(50), "General");
    EXPECT_EQ(exports::severityText(99), "General");
    EXPECT_EQ(exports::severityText(100), "Warning");
    EXPECT_EQ(exports::severityText(150), "Warning");
    EXPECT_EQ(exports::severityText(200), "Fault");
    EXPECT_EQ(exports::severityText(254), "Fault");
    EXPECT_EQ(exports::severityText(255), "System Fault");
    // The numeric level goes with the words: 210 is a Fault and gives 3, where a Warning gives 2.
    EXPECT_EQ(CqdwebApp::AlarmLevelOf(210), 3u);
}

// Without a facility model the device is one node, the facility, whatever the page calls it; there are no others.
TEST_F(ExportsTest, WithoutAFacilityModelTheDeviceIsTheOneNode)
{
    defineHeatingValueAlarm(1, 1040, 150, "High heating value");
    writeRegFloat(glossary::meterRun::heatingValue.in(run), 1045.5);
    device.step(3);
    const auto alarms = recordsOf(webAppGetCurrentActiveAlarms("Device", "", "Facility"));
    ASSERT_THAT(alarms, SizeIs(1));
    EXPECT_EQ(alarms[0][0], appName(run));
    EXPECT_EQ(alarms[0][3], "High heating value");
    EXPECT_EQ(alarms[0][2], "Warning");
    EXPECT_EQ(webAppGetCurrentHighestSeverity("Device", "", "Facility"), 2);
    EXPECT_EQ(webAppGetCurrentActiveAlarms("Well 7", "", "Station"), webtext::alarmListHeader);
    EXPECT_EQ(webAppGetCurrentHighestSeverity("Well 7", "", "Station"), 0);

    EventRecord event{.text = "Site note", .appSlot = run, .valueType = RegTypeSTRING};
    writeRegister(glossary::systemApp::eventRecord, bytesOf(event));
    device.step();
    const auto events = recordsOf(webAppGetEvents("Device", "Facility"));
    // Other events may stand in this list, so the note is counted instead of expected in the first
    // row.
    EXPECT_EQ(std::ranges::count_if(events, [](const auto& row) { return row[2] == "Site note"; }), 1);
    EXPECT_EQ(webAppGetEvents("Pad A", "SubFacility"), webtext::eventListHeader);
}

/// An alarm app whose active list is whatever the test makes it.
class CraftedAlarms : public CqdBaseApp {
public:
    explicit CraftedAlarms(const AppSetup& setup) : CqdBaseApp(setup)
    {
        SetIdentity(AppType::Alarms, 1);
        CreateAppDir("Crafted");
    }
    RegType GetArrayType(u32) override { return RegTypeRECORD; }
    // The size follows the block at the time of asking, so a test can change the list's length
    // between reads. A read into a smaller buffer gets nothing, not a part.
    u32 GetArrayElementSize(u32) override { return static_cast<u32>(block.size()); }
    u32 ReadRegister(u32, u32, Bytes to) override { return to.size() < block.size() ? 0 : copyBytes(to, block); }

    std::vector<u8> block;
};

TEST(AlarmReports, TheCountInTheHeadIsNeverTrustedBeyondTheWholeReportsRead)
{
    TestDevice device{[](AppCatalog& catalog) { catalog.add<CraftedAlarms>(AppType::Alarms); }};
    const u8 slot = device.addApp(AppType::Alarms);
    auto& app = *getAppAs<CraftedAlarms>(slot);
    AlarmListHead head{};
    // Five reports are claimed, but one whole report follows.
    head.count = 5;
    AlarmReportRecord report{};
    report.priority = 150;
    app.block.assign(bytesOf(head).begin(), bytesOf(head).end());
    app.block.insert(app.block.end(), bytesOf(report).begin(), bytesOf(report).end());
    // Half a report: the list grew while it was read.
    app.block.insert(app.block.end(), 50, 0xEE);
    EXPECT_THAT(CqdwebApp::ReadAlarmReports({slot, 127, 0}), SizeIs(1));
    // Ten bytes leave no room for a report, and the answer is an empty list.
    app.block.resize(10);
    EXPECT_THAT(CqdwebApp::ReadAlarmReports({slot, 127, 0}), SizeIs(0));
}

} // namespace
} // namespace qd::test
