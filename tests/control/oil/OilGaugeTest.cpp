#include "../shutdown/Cells.h"
#include "comm/CommApps.h"
#include "control/oil/OilRegisters.h"
#include "control/oil/OilXferApp.h"
#include "devices/tank/TankApp.h"
#include "devices/tank/TankRegisters.h"
#include "framework/AppTable.h"
#include "framework/RegisterTable.h"
#include "qdCommon/Time.h"
#include "support/Glossary.h"
#include "system/SystemApps.h"

namespace qd::test {
namespace {

// Registers of the oil transfer app's first tank that its header leaves to the app itself, and its ticket's results.
constexpr AppRegister enabled{0, 2};                    ///< u8
constexpr AppRegister linkRequest{0, 3};                ///< u8, 1 takes the gauge tank's readings as inputs
constexpr AppRegister historiesReady{0, 6};             ///< u8
constexpr AppRegister secondTankLinkRequest{13, 3};     ///< u8
constexpr AppRegister startVolume1{1, 7};               ///< f32
constexpr AppRegister gravityReading{1, 25};            ///< f32, observed API gravity
constexpr AppRegister bswValue{1, 26};                  ///< f32, 0.01 %
constexpr AppRegister gravityTemperature{1, 34};        ///< f32, deg F
constexpr AppRegister ticketAverageTemperature{4, 2};   ///< f32, deg F
constexpr AppRegister ticketApiAt60{4, 3};              ///< f32
constexpr AppRegister ticketCtl{4, 5};                  ///< f32
constexpr AppRegister ticketOpeningLevel1{4, 6};        ///< f32
constexpr AppRegister ticketClosingLevel1{4, 7};        ///< f32
constexpr AppRegister ticketNetStandardVolume{4, 9};    ///< f32
constexpr AppRegister ticketGrossVolume1{4, 10};        ///< f32
constexpr AppRegister ticketGrossStandardVolume{4, 11}; ///< f32
/// Of the gauge's first tank.
constexpr AppRegister gaugeTemperature = TankRegister::level.next(2);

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
    double get(AppRegister reg) { return get(reg.array, reg.index); }
    u32 set(AppRegister reg, double value) { return set(reg.array, reg.index, value); }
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
        if (!device.stepUntil([&] { return get(historiesReady) == 1; }, 61) ||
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
    EXPECT_EQ(get(linkRequest), 0) << "the request is done";
    EXPECT_EQ(input(1, 0), RegAddr{}) << "tank number 0 names no tank";
    EXPECT_EQ(get(secondTankLinkRequest), 0);
    EXPECT_EQ(input(2, 0), readings.next(12).in(gauge));

    ASSERT_EQ(set(enabled, 1), 1u) << "enabled";
    ASSERT_TRUE(loadOut(1)) << "ticketed";
    EXPECT_EQ(get(ticketOpeningLevel1), 120);
    EXPECT_EQ(get(ticketClosingLevel1), 100);
    EXPECT_NEAR(get(ticketGrossVolume1), (120 * 2 + 1000) - (100 * 2 + 1000), 1e-3) << "by the gauge's table";
    EXPECT_NEAR(get(startVolume1), 120 * 2 + 1000, 1e-3) << "start volume 1";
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
    double get(AppRegister reg) { return get(reg.array, reg.index); }
    u32 set(AppRegister reg, double value) { return set(reg.array, reg.index, value); }
    void setGauge(u32 array, u32 index, double value)
    {
        EXPECT_NE(writeRegDouble({gauge, array, index}, value), 0u) << array << "." << index;
    }
    void setGauge(AppRegister reg, double value) { setGauge(reg.array, reg.index, value); }
    void poll(float level)
    {
        setGauge(TankRegister::level, level);
        setGauge(gaugeTemperature, 85);
        setGauge(TankRegister::pollStatus, 0);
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
    setGauge(TankRegister::tankCount, 1);
    setGauge(109, 0, 110);
    setGauge(109, 1, 150);
    setGauge(110, 0, 2);
    setGauge(110, 1, 3);
    setGauge(108, 0, 2);
    poll(120);
    ASSERT_FLOAT_EQ(regFloat({gauge, 103, 3}), 1000) << "the gauge's volume 1";
    ASSERT_EQ(set(gravityReading, 38.5), 4u) << "observed API gravity";
    ASSERT_EQ(set(gravityTemperature, 75), 4u) << "at 75 deg F";
    ASSERT_EQ(set(bswValue, 30), 4u) << "BS&W";
    ASSERT_EQ(set(linkRequest, 1), 1u) << "link request";
    ASSERT_EQ(set(enabled, 1), 1u) << "enabled";
    ASSERT_TRUE(device.stepUntil([&] { return get(historiesReady) == 1; }, 61));
    ASSERT_TRUE(device.stepUntil([] { return nowSeconds() % 60 == 30; }, 60));
    device.step(6 * 60);
    for (int level = 119; level >= 100; --level) {
        poll(static_cast<float>(level));
        device.step(60);
    }
    ASSERT_TRUE(device.stepUntil([&] { return get(OilTransferRegister::tickets) == 1; }, 1200)) << "ticketed";

    const double api60 = 37.2577038, ctl = 0.987803667;
    EXPECT_EQ(get(ticketOpeningLevel1), 120);
    EXPECT_EQ(get(ticketClosingLevel1), 100);
    EXPECT_NEAR(get(ticketGrossVolume1), 200, 1e-3) << "gross volume 1 by the strapping";
    EXPECT_NEAR(get(ticketAverageTemperature), 85, 1e-4);
    EXPECT_NEAR(get(ticketApiAt60), api60, 2e-5);
    EXPECT_NEAR(get(ticketCtl), ctl, 2e-5);
    EXPECT_NEAR(get(ticketGrossStandardVolume), 200 * ctl, 1e-3);
    EXPECT_NEAR(get(ticketNetStandardVolume), (1 - 0.3 * 0.01) * 200 * ctl, 1e-3);
    EXPECT_NEAR(get(OilTransferRegister::transferredToday), 200, 1e-3) << "volume 1 transferred today";

    std::vector<double> before;
    for (u32 index = 0; index < 17; ++index)
        before.push_back(get(4, index));
    device.restart();
    std::vector<double> after;
    for (u32 index = 0; index < 17; ++index)
        after.push_back(get(4, index));
    EXPECT_EQ(after, before);
    EXPECT_EQ(get(OilTransferRegister::tickets), 1);
}

} // namespace
} // namespace qd::test
