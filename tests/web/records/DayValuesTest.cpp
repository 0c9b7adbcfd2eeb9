/*
 * Checks the text that gives a page the daily volume and energy of the runs at a node of the
 * facility tree. The fixture builds a facility app with one branch, then adds scripted runs, fills
 * their daily records and places them in the tree with the call a page uses. Each run appears in
 * the answer as its slot and product, followed by day start, volume and energy for the days asked,
 * newest first. The tests compare whole texts, built by a helper in the same format.
 */
#include "framework/AppTable.h"
#include "qdCommon/Time.h"
#include "support/Glossary.h"
#include "system/SystemApps.h"
#include "web/WebFixture.h"
#include "web/facility/FacilityApp.h"
#include "web/records/RecordsApi.h"

#include <fmt/format.h>

namespace qd::test {
namespace {

using namespace glossary;

/// A run whose ring holds one daily record, which it shows at every age.
class OneRecordRun : public ScriptedApp {
public:
    using ScriptedApp::ScriptedApp;
    // Records are asked for by age, with 0 the newest. Any age is turned into 0 for the three
    // record arrays, so a reader that goes on to older ages meets the same record again and again.
    u32 ReadRegister(u32 array, u32 index, Bytes to) override
    {
        const bool ofRecords = array == meterRun::dayStartByAge.array || array == meterRun::dayVolumeByAge.array ||
                               array == meterRun::dayEnergyByAge.array;
        return ScriptedApp::ReadRegister(array, ofRecords ? 0 : index, to);
    }
};

struct DailyRecord {
    // 0 is today and -1 yesterday. Together with the seconds it makes the record's start: {-1,
    // 7200} began yesterday at 02:00 UTC.
    s64 dayOffset; ///< from today's start
    u32 secondsIntoDay;
    float volume, energy;
};

/// The facility "Facility" with the sub-facility "North" and its station "Pad A", and meter runs that show the records
/// that a test gives them.
struct DayValues : testing::Test {
    DayValues()
    {
        // The tree becomes Facility, North, Pad A. Names and parents are separate arrays that
        // belong together by index, and parents are given by name.
        const u8 facility = device.addApp(AppType::Facility);
        EXPECT_NE(writeRegU16(facilityApp::subFacilityCount.in(facility), 1), 0u);
        EXPECT_NE(writeRegString(facilityApp::subFacilityNames.in(facility), "North"), 0u);
        EXPECT_NE(writeRegString(facilityApp::subFacilityParents.in(facility), "Facility"), 0u);
        EXPECT_NE(writeRegU16(facilityApp::stationCount.in(facility), 1), 0u);
        EXPECT_NE(writeRegString(facilityApp::stationNames.in(facility), "Pad A"), 0u);
        EXPECT_NE(writeRegString(facilityApp::stationParents.in(facility), "North"), 0u);
    }

    /// A run under `parent` with its daily records, newest first, and a ring that holds them all.
    u8 run(AppType type, std::string_view parent, std::initializer_list<DailyRecord> days)
    {
        const u8 slot = device.addApp(type);
        // The makers below create scripted apps for both run types, which this cast relies on.
        auto& app = *getAppAs<ScriptedApp>(slot);
        u32 age = 0;
        for (const DailyRecord& day : days) {
            app.put(meterRun::dayStartByAge.array, age,
                    static_cast<u32>(today() + day.dayOffset * secondsPerDay + day.secondsIntoDay));
            // A liquid run keeps its daily volume in another register than a gas run; start and
            // energy go to the same ones for both.
            const AppRegister volume =
                type == AppType::LiquidRun ? liquidRun::dayIndicatedVolumeByAge : meterRun::dayVolumeByAge;
            app.put(volume.array, age, day.volume);
            // The age moves on only here, after the third value, so the three values of a record
            // share one index.
            app.put(meterRun::dayEnergyByAge.array, age++, day.energy);
        }
        // 35 is more than the records a test gives, so the ring does not wrap around.
        app.put(meterRun::dailyCapacity.array, meterRun::dailyCapacity.index, u16{35});
        EXPECT_TRUE(webAppSetApplications(fmt::format("{}^{}^TRUE", slot, parent)));
        return slot;
    }

