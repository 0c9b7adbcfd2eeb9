#include "../shutdown/Cells.h"
#include "control/oil/OilXferApp.h"
#include "framework/AppTable.h"
#include "framework/RegisterTable.h"
#include "qdCommon/Time.h"
#include "support/Glossary.h"
#include "system/SystemApps.h"

namespace qd::test {
namespace {

/// A tank gauge of two tanks, whose readings a test writes. Its strapping table gives level x 2 + 1000 x tank.
class FakeGauge : public CqdApp {
public:
    explicit FakeGauge(const AppSetup& setup) : CqdApp(setup)
    {
        SetIdentity(AppType::TankGauge, 3);
        CreateAppDir("Level");
    }

    const RegisterMap& Registers() const override
    {
        static const RegisterMap map({
            registerArray<float>(103, "Readings", {regs(0, 12, "Reading", place(&FakeGauge::readings_).each())}),
            registerArray<u16>(102, "Error codes", {regs(0, 8, "Error code", place(&FakeGauge::errors_).each())}),
            registerArray<u16>(107, "Tanks", {reg(0, "Tanks").reads([](FakeGauge&) { return u16{2}; })}),
        });
        return map;
    }

    static float volumeAtLevel(CqdBaseApp& app, u32 tank, float level)
    {
        auto& gauge = static_cast<FakeGauge&>(app);
        ++gauge.calls;
        gauge.callsUnderLock += gauge.HoldsLock();
        return level * 2 + 1000.0f * static_cast<float>(tank);
    }

    std::atomic<unsigned> calls = 0, callsUnderLock = 0;

private:
    float readings_[12]{};
    u16 errors_[8]{};
};

void addGauge(AppCatalog& catalog)
{
    catalog.add<FakeGauge>(AppType::TankGauge);
    connectOilTransfer(catalog, {.volumeAtLevel = &FakeGauge::volumeAtLevel});
}

struct GaugedTanks : testing::Test {
    double get(u32 array, u32 index) { return regDouble({slot, array, index}); }
    u32 set(u32 array, u32 index, double value) { return writeRegDouble({slot, array, index}, value); }
    RegAddr input(u32 tank, u32 item) { return regAddr({slot, 13 * tank + 5, item}); }
    static RegAddr regAddr(RegAddr address)
    {
        RegValueBuffer buffer{};
        readRegister(address, buffer);
        return load<RegAddr>(buffer);
    }
    /// Level 1 and volume 1 of the gauge's second tank.
    void putLevel(float level)
    {
        using glossary::tankGauge::readings;
        writeRegFloat(readings.next(6).in(gauge), level);
        writeRegFloat(readings.next(9).in(gauge), level * 2);
    }
    FakeGauge& fake() { return static_cast<FakeGauge&>(*getApp(gauge)); }

    TestDevice device{addOperationsApps, addSystemApps, addGauge};
    const u8 gauge = device.addApp(AppType::TankGauge);
    const u8 slot = device.addApp(AppType::OilTransfer);
};

TEST_F(GaugedTanks, ALinkedTankReadsTheGaugeAndTakesItsVolumesUnderItsLock)
{
    ASSERT_EQ(writeRegU8({slot, 255, 0}, 3), 1u);
    // Tank 1 names the gauge's second tank; tank 2 none (0) and tank 3 one that it lacks.
    for (const auto& [tank, number] : {std::pair{0u, 2}, {1u, 0}, {2u, 3}}) {
        ASSERT_EQ(set(13 * tank, 1, number), 1u);
        ASSERT_EQ(set(13 * tank, 3, 1), 1u) << "link request";
    }
    device.step(2);
    using glossary::tankGauge::errorCodes;
    using glossary::tankGauge::readings;
    const std::pair<u32, u32> links[] = {{0, 0}, {1, 3}, {2, 1}, {3, 4}, {4, 5}, {5, 2}};
    for (const auto& [item, reading] : links)
        EXPECT_EQ(input(0, item), readings.next(6 + reading).in(gauge)) << item;
    EXPECT_EQ(input(0, 14), errorCodes.next(4).in(gauge));
    EXPECT_EQ(get(0, 3), 0) << "the request is done";
    EXPECT_EQ(input(1, 0), RegAddr{}) << "tank number 0 names no tank";
    EXPECT_EQ(get(13, 3), 0);
    EXPECT_EQ(input(2, 0), readings.next(12).in(gauge));

    ASSERT_EQ(set(0, 2, 1), 1u) << "enabled";
    writeRegFloat(readings.next(8).in(gauge), 70.0f);
    putLevel(120);
    ASSERT_TRUE(device.stepUntil([&] { return get(0, 6) == 1; }, 61));
    ASSERT_TRUE(device.stepUntil([] { return nowSeconds() % 60 == 30; }, 60));
    device.step(6 * 60);
    for (int level = 119; level >= 100; --level) {
        putLevel(static_cast<float>(level));
        device.step(60);
    }
    ASSERT_TRUE(device.stepUntil([&] { return get(3, 9) == 1; }, 1200)) << "ticketed";
    EXPECT_EQ(get(4, 6), 120);
    EXPECT_EQ(get(4, 7), 100);
    EXPECT_NEAR(get(4, 10), (120 * 2 + 1000) - (100 * 2 + 1000), 1e-3) << "by the gauge's table";
    EXPECT_NEAR(get(1, 7), 120 * 2 + 1000, 1e-3) << "start volume 1";
    EXPECT_GT(fake().calls, 0u);
    EXPECT_EQ(fake().callsUnderLock, fake().calls);
}

} // namespace
} // namespace qd::test
