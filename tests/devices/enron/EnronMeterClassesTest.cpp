#include "devices/enron/EnronApp.h"
#include "framework/Registers.h"
#include "qdCommon/Time.h"
#include "sumeters/cone/SuConeApp.h"
#include "sumeters/coriolis/SuCoriolisApp.h"
#include "sumeters/linear/SuAga7App.h"
#include "sumeters/liquid/SuLiquidApp.h"
#include "sumeters/nist14/SuNist14App.h"
#include "sumeters/nozzle/SuNozzleApp.h"
#include "sumeters/orifice/SuAga3App.h"
#include "sumeters/wedge/SuWedgeApp.h"
#include "support/TestDevice.h"
#include "system/SystemApps.h"

#include <gtest/gtest.h>

namespace qd::test {
namespace {

void addApps(AppCatalog& catalog)
{
    addSystemApps(catalog);
    addEnronApps(catalog);
    addOrificeApps(catalog);
    addLinearApps(catalog);
    addConeApps(catalog);
    addNozzleApps(catalog);
    addWedgeApps(catalog);
    addNist14Apps(catalog);
    addLiquidApps(catalog);
    addCoriolisRunApps(catalog);
}

struct MeterClass {
    AppType type;
    bool countsPulses; ///< a pulse input: its run keeps pulse counts
    bool enronPulses;  ///< a type whose pulse counts the Enron view shows
};

// The values that the Enron view takes from a run, for every kind of run: each answers from its own state, and only
// a run with a pulse input has pulse counts.
TEST(EnronMeterClasses, EveryRunAnswersFromItsOwnState)
{
    const MeterClass classes[] = {
        {AppType::OrificeRun, false, false},      {AppType::LinearRun, true, true},
        {AppType::ConeRun, false, false},         {AppType::NozzleRun, false, false},
        {AppType::WedgeRun, false, false},        {AppType::Nist14GasRun, false, false},
        {AppType::Nist14LiquidRun, false, false}, {AppType::LiquidRun, true, false},
        {AppType::CoriolisRun, true, true},
    };
    for (const MeterClass& c : classes) {
        SCOPED_TRACE(static_cast<int>(c.type));
        TestDevice device{addApps};
        const LocalSeconds made = nowSeconds();
        const u8 run = device.addApp(c.type);
        const u8 enron = device.addApp(AppType::EnronInterface);
        ASSERT_EQ(writeRegU8({enron, 100, 0}, 1), 1u);
        ASSERT_EQ(writeRegU8({enron, 104, 4}, run), 1u);
        device.step(5);

        // A new run begins its first log period when it is made; nothing was reset yet.
        const auto start = readRegisterAs<u32>({run, 2, 19});
        ASSERT_TRUE(start);
        EXPECT_GE(*start, made);
        EXPECT_LE(*start, nowSeconds());
        EXPECT_EQ(readRegisterAs<float>({run, 3, 98}), 0.0f);
        ASSERT_EQ(writeRegU8({run, 0, 78}, 1), 1u);
        EXPECT_EQ(readRegisterAs<u8>({run, 0, 78}), u8{1});
        for (u16 i = 92; i <= 97; ++i)
            EXPECT_EQ(readRegisterAs<float>({run, 3, i}).has_value(), c.countsPulses) << "3." << i;

        const bool served = isInCategory(c.type, AppCategory::EnronMeter);
        EXPECT_EQ(readRegisterAs<u32>({enron, 128, 1}), served ? start : std::nullopt);
        EXPECT_EQ(readRegisterAs<u8>({enron, 104, 6}), served ? std::optional<u8>(1) : std::nullopt);
        EXPECT_EQ(readRegisterAs<float>({enron, 130, 2}), served ? std::optional(0.0f) : std::nullopt);
        EXPECT_EQ(readRegisterAs<float>({enron, 132, 1}).has_value(), c.enronPulses);
    }
}

} // namespace
} // namespace qd::test
