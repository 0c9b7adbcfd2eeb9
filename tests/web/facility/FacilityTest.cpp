#include "comm/CommApps.h"
#include "control/pad/PadApp.h"
#include "control/plunger/SuPlungerApp.h"
#include "devices/transmitters/TransmitterApps.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "qdCommon/Files.h"
#include "qdCommon/Text.h"
#include "qdCommon/Time.h"
#include "sumeters/orifice/SuAga3App.h"
#include "support/TestDevice.h"
#include "system/SystemApps.h"
#include "system/alarms/AlarmApp.h"
#include "web/Api.h"
#include "web/facility/FacilityApp.h"

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <pugixml.hpp>

namespace qd::test {
namespace {

using testing::ElementsAre;

constexpr std::string_view lists[] = {"SubFacility", "Station",   "Application", "UnAssociatedApp",
                                      "TrendFile",   "DataPoint", "TankDevice",  "JmtDevice",
                                      "Alarm",       "Url",       "XmlPage"};
constexpr std::string_view recordFiles[] = {
    "Subfacility.cfg", "Station.cfg",   "Application.cfg", "UnAssociatedApp.cfg",
    "TrendFile.cfg",   "DataPoint.cfg", "TankDevice.cfg",  "JmtDevice.cfg",
    "Alarms.cfg",      "Url.cfg",       "XmlPage.cfg"};

/// A facility app, a meter run and a transmitter app beside the system's own.
struct Facility : testing::Test {
    Facility()
    {
        facility = create(AppType::Facility);
        run = create(AppType::OrificeRun);
        transmitters = create(AppType::Transmitters);
        device.step(2);
    }

    RegAddr at(u32 array, u32 index) const { return {facility, array, index}; }
    std::string text(u32 array, u32 index) const { return regString(at(array, index)); }
    u32 count(u32 list) const { return regU16(at(105, list)); }
    std::string path(std::string_view name) const { return getApp(facility)->MakeAppPath(name); }
    /// Parsed with the default, strict options; a file that is not well-formed fails the test.
    std::unique_ptr<pugi::xml_document> xml(std::string_view title) const
    {
        auto document = std::make_unique<pugi::xml_document>();
        const auto content = fileReadAll(path(fmt::format("{}.xml", title)));
        EXPECT_TRUE(content) << title;
        if (content) {
            EXPECT_TRUE(document->load_buffer(content->data(), content->size())) << title;
        }
        return document;
    }
    /// The unassociated apps as "slot:type:name".
    std::vector<std::string> unassociated() const
    {
        std::vector<std::string> apps;
        for (u32 i = 0; readRegisterAs<RegText>(at(191, i)); ++i)
            apps.push_back(fmt::format("{}:{}:{}", regU8(at(194, i)), regU8(at(195, i)), text(191, i)));
        return apps;
    }
    std::string appName(u8 slot) const { return std::string(trim(regString({0, 4, slot + 1u}), " ")); }
    /// As a technician does, through the system app's table, which tells the facility.
    u8 create(AppType type)
    {
        u8 slot = 4;
        while (getApp(slot))
            ++slot;
        EXPECT_NE(writeRegU8({0, 3, slot + 1u}, static_cast<u8>(type)), 0u);
        device.step(3);
        return slot;
    }

