#include "web/layout/AppDefinitions.h"

#include "control/plunger/SuPlungerApp.h"
#include "devices/tank/TankApp.h"
#include "framework/AppTable.h"
#include "sumeters/coriolis/SuCoriolisApp.h"
#include "support/TestDevice.h"
#include "system/SystemApps.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <pugixml.hpp>

namespace qd::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

void addCardApps(AppCatalog& catalog)
{
    addSystemApps(catalog);
    addTankApps(catalog);
    addPlungerApps(catalog);
    addCoriolisRunApps(catalog);
}

/// What the operator page is given for an app of each of these types.
struct OperatorCards : ::testing::Test {
    OperatorCards()
    {
        std::vector<CqdBaseApp*> apps;
        for (const AppType type : {AppType::TankGauge, AppType::Plunger, AppType::CoriolisRun})
            apps.push_back(&*getApp(device.addApp(type)));
        EXPECT_TRUE(document.load_string(operatorAppDefinitions(apps).c_str()));
    }

    pugi::xml_node valueOf(AppType type, const char* reg) const
    {
        return document
            .select_node(fmt::format("//AppDef[@type='{}']/Value[@reg='{}']", static_cast<int>(type), reg).c_str())
            .node();
    }

    std::string stateOf(AppType type, const char* reg, int value) const
    {
        return valueOf(type, reg)
            .find_child_by_attribute("State", "value", std::to_string(value).c_str())
            .attribute("text")
            .value();
    }

    TestDevice device{addCardApps};
    pugi::xml_document document;
};

TEST_F(OperatorCards, NameEachValueAsAUserReadsItWithItsUnit)
{
    EXPECT_STREQ(valueOf(AppType::TankGauge, "107.0").attribute("name").value(), "Number of tanks");
    EXPECT_STREQ(valueOf(AppType::TankGauge, "103.0").attribute("name").value(), "Level of tank 1");
    EXPECT_STREQ(valueOf(AppType::TankGauge, "103.0").attribute("unit").value(), "in");
    EXPECT_STREQ(valueOf(AppType::Plunger, "5.5").attribute("name").value(), "Casing pressure");
    for (const pugi::xpath_node value : document.select_nodes("//Value")) {
        const std::string name = value.node().attribute("name").value();
        EXPECT_THAT(name, Not(HasSubstr(", logged as")));
        EXPECT_THAT(name, Not(HasSubstr(": 0 ")));
    }
}

TEST_F(OperatorCards, GiveStatesInWords)
{
    EXPECT_EQ(stateOf(AppType::Plunger, "1.18", 2), "Valve closed");
    EXPECT_EQ(stateOf(AppType::Plunger, "1.18", 6), "After flow");
    EXPECT_STREQ(valueOf(AppType::CoriolisRun, "6.15").attribute("name").value(), "Mass source");
    EXPECT_EQ(stateOf(AppType::CoriolisRun, "6.15", 1), "The Coriolis interface of 35.0");
    EXPECT_EQ(stateOf(AppType::CoriolisRun, "6.15", 2), "Pulses, for 35.0 names no Coriolis interface");
}

} // namespace
} // namespace qd::test
