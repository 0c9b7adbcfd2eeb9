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

    // Registers of the shutdown app that its header leaves to the app itself.
    static constexpr AppRegister controlMode{1, 1};      ///< u8, 0 disabled, 1 manual, 2 running
    static constexpr AppRegister clearLog{1, 2};         ///< u8, a command
    static constexpr AppRegister mostWellsOpen{1, 9};    ///< u8
    static constexpr AppRegister wellsOpen{1, 10};       ///< u8
    static constexpr AppRegister nextWell{1, 12};        ///< u8, the next to open
    static constexpr AppRegister wellLogSize{1, 13};     ///< u8
    static constexpr AppRegister powerAlarm{1, 16};      ///< u8, 1 trips on a low board voltage
    static constexpr AppRegister startupAction{1, 19};   ///< u8, what a start of the program does
    static constexpr AppRegister resetButton{3, 2};      ///< u8
    static constexpr AppRegister sourceHeld{3, 3};       ///< u8, 1 an analog source was held
    static constexpr AppRegister powerWasLow{3, 4};      ///< u8
    static constexpr AppRegister statusOutput{3, 6};     ///< u8
    static constexpr AppRegister shutdownButton{3, 7};   ///< u8
    static constexpr AppRegister resetLimit{5, 11};      ///< u32, s
    static constexpr AppRegister manualCountdown{5, 15}; ///< u32, s
    /// Columns: index n is log entry, point or well n.
    static constexpr AppRegister logTypes{6, 0}, logTexts{8, 0}, logTimes{9, 0};
    static constexpr AppRegister aiNames{11, 0}, aiHighLimits{13, 0}, aiHighTripped{15, 0}, aiTimeLimits{18, 0};
    static constexpr AppRegister aiEnabled{29, 0}, aiStates{56, 0};
    static constexpr AppRegister diNames{21, 0}, diPolarities{23, 0}, diTripped{24, 0}, diEnabled{26, 0};
    static constexpr AppRegister diTimeLimits{27, 0}, pulseCounters{55, 0}, wellSlots{30, 0}, wellsMeasured{40, 0};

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
        EXPECT_EQ(set(wellSlots, well), 1u);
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
    /// The same, by the register's name.
    u32 set(AppRegister reg, double value) { return set(reg.array, reg.index, value); }
    double get(AppRegister reg) { return get(reg.array, reg.index); }
    std::string text(AppRegister reg) { return text(reg.array, reg.index); }
    int state() { return get(ShutdownRegister::systemState); }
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
        ASSERT_EQ(set(controlMode, Running), 1u);
        runTo(Running);
    }

    TestDevice device{addOperationsApps, addPlungerApps, addShutdownApps, addSystemApps};
    Cells cells{device};
    const u8 well = device.addApp(AppType::Plunger);
    const u8 slot = device.addApp(AppType::Shutdown);
};

} // namespace qd::test
