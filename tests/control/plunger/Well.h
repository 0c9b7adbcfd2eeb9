#pragma once

#include "comm/CommApps.h"
#include "control/plunger/SuPlungerApp.h"
#include "support/TestDevice.h"

#include <gmock/gmock.h>

namespace qd::test {

/// A plunger app wired to holding registers, which stand for the well. Its main valve latches one output; the plunger
/// falls for 3 s, the well stays closed for 5 s and flows for 40 s, and a trip of 6 to 12 s is normal and 20 s the
/// most.
struct Well : testing::Test {
    enum Point : u16 { Arrival, Valve, CloseCoil, BlowValve, Casing, Tubing, Line, Dp, Volume, Input, Mode, Features };
    enum State { Failed, Closing, Closed, Arriving, Blow, Arrived, AfterFlow };

    // Registers of the plunger app that its header leaves to the app itself.
    static constexpr AppRegister mode{1, 0};           ///< u8, 0 off, 1 manual, 2 automatic
    static constexpr AppRegister inputHeld{1, 11};     ///< u8, 1 while an input is under calibration
    static constexpr AppRegister blowValveOpen{1, 35}; ///< u8
    static constexpr AppRegister cycleStatus{1, 21};   ///< u8
    static constexpr AppRegister shutDown{1, 135};     ///< u8, 1 for a fail reason of 2 or more
    static constexpr AppRegister curtailed{1, 117};    ///< u8, 1 while the blow valve is curtailed
    static constexpr AppRegister tubingSize{1, 136};   ///< u8, 1 2-3/8 in, 2 2-7/8 in, 3 3-1/2 in
    static constexpr AppRegister fastArrivals{2, 8}, slowArrivals{2, 9}, normalArrivals{2, 10}, lateArrivals{2, 11};
    static constexpr AppRegister tooFastArrivals{2, 23};    ///< u16
    static constexpr AppRegister blowTimer{4, 60};          ///< u32, s
    static constexpr AppRegister turnerRate{5, 92};         ///< f32
    static constexpr AppRegister fossGaulThreshold{5, 108}; ///< f32, psi
    static constexpr AppRegister slugVolume{5, 151};        ///< f32, bbl
    static constexpr AppRegister fossGaulMinCasing{5, 152}; ///< f32, psi
    /// Columns of the cycle log and of the event log: index n is entry n.
    static constexpr AppRegister openReasons{10, 0}, closeReasons{11, 0}, arrivalStatuses{12, 0}, failReasons{13, 0};
    static constexpr AppRegister blowReasons{14, 0}, openedAt{20, 0}, offTimes{23, 0}, flowTimes{24, 0};
    static constexpr AppRegister arrivalTimes{25, 0}, blowTimes{26, 0}, casingsAtOpen{31, 0}, cycleVolumes{38, 0};
    static constexpr AppRegister eventCodes{61, 0}, eventValues{62, 0};
    /// The statistics, u32.
    static constexpr AppRegister cycles{29, 1}, openToday{29, 2}, arrivalsToday{29, 4}, closedToday{29, 5};
    static constexpr AppRegister openYesterday{29, 6}, closedYesterday{29, 7}, arrivalsYesterday{29, 8};
    static constexpr AppRegister shareOpenToday{40, 1}; ///< f32, %

    struct Write {
        u8 array;
        u16 index;
        double value;
    };

    explicit Well(TestDevice::Library more = [](AppCatalog&) {}) : device{addCommApps, addPlungerApps, more}
    {
        writeRegU16({field, 255, 255}, 1);
        writeRegU8({field, 253, 0}, RegTypeFLOAT);
        writeRegU16({field, 255, 0}, 16);
        for (const auto& [index, point] : {std::pair{0, Arrival},
                                           {1, Line},
                                           {2, Dp},
                                           {5, Tubing},
                                           {6, Casing},
                                           {8, Volume},
                                           {12, Input},
                                           {17, Valve},
                                           {18, CloseCoil},
                                           {19, BlowValve}})
            wire(index, point);
        set({{1, 27, 1}, {4, 3, 3}, {4, 8, 5}, {4, 29, 40}, {4, 28, 3}, {4, 27, 6}, {4, 26, 12}, {4, 25, 20}});
    }

    void wire(u32 index, Point point) { writeRegister({slot, 3, index}, bytesOf(RegAddr{field, 0, point})); }
    void put(Point point, float value) { writeRegFloat({field, 0, point}, value); }
    float at(Point point) { return regFloat({field, 0, point}); }

    u32 set(u32 array, u32 index, double value) { return writeRegDouble({slot, array, index}, value); }
    void set(const std::vector<Write>& writes)
    {
        for (const Write& write : writes)
            EXPECT_NE(set(write.array, write.index, write.value), 0u) << +write.array << '.' << write.index;
    }
    double get(u32 array, u32 index) { return regDouble({slot, array, index}); }
    /// The same, by the register's name.
    u32 set(AppRegister reg, double value) { return set(reg.array, reg.index, value); }
    double get(AppRegister reg) { return get(reg.array, reg.index); }
    bool exists(u32 array, u32 index) { return readRegisterAs<double>({slot, array, index}).has_value(); }

    void start() { set(mode, 2); }
    int state() { return get(PlungerRegister::state); }
    /// The seconds that it took.
    u32 runTo(State wanted)
    {
        u32 seconds = 0;
        for (; state() != wanted && seconds < 200; ++seconds)
            device.step();
        EXPECT_EQ(state(), wanted);
        return seconds;
    }
    /// Waits for the well to open, brings the plunger up in that time, and lets the arrival be judged.
    void arriveAfter(u32 seconds)
    {
        runTo(Arriving);
        device.step(seconds - 1);
        put(Arrival, 1);
        device.step();
        put(Arrival, 0);
        EXPECT_EQ(state(), Arrived);
        device.step();
    }

    TestDevice device;
    const u8 field = device.addApp(AppType::HoldingRegisters);
    const u8 slot = device.addApp(AppType::Plunger);
};

} // namespace qd::test
