/*
 * Checks how a query from the web becomes a question to the installed alarm exports, and how the
 * answer comes back. NotingExports records each question as view, scope and scope text, so a test
 * can compare what the exports were told as well as what the caller got. The fixture installs it
 * for the length of one test. The last test covers tank severities, which take a callback for the
 * level instead of the exports.
 */
#include "web/events/AlarmEventQueries.h"

#include <gtest/gtest.h>

#include <vector>

namespace qd::webtext {
namespace {

/// Notes what it was asked and answers its header with the scope text behind it.
class NotingExports : public AlarmEventExports {
public:
    struct Asked {
        AlarmView view;
        Scope scope;
        std::string text;
        bool operator==(const Asked&) const = default;
    };

    std::string Collect(AlarmView view, Scope scope, std::string_view scopeText, size_t) override
    {
        asked.push_back({view, scope, std::string(scopeText)});
        return std::string(headerOf(view)) + answer;
    }
    std::optional<int> HighestSeverity(Scope scope, std::string_view scopeText) override
    {
        // Noted as a question about active alarms, so that both kinds of question stand in one
        // list in the order of the calls.
        asked.push_back({AlarmView::ActiveAlarms, scope, std::string(scopeText)});
        return severity;
    }

    std::vector<Asked> asked;
    std::string answer;
    std::optional<int> severity = 3;
};

class AlarmEventQueries : public testing::Test {
protected:
    AlarmEventQueries() { installAlarmEventExports(&exports_); }
    // The exports are installed as a plain pointer to a member, so it is withdrawn before that
    // member is destroyed.
    ~AlarmEventQueries() override { installAlarmEventExports(nullptr); }

    NotingExports exports_;
};

TEST_F(AlarmEventQueries, TheScopeChoosesTheExportAndWhatItIsTold)
{
    using enum AlarmView;
    using Asked = NotingExports::Asked;
    EXPECT_TRUE(queryAlarmView(ActiveAlarms, "Field", "2.3.4", "Facility", 1000));
    EXPECT_TRUE(queryAlarmView(AlarmLog, "Pad A", "", "SubFacility", 1000));
    EXPECT_TRUE(queryAlarmView(UnacknowledgedAlarms, "Pad A", "2.3.4,5.6.7", "SubFacility", 1000));
    EXPECT_TRUE(queryAlarmView(ActiveAlarms, "Well 7", "1.2.3", "Station", 1000));
    EXPECT_TRUE(queryAlarmView(Events, "Well 7", "1.2.3", "Station", 1000));
    EXPECT_EQ(queryHighestSeverity("Pad A", "2.3.4", "SubFacility"), 3);
    // A facility is asked for by name alone, and the ids given with it are dropped. A sub-facility
    // gets its ids appended after a comma, or just its name when there are none. For a station the
    // view matters too: active alarms get "Well 7,1.2.3", but events get "Well 7".
    const std::vector<Asked> expected = {
        {ActiveAlarms, Scope::Facility, "Field"},
        {AlarmLog, Scope::SubFacility, "Pad A"},
        {UnacknowledgedAlarms, Scope::SubFacility, "Pad A,2.3.4,5.6.7"},
        {ActiveAlarms, Scope::Station, "Well 7,1.2.3"},
        {Events, Scope::Station, "Well 7"},
        {ActiveAlarms, Scope::SubFacility, "Pad A,2.3.4"},
    };
    EXPECT_EQ(exports_.asked, expected);
}

TEST_F(AlarmEventQueries, RefusalsReachNoExport)
{
    EXPECT_FALSE(queryAlarmView(AlarmView::ActiveAlarms, "Pad A", "", "station", 1000)); // exactly as written
    EXPECT_FALSE(queryAlarmView(AlarmView::ActiveAlarms, "Pad A", "", "Zone", 1000));
    EXPECT_FALSE(queryAlarmView(AlarmView::ActiveAlarms, "", "", "Station", 1000));
    // Even with a valid name and scope, a size limit of 0 is refused before the exports are asked.
    EXPECT_FALSE(queryAlarmView(AlarmView::Events, "Pad A", "", "Station", 0));
    // An empty name or an empty scope gives -1, while a scope word that is not known gives 0, the
    // same number as for no alarm.
    EXPECT_EQ(queryHighestSeverity("", "", "Station"), -1);
    EXPECT_EQ(queryHighestSeverity("Pad A", "", ""), -1);
    EXPECT_EQ(queryHighestSeverity("Pad A", "", "Zone"), 0);
    EXPECT_TRUE(exports_.asked.empty());
}

TEST_F(AlarmEventQueries, ATextThatDoesNotFitIsNoAnswer)
{
    exports_.answer = ",x";
    // The limit counts one place more than the text: header and ",x" make length characters, so
    // length + 1 is enough and length is not.
    const size_t length = alarmListHeader.size() + 2;
    EXPECT_EQ(queryAlarmView(AlarmView::ActiveAlarms, "F", "", "Facility", length + 1),
              std::string(alarmListHeader) + ",x");
    EXPECT_FALSE(queryAlarmView(AlarmView::ActiveAlarms, "F", "", "Facility", length));
}

TEST_F(AlarmEventQueries, WithoutAFacilityModelEveryViewIsItsHeaderAndNoNodeHasAnAlarm)
{
    installAlarmEventExports(nullptr);
    EXPECT_EQ(queryAlarmView(AlarmView::ActiveAlarms, "F", "", "Facility", 1000), alarmListHeader);
    EXPECT_EQ(queryAlarmView(AlarmView::AlarmLog, "F", "", "Station", 1000), alarmLogHeader);
    EXPECT_EQ(queryAlarmView(AlarmView::Events, "F", "", "SubFacility", 1000), eventListHeader);
    EXPECT_EQ(queryHighestSeverity("F", "", "Facility"), 0);

    installAlarmEventExports(&exports_);
    exports_.severity.reset(); // the exports found no facility app
    EXPECT_EQ(queryHighestSeverity("F", "", "Facility"), 0);
}

TEST_F(AlarmEventQueries, TankLevelsOneForEachPair)
{
    std::vector<std::string> asked;
    const auto levelOf = [&](std::string_view key) {
        asked.emplace_back(key);
        // The key is already noted when the level is computed, so the first call returns 2, the
        // second 3 and the third 4. Each answer thus shows which call it came from.
        return static_cast<unsigned>(asked.size() + 1);
    };
    EXPECT_EQ(queryTankSeverities("Tank 1=9~Tank 2=10", 100, levelOf), "2~3");
    EXPECT_EQ(asked, (std::vector<std::string>{"Tank 1,9", "Tank 2,10"}));
    EXPECT_EQ(queryTankSeverities("Tank 1=9", 100, levelOf), "4");
    // The second pair has no "=", and that refuses the whole text, not just the one tank.
    EXPECT_FALSE(queryTankSeverities("Tank 1=9~Tank 2", 100, levelOf));
    EXPECT_FALSE(queryTankSeverities("", 100, levelOf));
    EXPECT_FALSE(queryTankSeverities("Tank 1=9~Tank 2=10", 3, levelOf)); // "x~y" and its zero need 4
    // The name and "=9" make 256 characters. This is refused for the length of the request, since
    // the single level would fit in 100.
    EXPECT_FALSE(queryTankSeverities(std::string(254, 'T') + "=9", 100, levelOf));
}

} // namespace
} // namespace qd::webtext
