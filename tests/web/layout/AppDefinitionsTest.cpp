#include "web/layout/AppDefinitions.h"

#include "comm/CommRegisters.h"
#include "control/oil/OilXferApp.h"
#include "control/plunger/SuPlungerApp.h"
#include "control/pulse/PulseApp.h"
#include "devices/chromatograph/ChromatographApps.h"
#include "devices/chromatograph/ChromatographRegisters.h"
#include "devices/tank/TankApp.h"
#include "devices/tank/TankRegisters.h"
#include "devices/transmitters/TransmitterApps.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "sumeters/coriolis/SuCoriolisApp.h"
#include "sumeters/liquid/SuLiquidApp.h"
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
    addLiquidApps(catalog);
    addOilTransferApps(catalog);
    addTransmitterApps(catalog);
    addPulseApps(catalog);
    addChromatographApps(catalog);
}

/// What the operator page is given for an app of each of these types.
struct OperatorCards : ::testing::Test {
    OperatorCards()
    {
        std::vector<CqdBaseApp*> apps{&*getApp(0)};
        for (const AppType type :
             {AppType::TankGauge, AppType::Plunger, AppType::CoriolisRun, AppType::LiquidRun, AppType::OilTransfer,
              AppType::Transmitters, AppType::PulseAccumulator, AppType::ThermsMaster, AppType::ThermsSlave})
            apps.push_back(&*getApp(device.addApp(type)));
        EXPECT_TRUE(document.load_string(operatorAppDefinitions(apps).c_str()));
    }

    pugi::xml_node valueOf(AppType type, const char* reg) const
    {
        return document
            .select_node(fmt::format("//AppDef[@type='{}']/Value[@reg='{}']", static_cast<int>(type), reg).c_str())
            .node();
    }

    std::string wordsOf(AppType type, const char* reg, const char* kind, int value) const
    {
        return valueOf(type, reg)
            .find_child_by_attribute(kind, "value", std::to_string(value).c_str())
            .attribute("text")
            .value();
    }

    std::string stateOf(AppType type, const char* reg, int value) const { return wordsOf(type, reg, "State", value); }

    /// The words of an empty text, where the value has them.
    std::string wordsOfEmpty(AppType type, const char* reg) const
    {
        return valueOf(type, reg).find_child_by_attribute("State", "value", "").attribute("text").value();
    }

    TestDevice device{addCardApps};
    pugi::xml_document document;
};

TEST_F(OperatorCards, NameEachValueAsAUserReadsItWithItsUnit)
{
    EXPECT_STREQ(valueOf(AppType::TankGauge, "107.0").attribute("name").value(), "Tanks");
    EXPECT_STREQ(valueOf(AppType::Plunger, "5.5").attribute("name").value(), "Casing pressure");
    // The liquid run labels units row 2 in the gauge form, so its card shows the gauge pressure that it logs.
    EXPECT_STREQ(valueOf(AppType::LiquidRun, "36.78").attribute("name").value(), "Flowing pressure");
    EXPECT_STREQ(valueOf(AppType::LiquidRun, "36.78").attribute("unitReg").value(), "11.2");
    EXPECT_FALSE(valueOf(AppType::LiquidRun, "3.0"));
    // A transmitter's values are in the units that its unit codes select.
    EXPECT_STREQ(valueOf(AppType::Transmitters, "205.1").attribute("unitBy").value(), "252.1");
    EXPECT_EQ(wordsOf(AppType::Transmitters, "205.1", "Unit", 4), "psia");
    EXPECT_EQ(wordsOf(AppType::Transmitters, "205.2", "Unit", 1), "deg F");
    // Its static pressure is in the gauge form of that unit while the transmitter is marked gauge.
    EXPECT_STREQ(valueOf(AppType::Transmitters, "205.1").attribute("gaugeBy").value(), "207.0");
    EXPECT_EQ(wordsOf(AppType::Transmitters, "205.1", "GaugeUnit", 4), "psig");
    EXPECT_EQ(wordsOf(AppType::Transmitters, "205.1", "GaugeUnit", 0), "kPag");
    EXPECT_FALSE(valueOf(AppType::Transmitters, "205.0").attribute("gaugeBy"));
    // The oil transfer's levels and volumes are in its gauge's units, which it does not know: they have none.
    EXPECT_FALSE(valueOf(AppType::OilTransfer, "1.0").attribute("unit"));
    EXPECT_STREQ(valueOf(AppType::OilTransfer, "1.28").attribute("unit").value(), "%");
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
    EXPECT_EQ(stateOf(AppType::CoriolisRun, "6.15", 1), "Coriolis interface");
    // Taken from the row's name where the card gives none: "Transfer state: 0 idle, 1 rising, ..."
    EXPECT_EQ(stateOf(AppType::OilTransfer, "0.4", 0), "Idle");
    EXPECT_EQ(stateOf(AppType::OilTransfer, "0.4", 3), "Settling");
    EXPECT_EQ(stateOf(AppType::TankGauge, "105.1", 255), "No reply");
    EXPECT_EQ(stateOf(AppType::TankGauge, "103.3", -1), "No reading"); // the volume of a tank whose gauge failed
    // A tank that its gauge has not yet read gives the time of the clock's 0, which reads as never.
    const u32 tank = findAppOfType(AppType::TankGauge);
    ASSERT_TRUE(writeRegU16(TankRegister::tankCount.in(tank), 1));
    const std::string neverRead = regString(TankRegister::readAtText.in(tank));
    EXPECT_FALSE(neverRead.empty());
    EXPECT_EQ(valueOf(AppType::TankGauge, "106.0")
                  .find_child_by_attribute("State", "value", neverRead.c_str())
                  .attribute("text")
                  .value(),
              std::string("Never"));
}

