#include "Well.h"
#include "control/valve/ValveApp.h"
#include "framework/AppTableFiles.h"

namespace qd::test {
namespace {

/// The main valve is a positioner, which a valve control app drives through a holding register.
struct WellWithValveApp : Well {
    WellWithValveApp() : Well(addValveApps)
    {
        writeRegU8({valve, 0, 14}, 3);
        writeRegU8({valve, 0, 4}, 1);
        writeRegU16({valve, 1, 17}, 0);
        writeRegister({valve, 5, 17}, bytesOf(RegAddr{field, 0, Valve}));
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
