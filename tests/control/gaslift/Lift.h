#pragma once

#include "comm/CommApps.h"
#include "control/gaslift/GasLiftApp.h"
#include "control/operations/OperationsApps.h"
#include "control/shutdown/ShutdownApp.h"
#include "control/valve/ValveApp.h"
#include "sumeters/linear/SuAga7App.h"
#include "sumeters/orifice/SuAga3App.h"
#include "support/Glossary.h"
#include "support/TestDevice.h"

#include <gmock/gmock.h>

namespace qd::test {

/// A gas lift linked by default to an orifice run for production, a linear run for injection and a valve control app,
/// whose process values then come from an operations app's cells.
struct Lift : testing::Test {
    enum Cell : u16 {
        Pressure,
        Temperature,
        Compressibility,
        Rate,
        InjectionRate,
        Tubing,
        Casing,
        Volume,
        InjectionVolume
    };

    Lift()
        : device{addCommApps,  addOperationsApps, addOrificeApps, addLinearApps,
                 addValveApps, addGasLiftApps,    addShutdownApps}
    {
        using namespace glossary::operationsApp;
        writeRegU16(cellArrayCount.in(cells), 1);
        writeRegU16(cellCount.in(cells), 20);
    }

    RegAddr cell(Cell c) const { return glossary::operationsApp::cells.next(c).in(cells); }
    void put(Cell c, float value) { ASSERT_NE(writeRegFloat(cell(c), value), 0u); }
    /// Takes the value from the cell in place of the linked app.
    void wire(u32 index, Cell c) { ASSERT_EQ(writeRegister({lift, 2, index}, bytesOf(cell(c))), 4u); }
    void wireProcess()
    {
        for (const auto& [index, c] : {std::pair{0, Pressure},
                                       {3, Temperature},
                                       {6, Compressibility},
                                       {2, Rate},
                                       {10, InjectionRate},
                                       {14, Tubing},
                                       {15, Casing},
                                       {5, Volume},
                                       {11, InjectionVolume}})
            wire(index, c);
    }

    u32 set(u32 array, u32 index, double value) { return writeRegDouble({lift, array, index}, value); }
    void setAll(std::initializer_list<std::tuple<u32, u32, double>> writes)
    {
        for (const auto& [array, index, value] : writes)
            EXPECT_NE(set(array, index, value), 0u) << array << '.' << index;
    }
    double get(u32 array, u32 index) { return regDouble({lift, array, index}); }
    /// As stored: a typed read would follow it.
    RegAddr address(u32 index)
    {
        RegAddr stored{};
        readRegister({lift, 2, index}, writableBytesOf(stored));
        return stored;
    }

    TestDevice device;
    const u8 cells = device.addApp(AppType::Operations);
    const u8 meter = device.addApp(AppType::OrificeRun);
    const u8 injectionMeter = device.addApp(AppType::LinearRun);
    const u8 valve = device.addApp(AppType::Valve);
    const u8 lift = device.addApp(AppType::GasLift);
};

} // namespace qd::test
