#pragma once

#include "Cells.h"
#include "control/plunger/SuPlungerApp.h"
#include "control/shutdown/ShutdownApp.h"
#include "framework/Services.h"
#include "support/SystemEvents.h"
#include "system/SystemApps.h"

#include <gmock/gmock.h>

namespace qd::test {

/// A safety shutdown app wired to cells: an analog input, a digital input, its status output and a digital output
/// that is on unless the site is shut down; and a plunger well that it tells of its shutdowns.
struct Site : testing::Test {
    enum Whole : u16 { Switch, Status, Output };
    enum State { Disabled, Manual, Running, Startup, Shutdown };

    Site()
    {
        wire(10, 0, cells.real(0));
        wire(20, 0, cells.whole(Switch));
        wire(2, 2, cells.whole(Status));
        set({{29, 0, 1},
             {13, 0, 100},
             {18, 0, 0},
             {25, 0, 1},
             {1, 14, 1},
             {53, 0, 1},
             {1, 5, 1},
             {33, 0, 1},
             {5, 11, 20}});
        wire(50, 0, cells.whole(Output));
        EXPECT_EQ(set(30, 0, well), 1u);
        // The options hold the thread at the start gate longer than a new app is given.
        device.step(3);
    }

    struct Write {
        u8 array;
        u16 index;
        double value;
    };
    u32 set(u32 array, u32 index, double value) { return writeRegDouble({slot, array, index}, value); }
    void set(const std::vector<Write>& writes)
    {
        for (const Write& write : writes)
            EXPECT_NE(set(write.array, write.index, write.value), 0u) << +write.array << '.' << write.index;
    }
    void wire(u32 array, u32 index, RegAddr to) { EXPECT_EQ(writeRegister({slot, array, index}, bytesOf(to)), 4u); }
    double get(u32 array, u32 index) { return regDouble({slot, array, index}); }
    std::string text(u32 array, u32 index) { return regString({slot, array, index}); }
    int state() { return get(1, 17); }
    void put(Whole cell, s32 value) { writeRegS32(cells.whole(cell), value); }
    double at(Whole cell) { return regDouble(cells.whole(cell)); }
    void putAnalog(float value) { writeRegFloat(cells.real(0), value); }
    /// The seconds that it took.
    u32 runTo(State wanted, u32 limit = 100)
    {
        u32 seconds = 0;
        for (; state() != wanted && seconds < limit; ++seconds)
            device.step();
        EXPECT_EQ(state(), wanted);
        return seconds;
    }
    /// Enables the site, and lets it start.
    void runSite()
    {
        ASSERT_EQ(set(1, 1, Running), 1u);
        runTo(Running);
    }

    TestDevice device{addOperationsApps, addPlungerApps, addShutdownApps, addSystemApps};
    Cells cells{device};
    const u8 well = device.addApp(AppType::Plunger);
    const u8 slot = device.addApp(AppType::Shutdown);
};

} // namespace qd::test
