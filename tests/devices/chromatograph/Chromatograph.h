#pragma once

#include "comm/CommApp.h"
#include "comm/CommApps.h"
#include "devices/chromatograph/ChromatographApps.h"
#include "framework/AppCatalog.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "sumeters/orifice/SuAga3App.h"
#include "support/TestDevice.h"

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <map>
#include <set>

namespace qd::test {

/// A chromatograph as the master's host meets it: words and floats by Modbus register, and what was written to it.
struct ChromatographStandIn {
    std::map<u16, u16> words;
    std::map<u16, float> floats;
    std::set<u16> failing;                          ///< first registers of requests that get no reply
    std::vector<std::vector<float>> forwarded;      ///< each function-16 write of floats, whole
    std::vector<std::pair<u8, u16>> forwardedWhere; ///< its station and first register

    /// The status that the host writes back.
    u8 execute(const PollRequest& request)
    {
        if (failing.contains(request.firstRegister))
            return PollStatus::noReply;
        const bool read = request.function == modbus::Function::ReadHoldingRegisters;
        std::vector<float> written;
        for (u16 k = 0; k < request.list.size(); ++k) {
            const u16 number = static_cast<u16>(request.firstRegister + k);
            const RegAddr at = request.list[k];
            if (request.kind == ValueKind::UInt16) {
                if (read)
                    writeRegU16(at, words.contains(number) ? words[number] : 0);
                else
                    words[number] = regU16(at);
            } else if (read) {
                writeRegFloat(at, floats.contains(number) ? floats[number] : 0);
            } else {
                written.push_back(regFloat(at));
            }
        }
        if (!written.empty()) {
            forwarded.push_back(written);
            forwardedWhere.emplace_back(request.station, request.firstRegister);
        }
        return PollStatus::success;
    }
};

/// An analyser app of type 41, which comes from another product: it keeps what is written to it. Its array 36 holds
/// floats, its others 32-bit numbers.
class Type41StandIn : public CqdApp {
public:
    explicit Type41StandIn(const AppSetup& setup) : CqdApp(setup) { SetIdentity(AppType::Type41, 1); }

    RegType GetArrayType(u32 array) override { return array == 36 ? RegTypeFLOAT : RegTypeULONG; }
    u32 GetArrayElementSize(u32) override { return 4; }
    u32 ReadRegister(u32 array, u32 index, Bytes to) override
    {
        const auto found = values_.find({array, index});
        return found == values_.end() ? 0 : copyBytes(to, found->second);
    }
    u32 WriteRegister(u32 array, u32 index, ConstBytes from) override
    {
        values_[{array, index}].assign(from.begin(), from.end());
        return from.size();
    }

private:
    std::map<std::pair<u32, u32>, std::vector<u8>> values_;
};

/// A master with no port of its own, for which the test plays the host.
struct MasterTest : testing::Test {
    RegAddr at(u32 array, u32 index) const { return {slot, array, index}; }

    /// One cycle, as a host runs it: each request whose trigger is set, with the trigger cleared first. Each as
    /// "station function first+count".
    std::vector<std::string> cycle()
    {
        std::vector<std::string> done;
        const auto app = getAppAs<CcommApp>(slot);
        for (unsigned n = 0; n < 200; ++n) {
            const auto request = app->TakeRequest(readRegisterAsPointer(at(123, 0)));
            if (!request)
                break;
            if (request->triggerKind == TriggerKind::Register) {
                if (regU8(request->trigger) == 0)
                    continue;
                writeRegU8(request->trigger, 0);
            }
            const u8 status = chromatograph.execute(*request);
            writeRegU8(request->status, status);
            done.push_back(fmt::format("{} f{} {}+{}", request->station, int(request->function),
                                       +request->firstRegister, +request->count));
        }
        return done;
    }

    std::vector<float> record(u32 array) const
    {
        std::vector<float> words;
        for (u16 i = 0; i < 44; ++i)
            words.push_back(regFloat(at(array, i)));
        return words;
    }

    TestDevice device{{addCommApps, addChromatographApps, addOrificeApps, [](AppCatalog& catalog) {
                           catalog.makers[AppType::Type41] = [](const AppSetup& setup) {
                               return std::make_unique<Type41StandIn>(setup);
                           };
                       }}};
    const u8 slot = device.addApp(AppType::ThermsMaster);
    ChromatographStandIn chromatograph;
};

} // namespace qd::test
