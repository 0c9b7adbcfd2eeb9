#pragma once

#include "comm/CommApps.h"
#include "comm/CommRegisters.h"
#include "devices/tank/TankApp.h"
#include "devices/tank/TankRegisters.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "support/TestDevice.h"
#include "system/SystemApps.h"

#include <gtest/gtest.h>

namespace qd::test {

/// A device with a tank gauge app. Its registers are named by array and index, as its register page gives them.
struct TankTest : testing::Test {
    RegAddr at(u32 array, u32 index) const { return {slot, array, index}; }
    float number(u32 array, u32 index) const { return regFloat(at(array, index)); }
    std::string text(u32 array, u32 index) const { return regString(at(array, index)); }
    /// The same, by the name that the app's register header gives.
    RegAddr at(AppRegister reg) const { return reg.in(slot); }
    float number(AppRegister reg) const { return number(reg.array, reg.index); }
    std::string text(AppRegister reg) const { return text(reg.array, reg.index); }
    void set(AppRegister reg, double value) const { set(reg.array, reg.index, value); }
    void set(u32 array, u32 index, double value) const
    {
        EXPECT_NE(writeRegDouble(at(array, index), value), 0u) << array << "." << index;
    }
    std::string file(std::string_view name) const { return "\\qdData\\Level-1\\" + std::string(name); }

    /// Four points of tank t: 12, 36, 60 and 96 in, with 1.5, 2, 2.5 and 3 units of volume a quarter inch. The count
    /// comes last: it never counts a point that has no height yet.
    void strap(u32 t) const
    {
        constexpr float heights[] = {12, 36, 60, 96};
        constexpr float factors[] = {1.5f, 2, 2.5f, 3};
        for (u32 point = 0; point < 4; ++point)
            set(TankArray::strapHeights, 10 * t + point, heights[point]);
        for (u32 point = 0; point < 4; ++point)
            set(TankArray::strapFactors, 10 * t + point, factors[point]);
        set(TankArray::strapPointCount, t, 4);
    }
    /// A reading as the protocol stores it: the levels and codes first, the status last, as the device's own writes.
    void poll(u32 t, float level1, float level2 = 0, u16 error = 0) const
    {
        const OwnWrites own;
        set(TankArray::errorCodes, 4 * t, error);
        set(TankArray::readings, 6 * t, level1);
        set(TankArray::readings, 6 * t + 1, level2);
        set(TankArray::poll, 3 * t + 1, 0);
    }

    TestDevice device{addCommApps, addTankApps, addSystemApps};
    u8 slot = device.addApp(AppType::TankGauge);
};

} // namespace qd::test
