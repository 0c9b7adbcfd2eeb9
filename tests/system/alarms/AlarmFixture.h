/*
 * Sets up a device with one app of float registers and one alarm app that watches them, and gives
 * the alarm tests short helpers. A test defines alarms, feeds values, which also advances the
 * time, and reads the state, lists or log back through registers.
 */
#pragma once

#include "comm/CommApps.h"
#include "support/TestDevice.h"
#include "system/alarms/AlarmApp.h"
#include "system/alarms/AlarmRegisters.h"

#include <gmock/gmock.h>

namespace qd::test {

/// An alarm app with a log of ten records, and ten floats of another app to watch.
struct AlarmFixture : testing::Test {
    static constexpr float limit = 4;

    AlarmFixture()
    {
        writeRegU16({values, 255, 255}, 1);
        writeRegU16({values, 255, 0}, 10);
        writeRegU32({slot, 120, 1}, 10);
        writeRegU8({slot, 103, 14}, 3);
    }

    RegAddr input(u32 index = 0) const { return {values, 0, index}; }
    void setAddress(u32 array, u32 index, RegAddr address) { writeRegisterV(slot, array, index, address); }
    void setAddress(AppRegister reg, RegAddr address) { setAddress(reg.array, reg.index, address); }

    /// The definition watches the float of the same index.
    void defineHighAlarm(u32 index = 0, u8 rearm = 0)
    {
        // Condition 1 compares the input with the constant in array 126, and only a value above
        // the limit of 4 raises the alarm.
        writeRegU8({slot, 107, index}, 1);
        writeRegU16({slot, 108, index}, 500 + index);
        setAddress(AlarmAppRegister::operand1.next(index), input(index));
        writeRegU8({slot, 115, index}, rearm);
        writeRegU8({slot, 125, index}, 1);
        writeRegFloat({slot, 126, index}, limit);
        writeRegString({slot, 121, index}, "High pressure " + std::to_string(index));
        writeRegU8({slot, 109, index}, 3);
    }

    void feed(float value, u32 seconds = 1, u32 index = 0)
    {
        writeRegFloat(input(index), value);
        device.step(seconds);
    }

    /// That many alarms of definition 0, which re-arms itself, two seconds apart.
    void raiseAlarms(u32 count)
    {
        // Each round ends low, so the next one starts with a fresh crossing.
        for (u32 n = 0; n < count; ++n) {
            feed(limit + 1);
            feed(0);
        }
    }

    std::vector<u8> readBlock(u32 array, u32 index = 0)
    {
        std::vector<u8> block(getRegisterSize(slot, array));
        // Cuts the buffer to what was really read: three entries of array 130 give 78 bytes out of
        // 6630, and a refused read gives an empty block.
        block.resize(readRegister(slot, array, index, block));
        return block;
    }
    std::vector<u8> readBlock(AppRegister reg) { return readBlock(reg.array, reg.index); }

    AlarmReportRecord logSlot(u32 index) { return load<AlarmReportRecord>(readBlock(106, index)); }
    // This is the number the next record gets. It equals the count of alarms only until the
    // numbers wrap.
    u32 logged() { return regU32({slot, 120, 0}); }
    bool inAlarm(u32 index = 0) { return regU8({slot, 122, index}); }

    // Keep this order: both slots come from the device, and the constructor body uses them.
    TestDevice device{addCommApps, addAlarmApps};
    const u8 values = device.addApp(AppType::HoldingRegisters);
    const u8 slot = device.addApp(AppType::Alarms);
};

} // namespace qd::test
