#include "../shutdown/Cells.h"
#include "comm/CommApps.h"
#include "control/oil/OilXferApp.h"
#include "devices/tank/TankApp.h"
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
    /// The gauge's second tank at 70 deg F, falling from 120 to 100 a level a minute once the oil tanks' histories
    /// have settled; true once each of the first `tanks` oil tanks has a ticket.
    bool loadOut(u32 tanks)
    {
        using glossary::tankGauge::readings;
        writeRegFloat(readings.next(8).in(gauge), 70.0f);
        putLevel(120);
        if (!device.stepUntil([&] { return get(0, 6) == 1; }, 61) ||
            !device.stepUntil([] { return nowSeconds() % 60 == 30; }, 60))
            return false;
        device.step(6 * 60);
        for (int level = 119; level >= 100; --level) {
            putLevel(static_cast<float>(level));
            device.step(60);
        }
        return device.stepUntil(
            [&] {
                for (u32 tank = 0; tank < tanks; ++tank)
                    if (get(13 * tank + 3, 9) != 1)
                        return false;
                return true;
            },
            1200);
    }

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
    ASSERT_TRUE(loadOut(1)) << "ticketed";
    EXPECT_EQ(get(4, 6), 120);
    EXPECT_EQ(get(4, 7), 100);
    EXPECT_NEAR(get(4, 10), (120 * 2 + 1000) - (100 * 2 + 1000), 1e-3) << "by the gauge's table";
    EXPECT_NEAR(get(1, 7), 120 * 2 + 1000, 1e-3) << "start volume 1";
    EXPECT_GT(fake().calls, 0u);
    EXPECT_EQ(fake().callsUnderLock, fake().calls);
}

// A tank number that names none of the gauge's tanks, 0 or one past its count, gives no volume at any level, where
// the proportional rule of the tank's own reading would give one.
TEST_F(GaugedTanks, ATankThatTheGaugeLacksHasNoVolume)
{
    using glossary::tankGauge::readings;
    ASSERT_EQ(writeRegU8({slot, 255, 0}, 2), 1u);
    for (const auto& [tank, number] : {std::pair{0u, 3}, {1u, 0}}) {
        for (const auto& [item, reading] : {std::pair{0u, 0u}, {1u, 3u}, {5u, 2u}}) {
            const RegAddr source = readings.next(6 + reading).in(gauge);
            ASSERT_EQ(writeRegister({slot, 13 * tank + 5, item}, bytesOf(source)), 4u);
        }
        ASSERT_EQ(set(13 * tank, 1, number), 1u);
        ASSERT_EQ(set(13 * tank, 2, 1), 1u) << "enabled";
    }
    ASSERT_TRUE(loadOut(2)) << "ticketed";
    for (const u32 tank : {0u, 1u}) {
        EXPECT_EQ(get(13 * tank + 4, 6), 120) << tank;
        EXPECT_EQ(get(13 * tank + 1, 7), 0) << "start volume 1 of " << tank;
        EXPECT_EQ(get(13 * tank + 4, 10), 0) << "gross volume 1 of " << tank;
    }
    EXPECT_EQ(fake().calls, 0u);
}

/// The program's own tank gauge app, one tank strapped 2 units a quarter inch up to 110 in and 3 above, so that a
/// load-out from 120 to 100 in moves 4 x (10 x 3 + 10 x 2) = 200 (the proportional rule of the last reading would
/// give 160). The gauge's readings are written as its protocol stores them: level and temperature, then the status.
struct RealGauge : testing::Test {
    double get(u32 kind, u32 index) { return regDouble({slot, kind, index}); }
    u32 set(u32 kind, u32 index, double value) { return writeRegDouble({slot, kind, index}, value); }
    void setGauge(u32 array, u32 index, double value)
    {
        EXPECT_NE(writeRegDouble({gauge, array, index}, value), 0u) << array << "." << index;
    }
    void poll(float level)
    {
        setGauge(103, 0, level);
        setGauge(103, 2, 85);
        setGauge(105, 1, 0);
    }
    static void addGauge(AppCatalog& catalog)
    {
        addTankApps(catalog);
        connectOilTransfer(catalog, {.volumeAtLevel = [](CqdBaseApp& app, u32 tank, float level) {
                               return static_cast<CtankApp&>(app).LevelToVolume(tank, level);
                           }});
    }

    TestDevice device{addCommApps, addOperationsApps, addSystemApps, addOilTransferApps, addGauge};
    const u8 gauge = device.addApp(AppType::TankGauge);
    const u8 slot = device.addApp(AppType::OilTransfer);
};

// Expected values worked apart from the program (a short script of the 1980 tables and the strapping above).
TEST_F(RealGauge, ATicketTakesItsVolumesFromTheGaugesStrappingAndSurvivesARestart)
{
    setGauge(107, 0, 1);
    setGauge(109, 0, 110);
    setGauge(109, 1, 150);
    setGauge(110, 0, 2);
    setGauge(110, 1, 3);
    setGauge(108, 0, 2);
    poll(120);
    ASSERT_FLOAT_EQ(regFloat({gauge, 103, 3}), 1000) << "the gauge's volume 1";
    ASSERT_EQ(set(1, 25, 38.5), 4u) << "observed API gravity";
    ASSERT_EQ(set(1, 34, 75), 4u) << "at 75 deg F";
    ASSERT_EQ(set(1, 26, 30), 4u) << "BS&W";
    ASSERT_EQ(set(0, 3, 1), 1u) << "link request";
    ASSERT_EQ(set(0, 2, 1), 1u) << "enabled";
    ASSERT_TRUE(device.stepUntil([&] { return get(0, 6) == 1; }, 61));
    ASSERT_TRUE(device.stepUntil([] { return nowSeconds() % 60 == 30; }, 60));
    device.step(6 * 60);
    for (int level = 119; level >= 100; --level) {
        poll(static_cast<float>(level));
        device.step(60);
    }
    ASSERT_TRUE(device.stepUntil([&] { return get(3, 9) == 1; }, 1200)) << "ticketed";

    const double api60 = 37.2577038, ctl = 0.987803667;
    EXPECT_EQ(get(4, 6), 120);
    EXPECT_EQ(get(4, 7), 100);
    EXPECT_NEAR(get(4, 10), 200, 1e-3) << "gross volume 1 by the strapping";
    EXPECT_NEAR(get(4, 2), 85, 1e-4);
    EXPECT_NEAR(get(4, 3), api60, 2e-5);
    EXPECT_NEAR(get(4, 5), ctl, 2e-5);
    EXPECT_NEAR(get(4, 11), 200 * ctl, 1e-3);
    EXPECT_NEAR(get(4, 9), (1 - 0.3 * 0.01) * 200 * ctl, 1e-3);
    EXPECT_NEAR(get(1, 44), 200, 1e-3) << "volume 1 transferred today";

    std::vector<double> before;
    for (u32 index = 0; index < 17; ++index)
        before.push_back(get(4, index));
    device.restart();
    std::vector<double> after;
    for (u32 index = 0; index < 17; ++index)
        after.push_back(get(4, index));
    EXPECT_EQ(after, before);
    EXPECT_EQ(get(3, 9), 1);
}

} // namespace
} // namespace qd::test
