#pragma once

#include "comm/CommRegisters.h"
#include "comm/Peer.h"
#include "devices/transmitters/JmtApp.h"
#include "devices/transmitters/JmtRegisters.h"
#include "devices/transmitters/TransmitterApps.h"
#include "framework/AppTable.h"

#include <fmt/core.h>
#include <functional>
#include <gmock/gmock.h>

namespace qd::test {

/// As much of a meter run as the transmitter app deals with: its input sources, and its log of calibrations.
struct RunStandIn : CqdBaseApp {
    explicit RunStandIn(const AppSetup& setup) : CqdBaseApp(setup) { SetIdentity(AppType::OrificeRun, 1); }
    u32 ReadRegister(u32, u32 index, Bytes to) override
    {
        EXPECT_FALSE(getApp(findAppOfType(AppType::Transmitters))->HoldsLock());
        if (whileRead)
            whileRead();
        return store(to, sources[index]);
    }
    u32 ServeRequest(u32, u32, RegisterRequest& request) override
    {
        calibrated.push_back(dynamic_cast<InputCalibrationChange&>(request).input);
        return 1;
    }

    RegAddr sources[3] = {};
    std::function<void()> whileRead; ///< what another thread does meanwhile
    std::vector<RegAddr> calibrated;
};

/// A transmitter app whose first device is polled. It has no port, so the test can be its host.
struct Transmitters : CommTest {
    Transmitters()
        : CommTest([](AppCatalog& catalog) {
              addCommApps(catalog);
              addTransmitterApps(catalog);
              catalog.add<RunStandIn>(AppType::OrificeRun);
          })
    {
        set(JmtArray::polling, 0, 1);
    }

    RegAddr at(u32 array, u32 index) const { return {slot, array, index}; }
    u32 set(u32 array, u32 index, double value) const { return writeRegDouble(at(array, index), value); }
    u32 get(u32 array, u32 index) const { return regU32(at(array, index)); }
    /// The same, by the name that the app's register header gives.
    RegAddr at(AppRegister reg) const { return reg.in(slot); }
    u32 set(AppRegister reg, double value) const { return set(reg.array, reg.index, value); }
    u32 get(AppRegister reg) const { return get(reg.array, reg.index); }
    float value(u32 index) const { return regFloat(at(JmtArray::values, index)); }
    u16 status(u32 index) const { return readRegisterAsStatusFloat(at(JmtArray::values, index)).status; }

    /// The requests of one pass, each as "station function register+count kind first-value status".
    std::vector<std::string> pass() const
    {
        std::vector<std::string> requests;
        while (const auto next =
                   getAppAs<CcommApp>(slot)->TakeRequest(readRegisterAsPointer(at(JmtArray::nextRequest, 0))))
            if (next->triggerKind == TriggerKind::Always)
                requests.push_back(fmt::format("{} f{} {}+{} k{} {}.{} {}.{}", next->station, int(next->function),
                                               +next->firstRegister, +next->count, int(next->kind), next->list[0].array,
                                               +next->list[0].index, next->status.array, +next->status.index));
        return requests;
    }

    /// What a host does with the answer to a value poll.
    void answer(std::array<float, 3> raw, u32 d = 0) const
    {
        for (u32 k = 0; k < raw.size(); ++k)
            writeRegister(at(JmtArray::rawValues, 3 * d + k), bytesOf(raw[k]));
        set(JmtArray::pollStatus, d, 0);
    }

    const u8 slot = device.addApp(AppType::Transmitters);
};

} // namespace qd::test
