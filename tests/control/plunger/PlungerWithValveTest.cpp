#include "Well.h"
#include "control/valve/ValveApp.h"
#include "framework/AppTableFiles.h"
#include "support/Glossary.h"

namespace qd::test {
namespace {

/// The main valve is a positioner, which a valve control app drives through a holding register.
struct WellWithValveApp : Well {
    WellWithValveApp() : Well(addValveApps)
    {
        using namespace glossary::valveApp;
        writeRegU8(outputType.in(valve), 3);
        writeRegU8(analogEnable.in(valve), 1);
        writeRegU16(analogValveDelay.in(valve), 0);
        writeRegister(analogOutputRegister.in(valve), bytesOf(RegAddr{field, 0, Valve}));
        set({{1, 24, 1}, {1, 9, 1}, {1, 4, 1}});
        start();
    }

    const u8 valve = device.addApp(AppType::Valve);
};

TEST_F(WellWithValveApp, TheValveFollowsTheCycle)
{
    for (int cycle = 0; cycle < 2; ++cycle) {
        runTo(AfterFlow);
        device.step(2);
        EXPECT_EQ(at(Valve), 100);
        runTo(Closed);
        EXPECT_EQ(at(Valve), 0);
    }
}

/// The plunger takes the valve over while the well flows, with its command in the mode word, and hands it back.
TEST_F(WellWithValveApp, CommandsTheValveThroughItsModeAndFeatureWords)
{
    constexpr u16 commandBits = 0x001F, claimed = 0x0600;
    runTo(AfterFlow);
    device.step(2);
    EXPECT_EQ(regU16(glossary::valveApp::featureWord.in(valve)) & claimed, claimed);
    EXPECT_EQ(regU16(glossary::valveApp::modeWord.in(valve)) & commandBits, static_cast<u16>(ValveCommand::RampOpen));
    runTo(Closed);
    EXPECT_EQ(regU16(glossary::valveApp::modeWord.in(valve)) & commandBits, static_cast<u16>(ValveCommand::RampClose));
}

TEST_F(WellWithValveApp, ACloseBeforeTheValveAppsFirstPassIsNotLost)
{
    saveAppOptions("delay=6", valve);
    set(4, 8, 100);
    runTo(AfterFlow);
    runTo(Closing);
    device.restart();
    device.step(10);
    EXPECT_EQ(state(), Closed);
    EXPECT_EQ(at(Valve), 0);
}

} // namespace
} // namespace qd::test
