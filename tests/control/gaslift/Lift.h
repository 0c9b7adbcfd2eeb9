#pragma once

#include "comm/CommApps.h"
#include "control/gaslift/GasLiftApp.h"
#include "control/gaslift/GasLiftRegisters.h"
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

    // Registers of the gas lift that its header leaves to the app itself.
    static constexpr AppRegister logSize{1, 3};                 ///< u32, entries
    static constexpr AppRegister productionApp{1, 12};          ///< u32, slot of the production meter run
    static constexpr AppRegister injectionApp{1, 14};           ///< u32, slot of the injection meter run
    static constexpr AppRegister shutdownStatus{1, 22};         ///< u32, 1 running, 0 shut down
    static constexpr AppRegister currentTime{1, 25};            ///< u32, s since 1970
    static constexpr AppRegister passesToOutput{1, 27};         ///< u32, to the next output
    static constexpr AppRegister liftState{1, 29};              ///< u32
    static constexpr AppRegister cycles{1, 46};                 ///< u32, intermittent cycles
    static constexpr AppRegister stepsUsed{1, 47};              ///< u32
    static constexpr AppRegister stepTestRun{1, 49};            ///< u32, 1 runs the step rate test
    static constexpr AppRegister stepActive{1, 70};             ///< u32, one a step
    static constexpr AppRegister endOfTest{1, 80};              ///< u32, s since 1970
    static constexpr AppRegister intermittentRun{1, 83};        ///< u32, 1 runs the intermittent cycles
    static constexpr AppRegister multipliedCriticalRate{3, 17}; ///< f32
    static constexpr AppRegister criticalMultiplier{3, 21};     ///< f32, %
    static constexpr AppRegister setPoint{3, 35};               ///< f32, of the injection; written in manual mode
    static constexpr AppRegister injectionCredit{3, 42};        ///< f32, %
    static constexpr AppRegister cycleProduction{3, 56};        ///< f32, of an intermittent cycle
    static constexpr AppRegister cycleNet{3, 57};               ///< f32, the same
    static constexpr AppRegister percentOfCritical{3, 58};      ///< f32, %
    static constexpr AppRegister stepProduction{3, 70};         ///< f32, one a step
    /// The log's fields: entry k of a field is its index k, 1 the newest.
    static constexpr AppRegister logTimes{4, 0}, logStates{4, 1000}, logModes{4, 3000}, logSetPoints{5, 3000};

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
    /// The same, by the register's name.
    u32 set(AppRegister reg, double value) { return set(reg.array, reg.index, value); }
    double get(AppRegister reg) { return get(reg.array, reg.index); }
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
