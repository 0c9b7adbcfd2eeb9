#pragma once

#include "framework/AppCatalog.h"
#include "framework/RegisterTable.h"
#include "framework/Runtime.h"
#include "framework/SharedThread.h"

namespace qd::test {

/// An app with one register of each type, in the array numbered as the type is, and a thread of each kind.
class ProbeApp : public CqdBaseApp {
public:
    static constexpr AppType type = AppType::Operations;
    static constexpr u32 ticksArray = 30; ///< 0 of the own thread, 1 of the shared one
    /// 0 takes a write; 1 and 2 tell whether the lock was held in its `then` and its `afterUnlock`; 3 counts the
    /// writes that any array took.
    static constexpr u32 effectsArray = 31;
    /// As many u32 as 31.0 was last set to.
    static constexpr u32 listArray = 32;

    explicit ProbeApp(const AppSetup& setup) : CqdBaseApp(setup)
    {
        SetIdentity(type, 1);
        CreateAppDir("Probe");
    }

    void Initialize() override
    {
        StartThread("Probe", 200, [this] {
            while (waitTick())
                Count(0);
        });
        JoinSharedThread("Probes", 200,
                         [](const AppGroup& all) { all.forEach<ProbeApp>([](ProbeApp& app) { app.Count(1); }); });
    }

    const RegisterMap& Registers() const override
    {
        static const RegisterMap map =
            RegisterMap({cell<s8>(), cell<u8>(), cell<s16>(), cell<u16>(), cell<s32>(), cell<u32>(), cell<float>(),
                         cell<RegText>(), cell<RegAddr>(), cell<StatusFloat>(), cell<s64>(), cell<u64>(),
                         cell<double>(), cell<std::array<u8, 100>>(),
                         registerColumn<u32>(ticksArray, anyReg("Ticks", place(&ProbeApp::ticks_).each())), effects(),
                         RegisterArray(listArray, "List", RegTypeRECORD, 0, {}).sizedBy([](ProbeApp& app) {
                             return app.listLength_ * sizeof(u32);
                         })})
                .thenEvery([](ProbeApp& app) { ++app.writesTaken_; });
        return map;
    }

private:
    using Cell = std::array<u8, 100>;

    static RegisterArray effects()
    {
        return registerArray<u32>(
            effectsArray, "Effects",
            {
                reg(0, "Value", place(&ProbeApp::listLength_))
                    .then([](ProbeApp& app) { app.heldInThen_ = app.HoldsLock(); })
                    .afterUnlock([](ProbeApp& app) { app.heldAfterUnlock_ = app.HoldsLock(); }),
                reg(1, "Held in then").reads([](ProbeApp& app) { return u32{app.heldInThen_}; }),
                reg(2, "Held after unlock").reads([](ProbeApp& app) { return u32{app.heldAfterUnlock_}; }),
                reg(3, "Writes taken").reads([](ProbeApp& app) { return app.writesTaken_; }),
            });
    }

    template <class T>
    static RegisterArray cell()
    {
        return registerColumn<T>(regTypeOf<T>(),
                                 reg(0, "Value", place(&ProbeApp::cells_)[regTypeOf<T>()].template as<T>()));
    }

    void Count(int thread)
    {
        const AppLock lock(*this);
        ++ticks_[thread];
    }

    Cell cells_[RegTypeDOUBLE + 1] = {};
    u32 ticks_[2] = {};
    u32 listLength_ = 0;
    u32 writesTaken_ = 0;
    bool heldInThen_ = false;
    bool heldAfterUnlock_ = true;
};

inline void addProbeApp(AppCatalog& catalog)
{
    catalog.add<ProbeApp>(ProbeApp::type);
}

} // namespace qd::test