// A value whose unit the app is not told (the unit of the K factor, of the strapping table) says so in its name, and
// a count says what it counts.
TEST_F(OperatorCards, SayInTheNameWhatAValueWithoutAUnitIsIn)
{
    struct Case {
        AppType type;
        const char* reg;
        const char* name;
    };
    const Case cases[] = {
        {AppType::TankGauge, "103.3", "Its volume, in the strapping table's unit"},
        {AppType::OilTransfer, "1.0", "Its level, in its gauge's unit"},
        {AppType::OilTransfer, "1.6", "Its volume, in its gauge's unit"},
        {AppType::OilTransfer, "1.44", "Transferred today, in its gauge's unit"},
        {AppType::PulseAccumulator, "3.4", "Today's volume, in the K factor's unit"},
        {AppType::PulseAccumulator, "3.3", "Long-term total, in the K factor's unit"},
        {AppType::PulseAccumulator, "3.8", "Rate per hour, in the K factor's unit"},
        {AppType::PulseAccumulator, "2.2", "Pulses in the last second"},
        {AppType::CoriolisRun, "7.0", "Pulses of the last flow period"},
        {AppType::LiquidRun, "7.0", "Pulses of the last flow period"},
    };
    for (const Case& c : cases) {
        const pugi::xml_node value = valueOf(c.type, c.reg);
        EXPECT_STREQ(value.attribute("name").value(), c.name) << c.reg;
        EXPECT_FALSE(value.attribute("unit") || value.attribute("unitReg") || value.attribute("unitBy")) << c.reg;
    }
}

TEST_F(OperatorCards, ShowAProcessorLoadAsAUserReadsALoad)
{
    const pugi::xml_node load = valueOf(AppType::System, "10.0");
    EXPECT_STREQ(load.attribute("unit").value(), "%");
    EXPECT_EQ(load.attribute("decimals").as_int(-1), 1);
}

// The chromatograph's status texts come from its own status words, which no poll fills: they read "Normal" while
// every poll fails. The card shows the last poll instead.
TEST_F(OperatorCards, ShowWhetherTheChromatographAnswers)
{
    const u32 master = findAppOfType(AppType::ThermsMaster);
    constexpr AppRegister statusReadResult{100, 2};
    ASSERT_TRUE(writeRegU8(statusReadResult.in(master), 255)); // the status read had no reply
    EXPECT_EQ(regString(ChromatographRegister::status.in(master)), "Normal");
    EXPECT_EQ(regU8(ChromatographRegister::lastPoll.in(master)), 255);
    EXPECT_FALSE(valueOf(AppType::ThermsMaster, "114.0"));
    EXPECT_EQ(stateOf(AppType::ThermsMaster, "100.12", 255), "No reply");
    EXPECT_EQ(stateOf(AppType::ThermsMaster, "100.12", 0), "Good");
    // A port with no name is none, as the slave's is until one is given.
    const u32 slave = findAppOfType(AppType::ThermsSlave);
    EXPECT_EQ(regString(CommRegister::portName.in(slave)), "");
    EXPECT_EQ(wordsOfEmpty(AppType::ThermsSlave, "3.3"), "None");
}

TEST_F(OperatorCards, ShowTheFirstOfAListOnlyWhileTheListHoldsAny)
{
    EXPECT_FALSE(valueOf(AppType::TankGauge, "107.0").attribute("while"));
    EXPECT_STREQ(valueOf(AppType::TankGauge, "103.0").attribute("while").value(), "107.0");
    EXPECT_STREQ(valueOf(AppType::Transmitters, "205.0").attribute("while").value(), "255.0");
}

} // namespace
} // namespace qd::test
