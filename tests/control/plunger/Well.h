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
    bool exists(u32 array, u32 index) { return readRegisterAs<double>({slot, array, index}).has_value(); }

    void start() { set(1, 0, 2); }
    int state() { return get(1, 18); }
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