    // The integer division drops the time of day: 200000 seconds become 2 days, which is 172800.
    static s64 today() { return nowSeconds() / secondsPerDay * secondsPerDay; }
    // Starts with a comma, to be put straight after the product name. The first pair belongs to
    // today and each further one to the day before: {10, 20} gives ",<start>,10.000000,20.000000".
    static std::string days(std::initializer_list<std::pair<float, float>> sums)
    {
        std::string text;
        s64 day = today();
        for (const auto& [volume, energy] : sums) {
            text += fmt::format(",{},{:f},{:f}", day, volume, energy);
            day -= secondsPerDay;
        }
        return text;
    }

    // Looked at when a run is created, so a test must set it before it calls run().
    bool oneRecordRing = false;
    TestDevice device{addSystemApps, addFacilityApps, [this](AppCatalog& catalog) {
                          catalog.makers[AppType::LiquidRun] = [](const AppSetup& setup) {
                              return std::make_unique<ScriptedApp>(setup, AppType::LiquidRun);
                          };
                          catalog.makers[AppType::OrificeRun] = [this](const AppSetup& setup) {
                              // Both returns name the base type, because a lambda without a stated
                              // return type needs the same type from each.
                              if (oneRecordRing)
                                  return std::unique_ptr<CqdBaseApp>(new OneRecordRun(setup, AppType::OrificeRun));
                              return std::unique_ptr<CqdBaseApp>(new ScriptedApp(setup, AppType::OrificeRun));
                          };
                      }};
};

TEST_F(DayValues, SumTheDailyRecordsOfEachCalendarDayForTheRunsOfTheNodesStations)
{
    // Yesterday has two records, which add up to 5 + 1 = 6 and 6 + 2 = 8. The day before has none
    // and shows zeros, and the record three days back lies outside the three days asked for.
    const u8 gas =
        run(AppType::OrificeRun, "Pad A", {{0, 3600, 10, 20}, {-1, 7200, 5, 6}, {-1, 100, 1, 2}, {-3, 0, 50, 50}});
    // The energy of 9 must not show: a liquid run reports -1 instead, on days without records as
    // well.
    const u8 water = run(AppType::LiquidRun, "Pad A", {{0, 60, 4, 9}});
    const auto liquid = [&](u8 type) {
        getAppAs<ScriptedApp>(water)->put(liquidRun::liquidType.array, liquidRun::liquidType.index, type);
    };
    // 7 is the type reported as Water.
    liquid(7);
    // Placed at the sub-facility itself, not at a station. It is left out of North's answer but
    // comes first in that of the facility.
    const u8 aside = run(AppType::OrificeRun, "North", {{0, 0, 1.5f, 2.5f}});

    const std::string padA = fmt::format("{},Gas{},{},Water{}", gas, days({{10, 20}, {6, 8}, {0, 0}}), water,
                                         days({{4, -1}, {0, -1}, {0, -1}}));
    EXPECT_EQ(webAppGetAllTubesDayRecVal(3, "Pad A", "Station"), padA);
    EXPECT_EQ(webAppGetAllTubesDayRecVal(3, "North", "SubFacility"), padA) << "not the run placed beside the station";
    EXPECT_EQ(webAppGetAllTubesDayRecVal(3, "Facility", "Facility"),
              fmt::format("{},Gas{},{}", aside, days({{1.5f, 2.5f}, {0, 0}, {0, 0}}), padA));

    // Any other liquid is oil; a liquid never set, gas.
    liquid(3);
    EXPECT_EQ(webAppGetAllTubesDayRecVal(1, "Pad A", "Station"),
              fmt::format("{},Gas{},{},Oil{}", gas, days({{10, 20}}), water, days({{4, -1}})));
    liquid(255);
    EXPECT_THAT(webAppGetAllTubesDayRecVal(1, "Pad A", "Station"), testing::HasSubstr(fmt::format("{},Gas,", water)));

    const std::string refused = "Error while fetching all tubes' day record";
    // No days, an empty name and a node kind in the wrong case give the error text. A name that is
    // merely unknown gives an empty answer.
    EXPECT_EQ(webAppGetAllTubesDayRecVal(0, "Pad A", "Station"), refused);
    EXPECT_EQ(webAppGetAllTubesDayRecVal(2, "", "Station"), refused);
    EXPECT_EQ(webAppGetAllTubesDayRecVal(2, "Pad A", "station"), refused);
    EXPECT_EQ(webAppGetAllTubesDayRecVal(2, "Pad B", "Station"), "") << "a node without runs has none to show";
}

TEST_F(DayValues, AFacilityTakesTheStationsDirectlyUnderItAndThoseGivenNoParent)
{
    const u8 facility = findAppOfType(AppType::Facility);
    // Adds two stations to Pad A. Gate gets the facility as its parent, and no parent is written
    // for Sales.
    ASSERT_NE(writeRegU16(facilityApp::stationCount.in(facility), 3), 0u);
    ASSERT_NE(writeRegString(facilityApp::stationNames.next(1).in(facility), "Gate"), 0u);
    ASSERT_NE(writeRegString(facilityApp::stationParents.next(1).in(facility), "Facility"), 0u);
    ASSERT_NE(writeRegString(facilityApp::stationNames.next(2).in(facility), "Sales"), 0u);
    const u8 gate = run(AppType::OrificeRun, "Gate", {{0, 60, 3, 4}});
    const u8 sales = run(AppType::OrificeRun, "Sales", {{0, 60, 7, 8}});
    run(AppType::OrificeRun, "Facility", {{0, 60, 100, 100}}); // beside the stations: no production of a node

    EXPECT_EQ(webAppGetAllTubesDayRecVal(1, "Facility", "Facility"),
              fmt::format("{},Gas{},{},Gas{}", gate, days({{3, 4}}), sales, days({{7, 8}})));
    EXPECT_EQ(webAppGetAllTubesDayRecVal(1, "North", "SubFacility"), "") << "the sub-facility has none of them";
}

TEST_F(DayValues, ARingOfOneRecordEndsTheDay)
{
    oneRecordRing = true;
    const u8 slot = run(AppType::OrificeRun, "Pad A", {{0, 10, 3, 4}});
    // Replaces the 35 that run() wrote, so it has to come after that call.
    writeRegU16(meterRun::dailyCapacity.in(slot), 1);
    // The record that comes back at age 1 must not be counted again. That would make today 6 and
    // 8, or put 3 and 4 under yesterday.
    EXPECT_EQ(webAppGetAllTubesDayRecVal(2, "Pad A", "Station"), fmt::format("{},Gas{}", slot, days({{3, 4}, {0, 0}})));
}

TEST_F(DayValues, StayWithinThePagesBufferAWholeDayAtATime)
{
    const u8 first = run(AppType::OrificeRun, "Pad A", {{0, 10, 3, 4}});
    const std::string one = webAppGetAllTubesDayRecVal(255, "Pad A", "Station");
    // One comma before the product, then three for each of the 255 days.
    EXPECT_EQ(std::count(one.begin(), one.end(), ','), 1 + 255 * 3);
    // A day without records takes 29 characters with a ten-digit start. Seven runs of 255 such
    // days would need more than 51000, well over the buffer's 40960, so the text is cut within the
    // sixth run.
    for (int more = 0; more < 6; ++more)
        run(AppType::OrificeRun, "Pad A", {});
    const std::string all = webAppGetAllTubesDayRecVal(255, "Pad A", "Station");
    EXPECT_LT(all.size(), 40960u);
    // Less than 100 characters stay free, so the text is filled day by day and does not stop at
    // the last whole run.
    EXPECT_GT(all.size(), 40960u - 100);
    EXPECT_TRUE(all.starts_with(one + ",")) << first;
    // The cut falls behind a complete energy value, not inside a day.
    EXPECT_TRUE(all.ends_with(".000000,0.000000")) << all.substr(all.size() - 40);
}

} // namespace
} // namespace qd::test
