#pragma once

#include "comm/CommApps.h"
#include "control/gaslift/GasLiftApp.h"
#include "control/operations/OperationsApps.h"
#include "control/valve/ValveApp.h"
#include "framework/RegisterTable.h"
#include "sumeters/linear/SuAga7App.h"
#include "sumeters/orifice/SuAga3App.h"
#include "support/Glossary.h"
#include "support/TestDevice.h"

#include <gmock/gmock.h>

namespace qd::test {

/// Stands in for a safety shutdown app: its latch, which reads 1 while the site is tripped, and nothing else.
class ShutdownLatch : public CqdApp {
public:
    explicit ShutdownLatch(const AppSetup& setup) : CqdApp(setup)
    {
        SetIdentity(AppType::Shutdown, 1);
        CreateAppDir("Latch");
    }
    const RegisterMap& Registers() const override
    {
        static const RegisterMap map(
            {registerArray<u32>(3, "Latch", {reg(0, "Tripped", place(&ShutdownLatch::tripped_))})});
        return map;
    }

private:
    u32 tripped_ = 0;
};

inline void addShutdownLatch(AppCatalog& catalog)
{
    catalog.add<ShutdownLatch>(AppType::Shutdown);
}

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
        : device{addCommApps,  addOperationsApps, addOrificeApps,  addLinearApps,
                 addValveApps, addGasLiftApps,    addShutdownLatch}
    {
        writeRegU16({cells, 244, 255}, 2);
        writeRegU16({cells, 244, 0}, 20);
        writeRegU8({cells, 242, 1}, RegTypeSLONG);
        writeRegU16({cells, 244, 1}, 20);
    }

    RegAddr cell(Cell c) const { return {cells, 200, c}; }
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