    TestDevice device{{addSystemApps, addCommApps, addTransmitterApps, addOrificeApps, addFacilityApps, addPadApps,
                       addPlungerApps, addAlarmApps}};
    u8 facility = 0, run = 0, transmitters = 0;
};

TEST_F(Facility, StartsWithItsFilesAndEmptyListsAndStaysAlone)
{
    EXPECT_TRUE(fileExists(path("facility.cfg")));
    // Only the unassociated apps are there from the start: the apps of the table.
    for (const std::string_view file : recordFiles)
        EXPECT_EQ(fileSizeOf(path(file)), file == "UnAssociatedApp.cfg" ? 14u + 6 * 76 : 14u) << file;
    EXPECT_EQ(xml("Facility")->child("Facility").children("FacilityNode").begin()->child("Name").text().as_string(),
              std::string("Facility"));
    for (const std::string_view list : lists) {
        const auto document = xml(list);
        if (list == "UnAssociatedApp")
            continue;
        EXPECT_EQ(std::string(document->document_element().name()), list);
        EXPECT_FALSE(document->document_element().first_child()) << list;
    }
    for (u32 list = 1; list <= 10; ++list)
        EXPECT_EQ(count(list), 0u);

    u8 second = 4;
    while (getApp(second))
        ++second;
    EXPECT_EQ(writeRegU8({0, 3, second + 1u}, static_cast<u8>(AppType::Facility)), 0u);
    EXPECT_EQ(regU8({0, 3, second + 1u}), static_cast<u8>(AppType::None));
    EXPECT_EQ(countAppsOfType(AppType::Facility), 1u);
}

TEST_F(Facility, ListsEveryAppButTheSystemAsUnassociatedAndFollowsTheTable)
{
    std::vector<std::string> expected;
    for (u8 slot = 1; slot < getAppCount(); ++slot)
        if (getAppType(slot) != AppType::None)
            expected.push_back(fmt::format("{}:{}:{}", slot, static_cast<u8>(getAppType(slot)), appName(slot)));
    EXPECT_EQ(unassociated(), expected);

    const std::string odd = "Meter <1> & \"A\" 'B'";
    ASSERT_NE(writeRegString({0, 4, transmitters + 1u}, odd), 0u);
    ASSERT_EQ(appName(transmitters), odd);
    device.step(2);
    EXPECT_THAT(unassociated(), testing::Contains(fmt::format("{}:{}:{}", transmitters, 12, odd)));
    bool found = false;
    const auto document = xml("UnAssociatedApp");
    for (const auto node : document->document_element().children("UnAssociatedAppNode"))
        found |= node.child("Name").text().as_string() == odd;
    EXPECT_TRUE(found);

    ASSERT_NE(writeRegU8({0, 3, run + 1u}, static_cast<u8>(AppType::None)), 0u);
    device.step(3);
    for (const std::string& app : unassociated())
        EXPECT_FALSE(app.starts_with(fmt::format("{}:", run))) << app;
}

TEST_F(Facility, CountsAndNamesThroughRegisters)
{
    EXPECT_EQ(readRegisterAs<RegText>(at(110, 0)), std::nullopt);
    ASSERT_NE(writeRegU16(at(105, 1), 2), 0u);
    EXPECT_EQ(text(110, 0), "[SubFacility]");
    EXPECT_EQ(regU32(at(111, 1)), 1u);
    EXPECT_EQ(writeRegU16(at(105, 5), 1001), 0u) << "a count above 1000 is refused";
    EXPECT_EQ(count(5), 0u);

    // The names of sub-facilities and stations are one set with the facility's.
    ASSERT_NE(writeRegU16(at(105, 2), 3), 0u);
    EXPECT_EQ(writeRegString(at(115, 0), "Facility"), 0u);
    EXPECT_NE(writeRegString(at(110, 0), " North "), 0u);
    EXPECT_EQ(text(110, 0), "North");
    EXPECT_EQ(writeRegString(at(115, 1), "North"), 0u);
    EXPECT_EQ(writeRegString(at(118, 0), "Nowhere"), 0u) << "no such parent";
    EXPECT_NE(writeRegString(at(118, 0), "North"), 0u);
    EXPECT_EQ(text(118, 0), "North");

    // A deletion outside the list is refused; one inside moves the others up with their positions.
    ASSERT_NE(writeRegString(at(189, 2), "62.1.318"), 0u);
    EXPECT_EQ(writeRegU16(at(105, 12), 0), 0u);
    EXPECT_EQ(writeRegU16(at(105, 12), 4), 0u);
    EXPECT_NE(writeRegU16(at(105, 12), 2), 0u);
    EXPECT_EQ(count(2), 2u);
    EXPECT_EQ(regU32(at(116, 1)), 1u);
    EXPECT_EQ(text(189, 1), "62.1.318");

    EXPECT_NE(writeRegU32(at(186, 3), 1), 0u);
    EXPECT_EQ(text(120, 0), "[Application]");
    EXPECT_EQ(writeRegU32(at(186, 0), 1), 0u);
    EXPECT_EQ(writeRegU32(at(186, 11), 1), 0u);
}

TEST_F(Facility, WebBatchesExchangeNamesAndRefuseDuplicates)
{
    ASSERT_TRUE(webAppSetValues(fmt::format("{0}.105.2=2~{0}.115.0=A~{0}.115.1=B", facility)));
    ASSERT_TRUE(webAppSetValues(fmt::format("{0}.105.4=2~{0}.130.0=A~{0}.130.1=B", facility)));
    ASSERT_TRUE(webAppSetValues(fmt::format("{0}.105.9=1~{0}.175.0=B", facility)));

    // A swap keeps each child with its node, a URL too.
    EXPECT_TRUE(webAppSetValues(fmt::format("{0}.115.0=B~{0}.115.1=A", facility)));
    EXPECT_EQ(text(115, 0), "B");
    EXPECT_EQ(text(130, 0), "B");
    EXPECT_EQ(text(130, 1), "A");
    EXPECT_EQ(text(175, 0), "A");

    // A single write of a name in use, and a batch that leaves one name twice, give the old names back.
    EXPECT_FALSE(webAppSetValues(fmt::format("{}.115.0=A", facility)));
    EXPECT_EQ(text(115, 0), "B");
    EXPECT_FALSE(webAppSetValues(fmt::format("{0}.115.0=C~{0}.115.1=C", facility)));
    EXPECT_EQ(text(115, 0), "B");
    EXPECT_EQ(text(115, 1), "A");
    EXPECT_EQ(text(130, 0), "B");

    // A rename of a parent follows to its children and outlives a restart, made by a page or by any other writer.
    EXPECT_TRUE(webAppSetValues(fmt::format("{}.115.0=South", facility)));
    EXPECT_EQ(text(130, 0), "South");
    ASSERT_NE(writeRegString(at(115, 1), "West"), 0u);
    EXPECT_EQ(text(175, 0), "West");
    device.step(2);
    device.restart();
    EXPECT_EQ(text(115, 0), "South");
    EXPECT_EQ(text(130, 0), "South");
    EXPECT_EQ(text(130, 1), "West");
    EXPECT_EQ(text(175, 0), "West");
    xml("TrendFile");
    xml("Url");
}

TEST_F(Facility, DeletingAStationReturnsItsAppsAndOrphansItsChildren)
{
    ASSERT_NE(writeRegU16(at(105, 2), 1), 0u);
    ASSERT_NE(writeRegString(at(115, 0), "Pad"), 0u);
    ASSERT_TRUE(webAppSetApplications(fmt::format("{}^Pad^TRUE", run)));
    EXPECT_EQ(count(3), 1u);
    EXPECT_EQ(text(123, 0), "Pad");
    EXPECT_EQ(regU8(at(124, 0)), run);
    EXPECT_THAT(unassociated(), testing::Not(testing::Contains(testing::StartsWith(fmt::format("{}:", run)))));
    ASSERT_NE(writeRegU16(at(105, 6), 1), 0u);
    ASSERT_NE(writeRegString(at(151, 0), "Pad"), 0u);

    ASSERT_NE(writeRegU16(at(105, 12), 1), 0u);
    EXPECT_EQ(text(123, 0), "");
    EXPECT_EQ(text(151, 0), "") << "a tank device loses its parent too";
    EXPECT_THAT(unassociated(), testing::Contains(testing::StartsWith(fmt::format("{}:", run))));
}

TEST_F(Facility, WebListsAndChangeTimes)
{
    const LocalSeconds before = nowSeconds();
    EXPECT_TRUE(webAppSetApplications(fmt::format("{}^Facility^TRUE", run)));
    EXPECT_EQ(text(120, 0), appName(run));
    EXPECT_FALSE(webAppSetApplications("x5^Facility^TRUE"));
    EXPECT_FALSE(webAppSetApplications("0^Facility^TRUE"));
    EXPECT_FALSE(webAppSetApplications("255^Facility^TRUE"));
    EXPECT_EQ(count(3), 1u);

    EXPECT_TRUE(webAppSetTrendFiles("day.trd^Facility^TRUE~day.trd^Facility^TRUE~day.trd^Other^true"));
    EXPECT_EQ(count(4), 2u);
    EXPECT_TRUE(webAppSetTrendFiles("day.trd^Other^FALSE"));
    EXPECT_EQ(count(4), 1u);
    // A trend file that is deleted leaves every node that named it, and the others keep their order.
    ASSERT_TRUE(webAppSetTrendFiles("a.trd^Facility^TRUE~b.trd^Facility^TRUE~a.trd^Other^TRUE"));
    getAppAs<CfacilityApp>(facility)->DeleteTrendFilesByFileName("a.trd");
    EXPECT_EQ(count(4), 2u);
    EXPECT_EQ(text(131, 0), "day.trd");
    EXPECT_EQ(text(131, 1), "b.trd");

    EXPECT_TRUE(webAppSetDataPoints("Flow^7.16.40000^MCF^Facility^TRUE"));
    RegValueBuffer address{};
    ASSERT_EQ(readRegister(at(138, 0), address), 4u);
    EXPECT_EQ(load<RegAddr>(address), RegAddr(7, 16, 40000));
    EXPECT_EQ(text(187, 0), "MCF");
    EXPECT_FALSE(webAppSetDataPoints(fmt::format("{}^1.2.3^^Facility^TRUE", std::string(100, 'n'))));
    EXPECT_TRUE(webAppSetDataPoints("Flow^^^Facility^FALSE"));
    EXPECT_EQ(count(5), 0u);

    device.step(2);
    const auto times = webAppGetAllXmlChangeTime();
    ASSERT_TRUE(times);
    EXPECT_TRUE(times->ends_with("~"));
    const auto numbers = split(std::string_view(*times).substr(0, times->size() - 1), '~');
    ASSERT_EQ(numbers.size(), 12u);
    // The configuration's save, then the lists: Application, TrendFile and DataPoint were written by the calls.
    for (const size_t written : {0u, 3u, 5u, 6u})
        EXPECT_GE(std::stol(std::string(numbers[written])), before) << written;
}

TEST_F(Facility, XmlFilesCarryRegistersAndImportOnlyWhatLoads)
{
    ASSERT_NE(writeRegU16(at(105, 1), 1), 0u);
    ASSERT_NE(writeRegString(at(110, 0), "A&B"), 0u);
    device.step(2);
    const auto document = xml("SubFacility");
    const auto root = document->document_element();
    EXPECT_EQ(std::string(root.attribute("AppId").value()), "108-1");
    const auto name = root.child("SubFacilityNode").child("Name");
    EXPECT_EQ(std::string(name.text().as_string()), "A&B");
    EXPECT_EQ(std::string(name.attribute("Register").value()), "110.0");
    EXPECT_EQ(std::string(name.attribute("Access").value()), "RW");
    EXPECT_EQ(std::string(root.child("SubFacilityNode").child("Id").attribute("Access").value()), "RO");

    const std::string file = path("SubFacility.xml");
    const auto original = *fileReadText(file);
    const auto import = [&](std::string_view content) {
        fileReplace(file, bytesOfText(content));
        ASSERT_NE(writeRegU32(at(104, 1), regU32(at(104, 1)) + 1), 0u);
        device.step(1);
    };
    import(original.substr(0, original.size() / 2));
    EXPECT_EQ(count(1), 1u);
    EXPECT_EQ(text(110, 0), "A&B");
    import("<?xml version=\"1.0\"?><Station><StationNode/></Station>");
    EXPECT_EQ(count(1), 1u);

    std::string renamed = original;
    renamed.replace(renamed.find("A&amp;B"), 7, "North");
    import(renamed);
    EXPECT_EQ(text(110, 0), "North");

    // The facility file counts too: a list grows with it.
    const std::string facilityFile = path("Facility.xml");
    std::string facilityXml = *fileReadText(facilityFile);
    const size_t stations = facilityXml.find(">0</NumStations>");
    ASSERT_NE(stations, std::string::npos);
    facilityXml.replace(stations, 2, ">4");
    fileReplace(facilityFile, bytesOfText(facilityXml));
    ASSERT_NE(writeRegU32(at(104, 21), 1), 0u);
    device.step(1);
    EXPECT_EQ(count(2), 4u);

    // What XML cannot carry, a control character or a byte that is no UTF-8, is written as "?".
    ASSERT_NE(writeRegString(at(110, 0), "N\x01rth\xff"), 0u);
    device.step(2);
    EXPECT_EQ(std::string(xml("SubFacility")->document_element().child("SubFacilityNode").child("Name").text().get()),
              "N?rth?");
}

TEST_F(Facility, AnImportedSlotBeyondAByteIsSkippedAndNamesNoOtherApp)
{
    ASSERT_TRUE(webAppSetApplications(fmt::format("{}^Facility^TRUE", run)));
    device.step(2);
    const std::string file = path("Application.xml");
    const std::string original = *fileReadText(file);
    const std::string slot = fmt::format(">{}</AppSlot>", run);
    ASSERT_NE(original.find(slot), std::string::npos);
    // Cut to a byte, each would be the transmitter app's slot.
    for (const std::string& beyond : {fmt::format("{}", 256 + transmitters), fmt::format("-{}", 256 - transmitters)}) {
        std::string changed = original;
        changed.replace(changed.find(slot), slot.size(), ">" + beyond + "</AppSlot>");
        fileReplace(file, bytesOfText(changed));
        ASSERT_NE(writeRegU32(at(104, 3), regU32(at(104, 3)) + 1), 0u);
        device.step(1);
        EXPECT_EQ(regU8(at(124, 0)), run) << beyond;
    }
}

TEST_F(Facility, RestartReadsTheModelAndALostConfigurationKeepsTheLists)
{
    ASSERT_NE(writeRegU16(at(105, 2), 2), 0u);
    ASSERT_NE(writeRegString(at(115, 1), "East"), 0u);
    ASSERT_NE(writeRegU16(at(105, 10), 1), 0u);
    ASSERT_NE(writeRegString(at(100, 1), "Plant"), 0u);
    // The orderly stop saves what no tick has saved yet.
    device.restart();
    EXPECT_EQ(count(2), 2u);
    EXPECT_EQ(text(115, 1), "East");
    EXPECT_EQ(count(10), 1u);
    EXPECT_EQ(text(100, 1), "Plant");

    // A configuration that is lost, another app's or cut short below half does not load; one cut short before its
    // counts loads what it holds. Either way the lists come from their own files, and the file is written whole.
    const std::string cfg = path("facility.cfg");
    device.shutDown();
    device.restart(); // with a board whose files a test may change
    const std::vector<u8> saved = *fileReadAll(cfg);
    ASSERT_EQ(saved.size(), 3u + 376);
    std::vector<u8> otherApp = saved;
    otherApp[0] = 107;
    const auto first = [&](size_t bytes) { return std::vector<u8>(saved.begin(), saved.begin() + 3 + bytes); };
    const std::tuple<std::string_view, std::optional<std::vector<u8>>, std::string_view> cases[] = {
        {"missing", std::nullopt, "Facility"},
        {"of another app", otherApp, "Facility"},
        {"of 187 bytes", first(187), "Facility"},
        {"of 188 bytes", first(188), "Plant"},
    };
    for (const auto& [what, content, name] : cases) {
        device.shutDown();
        ASSERT_TRUE(content ? fileReplace(cfg, *content) : fileDelete(cfg)) << what;
        device.restart();
        EXPECT_EQ(count(2), 2u) << what;
        EXPECT_EQ(text(115, 1), "East") << what;
        EXPECT_EQ(count(10), 1u) << what;
        EXPECT_EQ(text(100, 1), name) << what;
        EXPECT_EQ(fileSizeOf(cfg), saved.size()) << what;
    }
    for (const std::string_view list : lists)
        xml(list);
}

TEST_F(Facility, RebuildMakesTheModelFromTheStations)
{
    ASSERT_NE(writeRegString({0, 23, run + 1u}, "East"), 0u);
    ASSERT_NE(writeRegString({0, 23, transmitters + 1u}, "East"), 0u);
    ASSERT_NE(writeRegU8({transmitters, 255, 0}, 2), 0u);
    ASSERT_NE(writeRegString({transmitters, 214, 0}, "DP one"), 0u);
    ASSERT_NE(writeRegString({transmitters, 214, 1}, "DP two"), 0u);
    ASSERT_NE(writeRegU16(at(105, 9), 2), 0u);
    // Alarm names are trimmed, and an alarm without one has no node.
    const u8 alarms = create(AppType::Alarms);
    ASSERT_NE(writeRegU8({alarms, 103, 14}, 3), 0u);
    ASSERT_NE(writeRegString({alarms, 121, 0}, " High static "), 0u);
    ASSERT_NE(writeRegString({alarms, 121, 2}, "Low flow"), 0u);

    EXPECT_EQ(writeRegU8(at(101, 2), 0), 0u);
    EXPECT_EQ(count(9), 2u);
    EXPECT_EQ(writeRegU8(at(101, 2), 1), 1u);
    EXPECT_EQ(count(1), 1u);
    EXPECT_EQ(text(110, 0), "East");
    EXPECT_EQ(text(113, 0), "Facility");
    EXPECT_EQ(count(3), 2u);
    EXPECT_EQ(text(123, 0), "East");
    EXPECT_EQ(text(123, 1), "East");
    EXPECT_EQ(count(7), 2u);
    EXPECT_EQ(text(156, 1), "DP two");
    EXPECT_EQ(regU8(at(161, 1)), 1u);
    EXPECT_EQ(count(8), 2u);
    EXPECT_EQ(text(164, 0), "High static");
    EXPECT_EQ(text(164, 1), "Low flow");
    EXPECT_EQ(regU8(at(168, 1)), alarms);
    EXPECT_EQ(regU8(at(169, 0)), 0u);
    EXPECT_EQ(regU8(at(169, 1)), 2u);
    EXPECT_EQ(text(167, 0), "") << "a device has no parent until a page gives it one";
    for (const u32 list : {2u, 4u, 5u, 6u, 9u, 10u})
        EXPECT_EQ(count(list), 0u) << list;
    for (const std::string& app : unassociated())
        EXPECT_FALSE(app.starts_with("0:")) << app;
}

TEST_F(Facility, RebuildMakesTheModelFromThePadController)
{
    const u8 pad = create(AppType::PadController);
    const u8 plunger = create(AppType::Plunger);
    // Groups North and one named like the facility; wells in each, and one in none.
    ASSERT_NE(writeRegU8({pad, 1, 2}, 2), 0u);
    ASSERT_NE(writeRegU8({pad, 1, 1}, 3), 0u);
    ASSERT_NE(writeRegU8({pad, 1, 311}, 0), 0u);
    ASSERT_NE(writeRegString({pad, 0, 102}, " North "), 0u);
    ASSERT_NE(writeRegString({pad, 0, 202}, "Facility"), 0u);
    ASSERT_NE(writeRegString({pad, 0, 101}, "W1"), 0u);
    ASSERT_NE(writeRegU8({pad, 1, 111}, 1), 0u);
    ASSERT_NE(writeRegString({pad, 0, 201}, "Facility"), 0u);
    ASSERT_NE(writeRegU8({pad, 1, 211}, 2), 0u);
    ASSERT_NE(writeRegString({pad, 0, 301}, "W3"), 0u);
    // The plunger of the wells of North, whatever the case of its station, and the apps at the wells.
    ASSERT_NE(writeRegString({0, 23, plunger + 1u}, "north"), 0u);
    ASSERT_NE(writeRegU8({plunger, 1, 133}, run), 0u);
    ASSERT_NE(writeRegString({0, 23, run + 1u}, "W1"), 0u);
    ASSERT_NE(writeRegString({0, 23, transmitters + 1u}, "Facility"), 0u);

    ASSERT_EQ(writeRegU8(at(101, 2), 1), 1u);
    ASSERT_EQ(count(1), 2u);
    EXPECT_EQ(text(110, 0), "North");
    EXPECT_EQ(text(110, 1), "Facility_SubFacility_1");
    EXPECT_EQ(text(113, 0), "Facility");
    EXPECT_EQ(text(113, 1), "Facility");

    struct Station {
        std::string name, parent, state;
        u8 tubeSlot;
    };
    const Station stations[] = {{"W1", "North", fmt::format("{}.1.118", pad), run},
                                {"Facility_Station_1", "Facility_SubFacility_1", fmt::format("{}.1.218", pad), 0},
                                {"W3", "", fmt::format("{}.1.318", pad), 0}};
    ASSERT_EQ(count(2), std::size(stations));
    for (u32 i = 0; i < std::size(stations); ++i) {
        EXPECT_EQ(text(115, i), stations[i].name) << i;
        EXPECT_EQ(text(118, i), stations[i].parent) << i;
        EXPECT_EQ(text(189, i), stations[i].state) << i;
        EXPECT_EQ(regU8(at(190, i)), stations[i].tubeSlot) << i;
    }

    // An app at the facility's name goes under the station that stands for it, and is listed as unassociated too,
    // as are the pad controller and the plunger, whose station is no station of the pad.
    ASSERT_EQ(count(3), 2u);
    EXPECT_EQ(regU8(at(124, 0)), run);
    EXPECT_EQ(text(123, 0), "W1");
    EXPECT_EQ(regU8(at(124, 1)), transmitters);
    EXPECT_EQ(text(123, 1), "Facility_Station_1");
    std::vector<u32> lone;
    for (const std::string& app : unassociated())
        lone.push_back(static_cast<u32>(std::stoul(app)));
    EXPECT_THAT(lone, testing::IsSupersetOf({u32{transmitters}, u32{pad}, u32{plunger}}));
    EXPECT_THAT(lone, testing::Not(testing::Contains(u32{run})));
    EXPECT_THAT(lone, testing::Not(testing::Contains(0u)));

    // A second rebuild gives the same model.
    ASSERT_EQ(writeRegU8(at(101, 2), 1), 1u);
    EXPECT_EQ(count(1), 2u);
    EXPECT_EQ(count(2), 3u);
    EXPECT_EQ(count(3), 2u);
    for (const std::string_view list : lists)
        xml(list);
}

// The app's name is followed only in the ways that default names change; another change of one slot leaves the
// slots after it to be looked at all the same.
TEST_F(Facility, ReconciliationGoesOnPastANameItDoesNotFollow)
{
    ASSERT_TRUE(webAppSetApplications(fmt::format("{}^Facility^TRUE", transmitters)));
    ASSERT_NE(writeRegString({0, 4, transmitters + 1u}, "Meter"), 0u);
    ASSERT_EQ(text(120, 0), "Meter");
    ASSERT_NE(writeRegString(at(120, 0), "Met"), 0u);
    const u8 later = create(AppType::HoldingRegisters);
    const auto apps = unassociated();
    const auto found =
        std::ranges::find_if(apps, [&](const std::string& app) { return app.starts_with(fmt::format("{}:", later)); });
    ASSERT_NE(found, apps.end());
    const auto lone = static_cast<u32>(found - apps.begin());
    ASSERT_NE(writeRegString(at(191, lone), "Someone else"), 0u);

    const u8 added = create(AppType::HoldingRegisters);
    EXPECT_EQ(text(191, lone), appName(later));
    EXPECT_THAT(unassociated(), testing::Contains(testing::StartsWith(fmt::format("{}:", added))));
    // The node of the name that was not followed is no longer that app's, and goes.
    EXPECT_EQ(count(3), 0u);
}

// A record that could be carried out only in part is not begun, nor are the records of its list.
TEST_F(Facility, WebListsRefuseRecordsTheyCannotCarryOutWhole)
{
    ASSERT_TRUE(webAppSetDataPoints("Flow^7.16.3^MCF^Facility^TRUE"));
    for (const std::string_view bad :
         {"Rate^7.16^^Facility^TRUE", "Rate^7.16.3x^^Facility^TRUE", "Rate^^^Facility^TRUE~Flow^7^^Facility^TRUE^0",
          "Rate^1.2.3^^Facility^TRUE^first"}) {
        EXPECT_FALSE(webAppSetDataPoints(bad)) << bad;
        EXPECT_EQ(count(5), 1u) << bad;
        EXPECT_EQ(text(134, 0), "Flow") << bad;
    }
    const u8 spare = 200;
    ASSERT_EQ(getAppType(spare), AppType::None);
    EXPECT_FALSE(webAppSetApplications(fmt::format("{}^Facility^TRUE", spare)));
    EXPECT_FALSE(webAppSetApplications(fmt::format("{}^Facility^FALSE", spare)));
    EXPECT_FALSE(webAppSetApplications(fmt::format("{}^Facility", run)));
    EXPECT_EQ(count(3), 0u);
    EXPECT_THAT(unassociated(), testing::Not(testing::Contains(testing::StartsWith(fmt::format("{}:", spare)))));

    // A node's Id register is not its position: placing an app takes its own node off the unassociated list.
    const std::vector<std::string> before = unassociated();
    for (u32 i = 0; i < before.size(); ++i)
        ASSERT_NE(writeRegU32(at(192, i), 0), 0u);
    ASSERT_TRUE(webAppSetApplications(fmt::format("{}^Facility^TRUE", transmitters)));
    std::vector<std::string> expected = before;
    std::erase_if(expected, [&](const std::string& app) { return app.starts_with(fmt::format("{}:", transmitters)); });
    EXPECT_EQ(unassociated(), expected);
    ASSERT_TRUE(webAppSetApplications(fmt::format("{}^^FALSE", transmitters)));
    EXPECT_EQ(count(3), 0u);
}

} // namespace
} // namespace qd::test
