#include "devices/coriolis/CoriolisApps.h"
#include "measurement/RunFixture.h"
#include "sumeters/coriolis/SuCoriolisApp.h"
#include "support/Glossary.h"

namespace qd::test {
namespace {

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
        EXPECT_EQ(writeRegister(at(35, 0), bytesOf(forwardMassFlow.in(interface))), sizeof(RegAddr));
        set(1, 6, 10);
        set(7, 4, 5);
        set(6, 0, 0x0B);
        set(3, 78, 500);
        set(3, 4, 68);
    }

    const u8 interface = device.addApp(AppType::CoriolisInterface);
};

TEST_F(WithInterface, MeasuresTheMassThatTheInterfacePublishes)
{
    writeRegFloat(massFlowRate.in(interface), 24); // lb/s, in the device's US units
    stepToEndOf(10);
    device.step(10);
    EXPECT_THAT(regFloat(forwardMassFlow.in(interface)), WithinPpm(24 * 0.45359237, 20));
    EXPECT_THAT(get(7, 84), WithinPpm(240.0, 20));
    EXPECT_THAT(get(7, 33), WithinPpm(5226.810812, 20));
}

} // namespace
} // namespace qd::test
