/*
 * Runs the layout code on a test device and reads back the two XML files it writes: the operator
 * layout that the pages load, and the file of stations and facility. Tests put apps into slots
 * through the system app's table, then send a text command or a register write, and compare the
 * files and the station name kept for a slot. The layout is put together from templates, taken
 * from the content folder or from the built-in archive. Work asked for through a register is done
 * in later device steps, so those tests step the device before they look.
 */
#include "web/layout/Layout.h"
#include "control/plunger/SuPlungerApp.h"
#include "control/shutdown/ShutdownApp.h"
#include "devices/tank/TankApp.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "io/IoApps.h"
#include "platform/FileSystem.h"
#include "platform/Inputs.h"
#include "qdCommon/Files.h"
#include "qdCommon/Text.h"
#include "support/Glossary.h"
#include "support/TestDevice.h"
#include "system/SystemApps.h"
#include "web/Content.h"
#include "web/WebApp.h"

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <pugixml.hpp>
#include <thread>

namespace qd::test {
namespace {

using namespace glossary;
using testing::ElementsAre;
using testing::Pair;

constexpr std::string_view layoutPath = "\\Flash\\web\\OperatorLayout.xml";
constexpr std::string_view stationsPath = "\\qddpxml.cfg";

/// The system app, the web app with the pages built into the program, and what the layout reads of the device.
struct Layout : testing::Test, private WebServerControl {
    // The device member is complete when this body runs, so apps can be created through its
    // registers. The steps at the end let the two register writes take effect before a test
    // begins.
    Layout()
    {
        web = create(AppType::Web);
        // 1 selects the pages built into the program; a test below writes 0 to serve them from the
        // content folder instead.
        writeRegU16(webApp::contentSource.in(web), 1);
        tank = create(AppType::TankGauge);
        // The count of 3 comes back as NoOfTanks=3 in the facility test.
        writeRegU16(tankGauge::tankCount.in(tank), 3);
        device.step(5);
    }

    /// As a technician does, through the system app's table: in the first spare slot from `from` on.
    u8 create(AppType type, u8 from = 4)
    {
        // Slots that are taken are skipped, so the result can lie above `from`. A caller that
        // needs a certain slot has to check it, as the test that wants slot 10 does.
        u8 slot = from;
        while (getApp(slot))
            ++slot;
        // An EXPECT and not an ASSERT, because GoogleTest's ASSERT macros work only in functions
        // that return void. After a refused write the slot is still returned, though no app stands
        // there.
        EXPECT_NE(writeRegU8(ofSlot(systemApp::appTypes, slot), static_cast<u8>(type)), 0u);
        // Writing the type does not put the app in its slot at once; these steps give the system
        // app time to create it.
        device.step(3);
        return slot;
    }
    // Moves along an array that has one element for a slot: with `first.index` 0 and slot 10, the
    // result is element 10 of the same app and array.
    static RegAddr ofSlot(RegAddr first, u32 slot) { return {first.app, first.array, first.index + slot}; }
    static std::string stationOf(u8 slot) { return regString(ofSlot(systemApp::appStations, slot)); }

    static pugi::xml_document parsed(std::string_view path, PathKind kind)
    {
        // A missing or malformed file fails the expectation and still returns a document, an empty
        // one. Looking up children in it is harmless in pugixml and gives null nodes and empty
        // strings, so the test goes on to report its other mismatches.
        pugi::xml_document document;
        const auto text = fileReadText(path, kind);
        EXPECT_TRUE(text && document.load_string(text->c_str())) << path;
        return document;
    }
    static pugi::xml_document layout() { return parsed(layoutPath, PathKind::Absolute); }
    static pugi::xml_document stations() { return parsed(stationsPath, PathKind::Data); }
    // Takes the direct children in document order, which is why the tests can check order and
    // completeness at once with ElementsAre.
    static std::vector<std::string> namesIn(const pugi::xml_node& node)
    {
        std::vector<std::string> names;
        for (const pugi::xml_node& child : node.children())
            names.emplace_back(child.name());
        return names;
    }
    static std::vector<std::string> stationNames()
    {
        std::vector<std::string> names;
        // The document needs a name of its own: pugixml nodes point into it, and a temporary in
        // the range expression below would be gone before the first pass of the loop.
        const auto file = stations();
        for (const pugi::xml_node& station : file.child("Stations").children())
            names.emplace_back(station.attribute("name").value());
        return names;
    }
    // The answer is 1 when the text was stored and 0 when it was refused, whatever the reason.
    static u32 update(std::string_view command) { return runLayoutUpdateCommand(command, webContentArchive()); }

