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
        static const RegisterMap map(
            {cell<s8>(), cell<u8>(), cell<s16>(), cell<u16>(), cell<s32>(), cell<u32>(), cell<float>(), cell<RegText>(),
             cell<RegAddr>(), cell<StatusFloat>(), cell<s64>(), cell<u64>(), cell<double>(),
             cell<std::array<u8, 100>>(),
             registerColumn<u32>(ticksArray, anyReg("Ticks", place(&ProbeApp::ticks_).each()))});
        return map;
    }

private:
    using Cell = std::array<u8, 100>;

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
};

inline void addProbeApp(AppCatalog& catalog)
{
    catalog.add<ProbeApp>(ProbeApp::type);
}

} // namespace qd::test
