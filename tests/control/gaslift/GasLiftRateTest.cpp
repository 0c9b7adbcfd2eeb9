/*
 * Follows a rate from the linked apps to the valve: links fill the lift's source addresses, the
 * sources give pressures and flows, and from these come the critical rate, the make-up set point
 * and the words written to the valve. Most tests use the Lift fixture, feed the sources, step the
 * device and then read both the lift's own registers and the valve's, since a value right in one
 * could still be missing or broken in the other. Broken inputs, an unwired source, a tripped
 * shutdown and a hold are put through the same path.
 */
#include "Lift.h"

#include "control/plunger/SuPlungerApp.h"

#include <cmath>

namespace qd::test {
namespace {

using namespace glossary;

// The production meter is a differential run and the injection meter a linear one, so the two
// links fill their addresses from different register maps.
TEST_F(Lift, LinksFillTheAddressesOfTheRunsAndTheValve)
{
    EXPECT_EQ(address(0), meterRun::staticPressure.in(meter));
    EXPECT_EQ(address(1), differentialRun::dp.in(meter));
    EXPECT_EQ(address(2), differentialRun::flowRate.in(meter));
    EXPECT_EQ(address(3), meterRun::temperature.in(meter));
    EXPECT_EQ(address(4), meterRun::barometricPressure.in(meter));
    EXPECT_EQ(address(5), differentialRun::volume.in(meter));
    EXPECT_EQ(address(6), differentialRun::compressibility.in(meter));
    EXPECT_EQ(address(7), meterRun::lastContractHour.in(meter));
    EXPECT_EQ(address(8), differentialRun::volumeToday.in(meter));
    EXPECT_EQ(address(9), differentialRun::volumeYesterday.in(meter));
    EXPECT_EQ(address(10), linearRun::flowRate.in(injectionMeter));
    EXPECT_EQ(address(11), linearRun::volume.in(injectionMeter));
    EXPECT_EQ(address(12), linearRun::volumeToday.in(injectionMeter));
    EXPECT_EQ(address(13), linearRun::volumeYesterday.in(injectionMeter));
    EXPECT_EQ(address(20), meterRun::staticPressure.in(injectionMeter));
    EXPECT_EQ(address(16), valveApp::modeWord.in(valve));
    EXPECT_EQ(address(17), valveApp::featureWord.in(valve));
    EXPECT_EQ(address(18), valveApp::flowSetpoint.in(valve));
    EXPECT_EQ(get(productionApp), meter);
    EXPECT_EQ(get(injectionApp), injectionMeter);

    // A linear run has no DP; an app that is no meter run changes nothing.
    EXPECT_EQ(set(productionApp, injectionMeter), 4u);
    // Relinking has to empty an address that the new run cannot supply; a leftover one would go on
    // reading the DP of the former meter.
    EXPECT_EQ(address(1), RegAddr{});
    EXPECT_EQ(address(2), linearRun::flowRate.in(injectionMeter));
    // The number of the valve app is accepted and stored, yet the addresses stay those of the last
    // meter run that was linked.
    EXPECT_EQ(set(productionApp, valve), 4u);
    EXPECT_EQ(get(productionApp), valve);
    EXPECT_EQ(address(2), linearRun::flowRate.in(injectionMeter));
}

TEST(GasLiftLinks, APlungerInSelectableUnitsFillsTheWellsPressures)
{
    TestDevice device{addCommApps, addPlungerApps, addGasLiftApps};
    const u8 plunger = device.addApp(AppType::Plunger);
    const u8 lift = device.addApp(AppType::GasLift);
    const auto addressOf = [lift](u32 index) {
        RegAddr stored{};
        readRegister({lift, 2, index}, writableBytesOf(stored));
        return stored;
    };
    // Nothing has written 1.16: the lift, added after the plunger, has linked to it and filled its
    // addresses by itself.
    EXPECT_EQ(regU32({lift, 1, 16}), plunger);
    EXPECT_EQ(addressOf(14), plungerApp::tubing.in(plunger));
    EXPECT_EQ(addressOf(15), plungerApp::casing.in(plunger));
    EXPECT_EQ(addressOf(19), plungerApp::arrivalSlow.in(plunger));
}

// The set point is the multiplied critical rate less the production, with the credited percentage
// of the injection added back. In the first row, in MCF/d, 25000 SCF/h is 600 and 5000 is 120, of
// which 50 % is 60, so 1026.051 - 600 + 60 = 486.051. Where the critical rate is 0 the same sum
// would be -540, and the set point stays at 0.
struct RateCase {
    float pressure, temperature, compressibility, diameter, liquidDensity, gasGravity;
    u8 units;
    float productionScfPerHour, injectionScfPerHour, credit, multiplier;
    // From an independent calculation: the Turner, Hubbard and Dukler rate with the area factor 0.0054715276 and
    // the factors from MMSCF/d of 41666.668, 1000, 41.666668 and 1.
    float critical, multiplied, setPoint;
};

// clang-format off
constexpr RateCase rateCases[] = {
    {400, 80, 0.92f, 2.441f, 67, 0.65f, 1, 25000, 5000, 50, 100, 1026.051f, 1026.051f, 486.0507f},
    {400, 80, 0.92f, 2.441f, 67, 0.65f, 0, 25000, 5000, 50, 100, 42752.11f, 42752.11f, 20252.11f},
    {400, 80, 0.92f, 2.441f, 67, 0.65f, 2, 25000, 5000, 50, 110, 42.75211f, 47.02732f, 24.52732f},
    {250, 120, 0.95f, 1.995f, 62.4f, 0.7f, 3, 10000, 2000, 0, 100, 0.4879352f, 0.4879352f, 0.2479352f},
    {0, 80, 0.92f, 2.441f, 67, 0.65f, 1, 25000, 5000, 50, 100, 0, 0, 0},    // no pressure
    {-50, 80, 0.92f, 2.441f, 67, 0.65f, 1, 25000, 5000, 50, 100, 0, 0, 0},  // a pressure below 0
    {400, 80, 0.92f, 2.441f, 0.5f, 0.65f, 1, 25000, 5000, 50, 100, 0, 0, 0}, // liquid lighter than the gas
    {400, 80, 0.92f, 2.441f, 67, 0, 1, 25000, 5000, 50, 100, 0, 0, 0},      // a gas of no density
};
// clang-format on

void expectNear(double actual, float expected, const char* what)
{
    // The tolerance is relative above 1 and absolute below it: about 0.86 for 42752, but 2e-5 for
    // 0.248 and for an expected 0, where a purely relative one would allow no error.
    EXPECT_NEAR(actual, expected, 2e-5 * std::max(1.0f, std::abs(expected))) << what;
}

TEST_F(Lift, CriticalRateMakeUpAndValveSetPointFollowTheTurnerEquation)
{
    wireProcess();
    setAll({{1, 0, 2}, {1, 30, 1}, {1, 40, 0}});
    const auto feed = [&](const RateCase& c) {
        writeRegU8(meterRun::volumeUnits.in(meter), c.units);
        put(Tubing, c.pressure);
        put(Temperature, c.temperature);
        put(Compressibility, c.compressibility);
        put(Rate, c.productionScfPerHour);
        put(InjectionRate, c.injectionScfPerHour);
        setAll({{3, 15, c.diameter},
                {3, 26, c.liquidDensity},
                {3, 27, c.gasGravity},
                {3, 42, c.credit},
                {3, 21, c.multiplier}});
    };
    for (const RateCase& c : rateCases) {
        SCOPED_TRACE(testing::Message() << "P " << c.pressure << ", units " << +c.units);
        feed(c);
        device.step();
        // The units are written to the production meter only; the lift takes them over from there
        // and gives its rates in them.
        EXPECT_EQ(get(GasLiftRegister::rateUnits), c.units);
        expectNear(get(GasLiftRegister::criticalRate), c.critical, "critical rate");
        expectNear(get(multipliedCriticalRate), c.multiplied, "multiplied critical rate");
        expectNear(get(setPoint), c.setPoint, "set point");
        expectNear(regFloat(valveApp::flowSetpoint.in(valve)), c.setPoint, "the valve's set point");
        // A set point of 0 changes the command itself, not just the flow asked for.
        EXPECT_EQ(regU16(valveApp::modeWord.in(valve)) & 0x1F, c.setPoint == 0 ? 23 : 5);
        // The 0x600 bits are the ones the lift gives back when it is switched off, as the shutdown
        // test checks at its end.
        EXPECT_EQ(regU16(valveApp::featureWord.in(valve)) & 0x601, 0x601);
        EXPECT_EQ(get(liftState), 6); // Critical
    }

    // With 1.26 = 5 a new make-up rate reaches the set point on the fifth pass after the last one that did.
    feed(rateCases[0]);
    setAll({{1, 26, 5}});
    // A count of 4 means that the set point has just been renewed, so the loop below starts from a
    // known place. The next four passes count 3, 2, 1, 0 and hold the old value; the fifth renews
    // it and reloads 4.
    ASSERT_TRUE(device.stepUntil([&] { return get(passesToOutput) == 4; }, 10));
    const double kept = get(setPoint);
    put(Rate, 20000);
    for (int pass = 1; pass < 5; ++pass) {
        device.step();
        EXPECT_EQ(get(setPoint), kept) << pass;
        EXPECT_EQ(get(passesToOutput), 4 - pass);
    }
    device.step();
    EXPECT_NE(get(setPoint), kept);
    EXPECT_EQ(get(passesToOutput), 4);
}

TEST_F(Lift, AKeptRateIsNotScaledAgainAndABrokenOneNeverReachesTheValve)
{
    wireProcess();
    setAll({{1, 0, 2}, {1, 30, 1}});
    writeRegU8(meterRun::volumeUnits.in(meter), 1);
    put(Rate, 25000);
    device.step(3);
    // 25000 SCF/h x 24 / 1000 = 600.
    EXPECT_FLOAT_EQ(get(GasLiftRegister::productionRate), 600); // MCF/d

    // An unwired source keeps its last value, as a held one does.
    ASSERT_EQ(writeRegister({lift, 2, 2}, bytesOf(RegAddr{})), 4u);
    // Scaling has to apply to a fresh reading only. If the kept 600 went through the conversion
    // again, one pass would turn it into 14.4.
    device.step(3);
    EXPECT_FLOAT_EQ(get(GasLiftRegister::productionRate), 600);

    wire(2, Rate);
    put(Rate, std::nanf(""));
    put(Tubing, std::nanf(""));
    device.step();
    // A NaN fails ordinary comparisons, so a mere check for a rate below 0 would let it through.
    // These checks catch it too, as NaN never equals 0.
    EXPECT_EQ(get(GasLiftRegister::criticalRate), 0);
    EXPECT_EQ(get(setPoint), 0);
    EXPECT_EQ(regFloat(valveApp::flowSetpoint.in(valve)), 0);

    // Nor a broken tubing size when the whole critical rate is injected, nor a broken precharge rate.
    put(Rate, 25000);
    // The other inputs are made sound again, so that the tubing diameter in 3.15 is the one broken
    // value left.
    put(Tubing, 400);
    put(Temperature, 80);
    put(Compressibility, 0.92f);
    setAll({{1, 38, 1}, {3, 15, std::nan("")}});
    device.step();
    EXPECT_EQ(get(multipliedCriticalRate), 0);
    EXPECT_EQ(get(setPoint), 0);
    EXPECT_EQ(regFloat(valveApp::flowSetpoint.in(valve)), 0);
    // A precharge takes its rate straight from 3.53 and not from the critical rate, so a NaN there
    // reaches the set point by another way.
    setAll({{1, 0, 3}, {3, 51, 100}, {3, 52, 200}, {3, 53, std::nan("")}});
    put(Casing, 50);
    device.step(2);
    EXPECT_EQ(get(liftState), 0); // Closed, precharging
    EXPECT_EQ(get(setPoint), 0);
    EXPECT_EQ(regFloat(valveApp::flowSetpoint.in(valve)), 0);
}

TEST_F(Lift, ATrippedShutdownShutsTheLiftUntilItsRestart)
{
    const u8 shutdown = device.addApp(AppType::Shutdown);
    using namespace glossary::shutdownApp;
    ASSERT_NE(writeRegU8(systemMode.in(shutdown), 2), 0u); // running, after its start-up
    device.step(30);
    wireProcess();
    put(Tubing, 400);
    put(Temperature, 80);
    put(Compressibility, 0.92f);
    // 1.36 links the shutdown app. From then on the status register mirrors that app, 1 while it
    // runs and 0 once it has tripped, and cannot be written by hand.
    setAll({{1, 36, shutdown}, {1, 0, 2}, {1, 30, 1}, {3, 15, 2.441}});
    device.step();
    ASSERT_GT(get(setPoint), 0);
    EXPECT_EQ(set(shutdownStatus, 0), 0u); // refused: the linked app decides
    EXPECT_EQ(get(shutdownStatus), 1);

    ASSERT_NE(writeRegU8(remoteShutdown.in(shutdown), 1), 0u);
    device.step(2);
    ASSERT_EQ(regU8(tripped.in(shutdown)), 1);
    EXPECT_EQ(get(shutdownStatus), 0);
    EXPECT_EQ(get(liftState), 10); // Shutdown
    EXPECT_EQ(get(setPoint), 0);
    EXPECT_EQ(regFloat(valveApp::flowSetpoint.in(valve)), 0);
    EXPECT_EQ(regU16(valveApp::modeWord.in(valve)) & 0x1F, 23);

    // Only the shutdown app is restarted. The lift's mode was left at 2 throughout, so it takes up
    // its critical rate again without a new command.
    ASSERT_NE(writeRegU8(restart.in(shutdown), 1), 0u);
    device.step(2);
    ASSERT_EQ(regU8(tripped.in(shutdown)), 0);
    EXPECT_EQ(get(liftState), 6); // Critical again
    EXPECT_GT(get(setPoint), 0);

    // A hold, like a trip, ends in the mode's own state.
    setAll({{1, 33, 1}});
    device.step();
    EXPECT_EQ(get(liftState), 9);
    setAll({{1, 33, 0}});
    device.step();
    EXPECT_EQ(get(liftState), 6);

    // Switched off, the valve is let go.
    setAll({{1, 0, 0}});
    device.step();
    EXPECT_EQ(regU16(valveApp::featureWord.in(valve)) & 0x600, 0);
}

} // namespace
} // namespace qd::test
