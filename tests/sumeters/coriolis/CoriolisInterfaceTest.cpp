#include "devices/coriolis/CoriolisApps.h"
#include "measurement/RunFixture.h"
#include "measurement/TubeRegisters.h"
#include "measurement/linear/Aga7HostRecords.h"
#include "qdCommon/Logs.h"
#include "sumeters/coriolis/SuCoriolisApp.h"
#include "support/Glossary.h"

#include <algorithm>
#include <fmt/format.h>

namespace qd::test {
namespace {

constexpr AppRegister periodVolume{7, 33}; ///< f32, of the last period
constexpr AppRegister periodMass{7, 84};   ///< f32, uncorrected, of the last period

using namespace glossary::coriolisInterface;

void addRunAndInterface(AppCatalog& catalog)
{
    addCoriolisRunApps(catalog);
    addCoriolisApps(catalog);
}

/// With the interface app itself, whose device has its rate written as a poll would store it.
struct WithInterface : RunFixture {
    WithInterface() : RunFixture(addRunAndInterface, AppType::CoriolisRun)
    {
        writeRegU8(scanEnabled.in(interface), 1);
        EXPECT_EQ(writeRegister(at(CoriolisRunRegister::flowRegister), bytesOf(forwardMassFlow.in(interface))),
                  sizeof(RegAddr));
        set(TubeRegister::calcPeriod, 10);
        set(LinearRegister::flowPeriod, 5);
        set(TubeRegister::staticFactors, 0x0B);
        set(TubeRegister::fixedPressure, 500);
        set(TubeRegister::fixedTemperature, 68);
    }

    const u8 interface = device.addApp(AppType::CoriolisInterface);
};

TEST_F(WithInterface, MeasuresTheMassThatTheInterfacePublishes)
{
    writeRegFloat(massFlowRate.in(interface), 24); // lb/s, in the device's US units
    stepToEndOf(10);
    device.step(10);
    EXPECT_THAT(regFloat(forwardMassFlow.in(interface)), WithinPpm(24 * 0.45359237, 20));
    EXPECT_THAT(get(periodMass), WithinPpm(240.0, 20));
    EXPECT_THAT(get(periodVolume), WithinPpm(5226.810812, 20));
}

/// The lines of the system log from the newest back.
std::vector<std::string> systemLogLines()
{
    std::vector<std::string> lines;
    for (u32 age = 0; const auto record = readSystemLog(age); ++age)
        if (!record->message().empty())
            lines.emplace_back(record->message());
    return lines;
}

// A flow register that names a plain float gives no mass: the run says so once, in its status and in the log.
TEST_F(WithInterface, SaysWhereItsMassComesFrom)
{
    using Source = MassSource;
    const auto source = [&] { return static_cast<Source>(regU8(CoriolisRunRegister::massSource.in(slot))); };
    device.step(2);
    EXPECT_EQ(source(), Source::Interface);

    EXPECT_EQ(writeRegister(at(CoriolisRunRegister::flowRegister), bytesOf(LinearRegister::kFactor.in(slot))),
              sizeof(RegAddr));
    device.step(3);
    EXPECT_EQ(source(), Source::NoInterface);
    const std::string said =
        fmt::format("Coriolis run {}: 35.0 names no Coriolis interface; it counts pulses of 4.3", slot);
    EXPECT_EQ(std::ranges::count(systemLogLines(), said), 1);

    EXPECT_EQ(writeRegister(at(CoriolisRunRegister::flowRegister), bytesOf(forwardMassFlow.in(interface))),
              sizeof(RegAddr));
    ASSERT_NE(writeRegU16(CoriolisRegister::useSerialLink.in(interface), 0), 0u);
    device.step(2);
    EXPECT_EQ(source(), Source::SerialLinkOff);
    EXPECT_EQ(systemLogLines().front(),
              fmt::format("Coriolis run {}: {}.108.5 (serial link) is 0; it counts pulses of 4.3", slot, interface));
}

} // namespace
} // namespace qd::test
