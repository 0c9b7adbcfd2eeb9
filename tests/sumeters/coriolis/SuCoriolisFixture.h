#pragma once

#include "framework/RegisterTable.h"
#include "measurement/RunFixture.h"
#include "sumeters/coriolis/SuCoriolisApp.h"
#include "support/Glossary.h"

namespace qd::test {

/// Registers of the Coriolis run that several of its tests use.
namespace coriolisRun {
constexpr AppRegister massHighLimit{7, 1};               ///< f32, of a flow period
constexpr AppRegister massLowLimit{7, 2};                ///< f32, of a flow period
constexpr AppRegister heatingValueByMass{6, 7};          ///< u8
constexpr AppRegister accumulatedMass{7, 73};            ///< f32, units row 13
constexpr AppRegister todayMass{7, 74};                  ///< f32, units row 13
constexpr AppRegister yesterdayMass{7, 75};              ///< f32, units row 13
constexpr AppRegister accumulatedUncorrectedMass{7, 85}; ///< f32, units row 13
} // namespace coriolisRun

/// Keeps the words, counters and values that a Coriolis data interface app publishes for its devices, as they were
/// last written. Of another type, it is a source of values of that type of app.
template <AppType type>
class CoriolisStandIn : public CqdApp {
public:
    explicit CoriolisStandIn(const AppSetup& setup) : CqdApp(setup) { SetIdentity(type, 2); }

    const RegisterMap& Registers() const override
    {
        using namespace glossary::coriolisInterface;
        static const RegisterMap map(
            CqdApp::Registers(),
            {registerColumn<u16>(serialLink.array,
                                 regs(0, 8 * wordsPerDevice, "Word", place(&CoriolisStandIn::words_).each())),
             registerColumn<u32>(statusWord.array,
                                 regs(0, 8 * countersPerDevice, "Counter", place(&CoriolisStandIn::counters_).each())),
             registerColumn<float>(massFlowRate.array,
                                   regs(0, 8 * valuesPerDevice, "Value", place(&CoriolisStandIn::values_).each()))});
        return map;
    }

private:
    std::array<u16, 8 * glossary::coriolisInterface::wordsPerDevice> words_{};
    std::array<u32, 8 * glossary::coriolisInterface::countersPerDevice> counters_{};
    std::array<float, 8 * glossary::coriolisInterface::valuesPerDevice> values_{};
};

inline void addCoriolisDevice(AppCatalog& catalog)
{
    addCoriolisRunApps(catalog);
    catalog.add<CoriolisStandIn<AppType::CoriolisInterface>>(AppType::CoriolisInterface);
    catalog.add<CoriolisStandIn<AppType::Io>>(AppType::Io);
}

/// Periods of 10 s, flow periods of 5 s and log periods of 60 s, at 500 psia and 68 deg F, G 0.6, 1000 Btu/SCF and
/// no Fpv: what the run measures with in the tests of the run and of the run with its interface.
inline void setUpCoriolisRun(const std::function<void(u32 array, u32 index, double value)>& set)
{
    set(1, 6, 10);
    set(7, 4, 5);
    set(2, 0, 60);
    set(6, 0, 0x0B); // no Fpv
    set(3, 78, 500);
    set(3, 4, 68);
    set(3, 19, 1000);
    set(3, 20, 0.6);
}

/// A Coriolis run M whose mass comes from device 0 of the interface app C, through its serial link, at 500 psia and
/// 68 deg F with the default gas (G 0.6, 1000 Btu/SCF), a period of 10 s, flow periods of 5 s and log periods of 60 s.
class SuCoriolis : public RunFixture {
protected:
    static constexpr double kgPerLbm = 0.45359237, m3PerScf = 0.028316846592;

    SuCoriolis()
        : RunFixture(addCoriolisDevice, AppType::CoriolisRun), interface(device.addApp(AppType::CoriolisInterface))
    {
        using namespace glossary::coriolisInterface;
        EXPECT_EQ(writeRegister(at(35, 0), bytesOf(forwardMassFlow.in(interface))), sizeof(RegAddr));
        writeRegU16(serialLink.in(interface), 1);
        setMassFlow(24 * kgPerLbm);
        setUpCoriolisRun([this](u32 array, u32 index, double value) { set(array, index, value); });
    }

    void setMassFlow(float kilogramsPerSecond)
    {
        writeRegFloat(glossary::coriolisInterface::forwardMassFlow.in(interface), kilogramsPerSecond);
    }
    void setOfInterface(AppRegister item, float value) { writeRegFloat(item.in(interface), value); }

    /// Two whole calculation periods at the present settings.
    void settle()
    {
        stepToEndOf(10);
        device.step(10);
    }

    u8 interface;
};

} // namespace qd::test