    // The web app's maker hands this fixture to the app as its server control. The base class is
    // built before the members and destroyed after them, so that reference outlives the device and
    // its apps.
    TestDevice device{
        {addSystemApps, addIoApps, addTankApps, addShutdownApps, addPlungerApps, [this](AppCatalog& catalog) {
             catalog.makers[AppType::Web] = [this](const AppSetup& setup) {
                 return std::make_unique<CqdwebApp>(setup, static_cast<WebServerControl&>(*this));
             };
         }}};
    // These stay 0 until the constructor's body has created the apps; they are slots, not
    // registers.
    u8 web = 0, tank = 0;

private:
    // The web app needs someone to start and stop its server. These empty answers let it run
    // without one.
    void startWebServer() override {}
    void closePorts() override {}
    void reopenPorts() override {}
    void webServerSetConnectionMode(bool) override {}
};

TEST_F(Layout, IsBuiltFromTheBuiltInTemplatesWithTheModulesAndTheWebAppsSlot)
{
    // Valve-control modules 1 and 2 sit at bus addresses 194 and 196, positions 1 and 2.
    for (const char* module : {"valve_module_1", "valve_module_2", "analog_module_0"})
        inputs().set(module, "on");
    // The app is created after the inputs are set, so the three modules are already on when it
    // starts.
    create(AppType::Io);
    // With the old file gone, what is read below can only come from the call that follows.
    fileDelete(layoutPath, PathKind::Absolute);

    EXPECT_EQ(regenerateOperatorLayout(webContentArchive()), 1u);

    const auto document = layout();
    const pugi::xml_node role = document.child("OperatorLayout").child("DefaultRole");
    EXPECT_STREQ(document.child("OperatorLayout").attribute("rev").value(), "1.1");
    EXPECT_THAT(namesIn(role), ElementsAre("IOInterfaceModules", "Configuration", "Upgrade"));
    std::vector<std::pair<std::string, std::string>> modules;
    for (const pugi::xml_node& kind : role.child("IOInterfaceModules").children("qdio"))
        modules.emplace_back(kind.attribute("name").value(), kind.attribute("mode").value());
    // Modules of one kind share an entry, whose mode lists their positions as two digits with
    // commas between: valve modules 1 and 2 give "01,02", and analog module 0 gives "00".
    EXPECT_THAT(modules, ElementsAre(Pair("QDIO DI/DO", "01,02"), Pair("QDIO 4/AO", "00")));
    // The slot in the template is filled in with that of the web app: in slot 4 this would read
    // "4.101.1". The Upgrade register below begins with 0, whatever slot the web app has.
    EXPECT_EQ(role.child("Configuration").first_child().attribute("reg").value(), fmt::format("{}.101.1", web));
    EXPECT_STREQ(role.child("Upgrade").first_child().attribute("reg").value(), "0.7.26");
}

TEST_F(Layout, TakesTheTemplatesOfTheContentFolderFirstAndHasNoneOfItsOwnForThatFolder)
{
    // The rev of 7 tells this template from the built-in one, which has 1.1.
    ASSERT_TRUE(fileReplace("\\Flash\\web\\OperatorLayoutTemplate.xml",
                            bytesOfText(R"(<OperatorLayout rev="7"><DefaultRole/></OperatorLayout>)"),
                            PathKind::Absolute));
    regenerateOperatorLayout(webContentArchive());
    EXPECT_STREQ(layout().child("OperatorLayout").attribute("rev").value(), "7");
    // Without an I/O app, no modules; the nodes still come from the built-in templates.
    EXPECT_THAT(namesIn(layout().child("OperatorLayout").child("DefaultRole")),
                ElementsAre("Configuration", "Upgrade"));

    // Served from the folder, the pages have only the templates that lie there.
    fileDelete("\\Flash\\web\\OperatorLayoutTemplate.xml", PathKind::Absolute);
    // From here on the archive passed to the call is no longer a fallback. With no template in the
    // folder, the layout is written with nothing but its XML declaration.
    writeRegU16(webApp::contentSource.in(web), 0);
    regenerateOperatorLayout(webContentArchive());
    // `value_or` turns a missing file into an empty text, which fails the comparison; trim drops
    // the line end after the declaration.
    EXPECT_EQ(trim(fileReadText(layoutPath, PathKind::Absolute).value_or("")), R"(<?xml version="1.0"?>)");
}

TEST_F(Layout, NamesTheSlotCountForTheWebAppsSlotWhenThereIsNoWebApp)
{
    // Both templates must lie in the folder in this test, since the archive passed below is empty.
    ASSERT_TRUE(fileReplace("\\Flash\\web\\OperatorLayoutTemplate.xml",
                            bytesOfText(R"(<OperatorLayout rev="1.1"><DefaultRole/></OperatorLayout>)"),
                            PathKind::Absolute));
    // Two elements side by side, without a common root: both end up under DefaultRole. The @ marks
    // where the slot goes, within a longer value as well as alone.
    ASSERT_TRUE(fileReplace("\\Flash\\web\\templateNodes.xml",
                            bytesOfText(R"(<Configuration><Value reg="@.101.1"/></Configuration><About a="@"/>)"),
                            PathKind::Absolute));
    device.removeApp(web);
    regenerateOperatorLayout({});

    const auto document = layout();
    const pugi::xml_node role = document.child("OperatorLayout").child("DefaultRole");
    EXPECT_THAT(namesIn(role), ElementsAre("Configuration", "About"));
    // Slots count from 0, so the slot count is a number that no app's slot can have. It is put in
    // for @ in both nodes.
    EXPECT_EQ(role.child("Configuration").first_child().attribute("reg").value(),
              fmt::format("{}.101.1", getAppCount()));
    EXPECT_EQ(role.child("About").attribute("a").value(), std::to_string(getAppCount()));
}

TEST_F(Layout, IsWrittenAnewShortlyAfterARefreshIsAskedThroughTheSystemApp)
{
    fileDelete(layoutPath, PathKind::Absolute);
    // The write is only a request and must be accepted; the file appears in one of the next steps.
    // stepUntil ends as soon as it exists and gives up after 10.
    ASSERT_NE(writeRegU8(systemApp::layoutRefresh, 2), 0u);
    EXPECT_TRUE(device.stepUntil([] { return fileExists(layoutPath, PathKind::Absolute); }, 10));
    EXPECT_TRUE(layout().child("OperatorLayout").child("DefaultRole").child("Configuration"));
}

TEST_F(Layout, StoresAStationAsWrittenAndGivesItOnlyTheAppsOfItsSlots)
{
    const u8 shutdown = create(AppType::Shutdown);
    // Slot 10 has to hold an app, because several of the bad numbers below would turn into 10 if
    // they were read carelessly. An app there would show the mistake by taking the station's name.
    const u8 tenth = create(AppType::TankGauge, 10);
    ASSERT_EQ(tenth, 10);
    // The shutdown app has the name before any station is stored, so the test can see both that a
    // refusal leaves it and that a stored station takes it away.
    writeRegString(ofSlot(systemApp::appStations, shutdown), "Well 7");

    // A station that names no slot of the table is refused whole, whether its apps stand in Apps or directly under
    // it. 266 cut to a byte would be slot 10, and so would 2^32 + 10 cut to 32 bits.
    for (const std::string_view bad : {"266", "256", "x", "", "-1", "999", "4294967306", "10abc", "1e1"}) {
        // The good slot comes first and the bad one second, so an update that wrote names as it
        // went would already have changed the tank app. The slots must all be checked before the
        // first write. "10abc" and "1e1" would pass as 10 in a parser that stops at the first odd
        // character or accepts exponents.
        EXPECT_EQ(update(fmt::format(R"(1^0^0^<Station name="Far"><Apps><App slot="{}"/><App slot="{}"/></Apps>)"
                                     R"(</Station>)",
                                     tank, bad)),
                  0u)
            << bad;
        EXPECT_EQ(
            update(fmt::format(R"(1^0^0^<Station name="Far"><App slot="{}"/><App slot="{}"/></Station>)", tank, bad)),
            0u)
            << bad << " directly under the station";
        // An App element without the attribute counts as a bad slot too, not as one to pass over.
        EXPECT_EQ(
            update(fmt::format(R"(1^0^0^<Station name="Far"><Apps><App slot="{}"/><App/></Apps></Station>)", tank)), 0u)
            << "an app without a slot";
        // Not even an empty file is left behind by a refusal.
        EXPECT_FALSE(fileExists(stationsPath)) << bad;
        EXPECT_EQ(stationOf(tank), "") << bad;
        EXPECT_EQ(stationOf(tenth), "") << bad;
        EXPECT_EQ(stationOf(shutdown), "Well 7") << bad;
    }

    const std::string station =
        fmt::format(R"(<Station name="Well 7"><Apps><App appDef="TankApp" slot="{}"/></Apps></Station>)", tank);
    // The same command as update() sends, but by the way a protocol takes: as bytes with a closing
    // zero, written to a register. A result other than 0 says that the write was taken; the steps
    // that follow carry it out.
    ASSERT_NE(writeRegister(systemApp::layoutUpdate, bytesOfText("1^0^0^" + station + '\0')), 0u);
    device.step(4);

    EXPECT_THAT(stationNames(), ElementsAre("Well 7"));
    const auto file = stations();
    const pugi::xml_node app = file.child("Stations").child("Station").child("Apps").first_child();
    // The tank app gets no NoOfTanks child here, as it would within a facility.
    EXPECT_FALSE(app.first_child()) << "a station is stored as written";
    EXPECT_EQ(stationOf(tank), "Well 7");
    EXPECT_EQ(stationOf(tenth), "");
    // The shutdown app had this very name but is missing from the list, so its name is cleared.
    EXPECT_EQ(stationOf(shutdown), "") << "the station's apps are only those it lists";

    // A second station of the same name, in other letters, takes the place of the first.
    EXPECT_EQ(update("1^0^0^" + replaceAll(station, "Well 7", "WELL 7")), 1u);
    EXPECT_THAT(stationNames(), ElementsAre("WELL 7"));
}

TEST_F(Layout, AnswersZeroForAStationThatTheFileDidNotTake)
{
    EXPECT_EQ(update(R"(1^0^0^<Station name="A"><Apps/></Station>)"), 1u);
    // Kept as the whole text, so that any change to the file shows, even one in its spacing.
    const auto before = fileReadText(stationsPath);

    // The write itself fails here, though the text is good. The answer must be 0 and the old file
    // must survive whole.
    fileSystem().faults().setDiskFull(true);
    EXPECT_EQ(update(R"(1^0^0^<Station name="B"><Apps/></Station>)"), 0u);
    fileSystem().faults().setDiskFull(false);
    EXPECT_EQ(fileReadText(stationsPath), before);
    // A station without a name is refused whole: its apps keep theirs.
    writeRegString(ofSlot(systemApp::appStations, tank), "A");
    EXPECT_EQ(update(fmt::format(R"(1^0^0^<Station name=""><Apps><App slot="{}"/></Apps></Station>)", tank)), 0u);
    EXPECT_EQ(update(fmt::format(R"(1^0^0^<Station><Apps><App slot="{}"/></Apps></Station>)", tank)), 0u);
    EXPECT_EQ(stationOf(tank), "A");
    EXPECT_EQ(fileReadText(stationsPath), before);

    // A file that is there but cannot be read is kept.
    ASSERT_TRUE(fileReplace(stationsPath, bytesOfText("<Stations><Station name=")));
    EXPECT_EQ(update(R"(1^0^0^<Station name="C"><Apps/></Station>)"), 0u);
    EXPECT_EQ(fileReadText(stationsPath), "<Stations><Station name=");
}

TEST_F(Layout, RefusesATextThatDoesNotBeginWithThreeNumbersEachEndedByACaret)
{
    // The texts end too early, use another separator, leave a number empty, or hold a blank or a
    // sign. The last one has a first number above 4294967295, the most that 32 bits hold.
    for (const std::string_view text : {"", "1", "1^0", "1^0^", "1^0^0", "1x0x0x<Station name=\"A\"/>", "^0^0^<a/>",
                                        "1^0^ 0^<a/>", "1^-1^0^<a/>", "99999999999^0^0^<a/>"}) {
        EXPECT_FALSE(parseLayoutUpdateCommand(text)) << text;
        EXPECT_EQ(update(text), 0u) << text;
    }
    // The three numbers differ so that a mix-up would show. The text behind the third caret is
    // handed on as it is.
    const auto command = parseLayoutUpdateCommand("2^1^7^<Facility/>");
    ASSERT_TRUE(command);
    EXPECT_EQ(command->mode, 2u);
    EXPECT_EQ(command->skip, 1u);
    EXPECT_EQ(command->xml, "<Facility/>");
    EXPECT_FALSE(fileExists(stationsPath)) << "nothing was stored";
}

TEST_F(Layout, FillsTheEmptyAppsOfAFacilityUntilOneNamesNoSlot)
{
    // Two tank apps with 3 and 2 tanks, and loop sizes 4, 5 and 6, so that a value taken from the
    // wrong app or register is noticed.
    const u8 second = create(AppType::TankGauge);
    writeRegU16(tankGauge::tankCount.in(second), 2);
    const u8 shutdown = create(AppType::Shutdown);
    writeRegU8(shutdownApp::aiLoopSize.in(shutdown), 4);
    writeRegU8(shutdownApp::diLoopSize.in(shutdown), 5);
    writeRegU8(shutdownApp::doLoopSize.in(shutdown), 6);
    // The shutdown app comes after the tank apps, which lets the test show that a stop among the
    // tanks does not reach it.
    const auto facility = [&](std::string_view tanks) {
        return fmt::format(R"(2^0^0^<Facility name="Site">{}<App appDef="ShutDownApp" slot="{}"/></Facility>)", tanks,
                           shutdown);
    };

    ASSERT_EQ(update(facility(
                  fmt::format(R"(<App appDef="TankApp" slot="{}"/><App appDef="TankApp" slot="{}"/>)", tank, second))),
              1u);
    // Gives name=value for the children of each app in file order. An app left empty adds nothing
    // to the list.
    const auto filled = [] {
        std::vector<std::string> values;
        const auto file = stations();
        for (const pugi::xml_node& app : file.child("Facility").children("App"))
            for (const pugi::xml_node& value : app.children())
                values.push_back(fmt::format("{}={}", value.name(), value.text().get()));
        return values;
    };
    // The loop values stand in the order DI, AI, DO, so the sizes 4, 5 and 6 come out as 5, 4, 6.
    EXPECT_THAT(filled(), ElementsAre("NoOfTanks=3", "NoOfTanks=2", "DILoopValue=5", "AILoopValue=4", "DOLoopValue=6"));

    // A slot that is no number below the slot count ends the filling of its kind: the next tank stays empty.
    for (const std::string_view bad : {"x", "", "256", "0"}) {
        // Unlike in a station, a bad slot does not refuse the text: the answer is still 1 and the
        // facility is stored. Slot 0 ends the filling as well.
        ASSERT_EQ(update(facility(
                      fmt::format(R"(<App appDef="TankApp" slot="{}"/><App appDef="TankApp" slot="{}"/>)", bad, tank))),
                  1u)
            << bad;
        EXPECT_THAT(filled(), ElementsAre("DILoopValue=5", "AILoopValue=4", "DOLoopValue=6")) << bad;
    }
}

TEST_F(Layout, KeepsTheFacilityBesideTheStationsAndATextWithoutOneTakesNothingAway)
{
    ASSERT_EQ(update(R"(1^0^0^<Station name="A"><Apps/></Station>)"), 1u);
    // Mode 0 stores a facility just as mode 2 does, and the later one replaces the earlier.
    ASSERT_EQ(update(R"(0^0^0^<Facility name="First"/>)"), 1u);
    ASSERT_EQ(update(R"(2^0^0^<Facility name="Second"/>)"), 1u);
    EXPECT_THAT(namesIn(stations()), ElementsAre("Stations", "Facility"));
    EXPECT_STREQ(stations().child("Facility").attribute("name").value(), "Second");

    // Three ways to get 0: a mode that finds no element of its kind in the text, a skip number of
    // 1, and broken XML. After them both parts of the file must be as before.
    EXPECT_EQ(update(R"(2^0^0^<Station name="B"/>)"), 0u);
    EXPECT_EQ(update(R"(2^1^0^<Facility name="Third"/>)"), 0u) << "skipped";
    EXPECT_EQ(update("2^0^0^<Facility"), 0u) << "not XML";
    EXPECT_STREQ(stations().child("Facility").attribute("name").value(), "Second");
    EXPECT_THAT(stationNames(), ElementsAre("A"));
}

TEST_F(Layout, RenamesAndDeletesAStationInTheFileAndInEveryAppWhateverTheLetterCase)
{
    const u8 shutdown = create(AppType::Shutdown);
    ASSERT_EQ(update(fmt::format(R"(1^0^0^<Station name="Well 7"><Apps><App slot="{}"/><App slot="{}"/></Apps>)"
                                 R"(</Station>)",
                                 tank, shutdown)),
              1u);
    // Command 3 renames, with the old and the new name parted by a caret. It answers 0 although it
    // succeeds, unlike update(), so the outcome is read from the file and the apps.
    EXPECT_EQ(runOperatorLayoutCommand(3, "WELL 7^North", webContentArchive()), 0u);
    EXPECT_THAT(stationNames(), ElementsAre("North"));
    EXPECT_EQ(stationOf(tank), "North");
    EXPECT_EQ(stationOf(shutdown), "North");
    // Without a caret there is no telling old from new, so the file is left alone.
    EXPECT_EQ(renameLayoutStationCommand("North"), 0u) << "no caret";
    EXPECT_THAT(stationNames(), ElementsAre("North"));

    // Command 2 deletes. The apps of the station stay in their slots and lose just its name.
    EXPECT_EQ(runOperatorLayoutCommand(2, "north", webContentArchive()), 0u);
    EXPECT_THAT(stationNames(), ElementsAre());
    EXPECT_EQ(stationOf(tank), "");
    EXPECT_EQ(stationOf(shutdown), "");
}

// Threads of pages and protocols store stations at once: none may lose another's.
TEST_F(Layout, LosesNoStationThatSeveralThreadsStoreAtOnce)
{
    constexpr int perThread = 25;
    // Group 'a' stores a0 to a24 and group 'b' b0 to b24: 50 different names, so none replaces
    // another.
    const auto store = [](char group) {
        for (int i = 0; i < perThread; ++i)
            update(fmt::format(R"(1^0^0^<Station name="{}{}"><Apps/></Station>)", group, i));
    };
    std::thread first(store, 'a');
    std::thread second(store, 'b');
    // Both threads must have ended before the file is counted, and a std::thread that is destroyed
    // without a join ends the program.
    first.join();
    second.join();
    // Storing a station means reading the file, adding to it and writing it back. If two threads
    // overlapped in that, one would write back a file without the other's station and the count
    // would fall below 50.
    EXPECT_EQ(stationNames().size(), 2u * perThread);
    EXPECT_TRUE(layout().child("OperatorLayout"));
}

} // namespace
} // namespace qd::test
