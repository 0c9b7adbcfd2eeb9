#pragma once

#include "SimulatedMeter.h"
#include "comm/CommApps.h"
#include "devices/coriolis/CorDataApp.h"
#include "devices/coriolis/CoriolisApps.h"
#include "devices/coriolis/CoriolisRegisters.h"
#include "framework/AppTable.h"
#include "support/Glossary.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

namespace qd::test {

/// As much of a meter run as the interface deals with: the events that it is asked to record.
struct RunStandIn : CqdBaseApp {
    struct Entry {
        u16 code;
        u16 spare;
        u32 oldValue;
        u32 newValue;
        bool operator==(const Entry&) const = default;
    };

    explicit RunStandIn(const AppSetup& setup) : CqdBaseApp(setup) { SetIdentity(AppType::OrificeRun, 1); }
    u32 WriteRegister(u32 array, u32, ConstBytes from) override
    {
        EXPECT_FALSE(getApp(findAppOfType(AppType::CoriolisInterface))->HoldsLock());
        if (array != glossary::meterRun::eventEntry.array || from.size() < sizeof(Entry))
            return 0;
        events.push_back(load<Entry>(from));
        return sizeof(Entry);
    }

    std::vector<Entry> events;
};

/// An interface whose port "COM1:" leads to a simulated transmitter. Its registers are those of its first device
/// unless the index says otherwise.
struct Coriolis : testing::Test {
    RegAddr at(u32 array, u32 index) const { return {slot, array, index}; }
    RegAddr at(AppRegister reg) const { return reg.in(slot); }
    float value(u32 item) const { return regFloat(at(CoriolisArray::deviceValues, item)); }
    u16 word(u32 item) const { return regU16(at(CoriolisArray::deviceWords, item)); }
    u32 counter(u32 item) const { return regU32(at(CoriolisArray::deviceCounters, item)); }
    u16 status() const { return regU16(at(CoriolisRegister::commStatus)); }
    void set(u32 array, u32 index, double value) const { EXPECT_NE(writeRegDouble(at(array, index), value), 0u); }
    void set(AppRegister reg, double value) const { set(reg.array, reg.index, value); }

    /// Status 0, 24 lb/s and 0.05 lb/ft3; the device scanned.
    void startPolling()
    {
        meter.setFloat(245, 0);
        meter.setFloat(247, 24);
        meter.setFloat(249, 0.05f);
        writeRegString(glossary::commApp::portName.in(slot), "COM1:");
        set(CoriolisRegister::scanEnabled, 1);
        ASSERT_TRUE(device.stepUntil([&] { return value(0) == 24; }, 5));
    }

    TempFolder lines;
    const std::string linePath = lines.path() + "/ttyUSB0";
    SimulatedMeter meter{linePath};
    TestDevice device{
        {addCommApps, addCoriolisApps, [](AppCatalog& catalog) { catalog.add<RunStandIn>(AppType::OrificeRun); }},
        TestDevice::Power::Off};
    u8 slot = [this] {
        device.options().serialLines["COM1"] = linePath;
        device.restart();
        return device.addApp(AppType::CoriolisInterface);
    }();
};

} // namespace qd::test
