#include "measurement/MeterResults.h"
#include "measurement/TubeRegisters.h"
#include "measurement/linear/Aga7HostRecords.h"
#include "sumeters/KFactorTable.h"
#include "sumeters/coriolis/SuCoriolisFixture.h"

namespace qd::test {
namespace {

constexpr AppRegister energyRate{3, 73};          ///< f32, units row 30
constexpr AppRegister pulseInput{4, 3};           ///< address, of the register of the pulses
constexpr AppRegister rateHighLimit{7, 31};       ///< f32, of the volume rate
constexpr AppRegister rateLowLimit{7, 32};        ///< f32, likewise
constexpr AppRegister periodVolume{7, 33};        ///< f32, of the last period
constexpr AppRegister baseDensity{7, 38};         ///< f32
constexpr AppRegister correctedPeriodMass{7, 45}; ///< f32, of the last period
constexpr AppRegister periodEnergy{7, 46};        ///< f32, of the last period
constexpr AppRegister correctedMassRate{7, 83};   ///< f32
constexpr AppRegister periodMass{7, 84};          ///< f32, uncorrected, of the last period
constexpr AppRegister massRate{7, 90};            ///< f32, uncorrected
constexpr AppRegister flowPeriodQuantity{7, 98};  ///< f32, the pulses or mass of the last flow period, as published
constexpr AppRegister alarmsOfTheSecond{9, 1};    ///< u32, `TubeAlarm` bits

using namespace glossary::coriolisInterface;

// Expected figures here are from an independent calculation of the gas law and of the pressure-effect correction.

TEST_F(SuCoriolis, MeasuresEachPeriodFromTheInterfaceMass)
{
    const struct {
        double poundsPerSecond, relativeDensity, basePsia, baseDegF, effect, calibrationPsig;
        double density, lbm, correctedLbm, scf; // of a period
    } cases[]{
        {24, 0.6, 14.73, 60, 0, 0, 0.7355214167, 240.0000052, 240.0000052, 5226.810812},
        {0.5, 0.56, 14.73, 60, 0, 0, 0.6864866556, 4.999999890, 4.999999890, 116.6698791},
        {28, 0.85, 14.696, 59, 0, 0, 1.041587866, 279.9999991, 279.9999991, 4306.088691},
        {24, 0.6, 14.73, 60, 0.004, 100, 0.7355214167, 240.0000052, 243.7564877, 5308.620907},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.poundsPerSecond << " lb/s, G " << c.relativeDensity);
        setMassFlow(static_cast<float>(c.poundsPerSecond * kgPerLbm));
        set(TubeRegister::relativeDensity, c.relativeDensity);
        set(LinearRegister::basePressure, c.basePsia);
        set(LinearRegister::baseTemperature, c.baseDegF);
        setOfInterface(pressureEffect, static_cast<float>(c.effect));
        setOfInterface(calibrationPressure, static_cast<float>(c.calibrationPsig));
        settle();
        EXPECT_THAT(get(baseDensity), WithinPpm(c.density, 20));
        EXPECT_THAT(get(periodMass), WithinPpm(c.lbm, 20));
        EXPECT_THAT(get(correctedPeriodMass), WithinPpm(c.correctedLbm, 20));
        EXPECT_THAT(get(periodVolume), WithinPpm(c.scf, 20));
        EXPECT_THAT(get(periodEnergy), WithinPpm(c.scf * 1000, 20));
        EXPECT_THAT(get(correctedMassRate), WithinPpm(c.correctedLbm * 360, 20));
        EXPECT_THAT(get(massRate), WithinPpm(c.lbm * 360, 20));
        EXPECT_THAT(get(LinearResults::shownFlowRate), WithinPpm(c.scf * 360 * 24 / 1000, 20));
        EXPECT_THAT(get(energyRate), WithinPpm(c.scf * 360 * 24, 20)); // MBtu a day
    }
}

TEST_F(SuCoriolis, TakesRatesOverThePeriodsRealLength)
{
    set(TubeRegister::calcPeriod, 7);
    set(LinearRegister::flowPeriod, 7);
    stepToEndOf(7);
    device.step(7);
    EXPECT_THAT(get(periodMass), WithinPpm(168.0, 20));
    EXPECT_THAT(get(massRate), WithinPpm(168.0 * 3600 / 7, 20)); // not 514 periods an hour
}

TEST_F(SuCoriolis, KeepsTheMassOfAFlowPeriodWhoseLastSecondBroughtNone)
{
    settle();
    setMassFlow(2);
    device.step(4);
    setMassFlow(0);
    device.step(6);
    // Whatever the phase of the flow periods, four seconds of 2 kg reached the period.
    EXPECT_THAT(get(periodMass), WithinPpm(8 / kgPerLbm, 20));
    device.step(10);
    EXPECT_EQ(get(periodMass), 0);
    EXPECT_TRUE(Flags<TubeAlarm>::fromWord(regU32(at(alarmsOfTheSecond))).has(TubeAlarm::NoFlow));
}

TEST_F(SuCoriolis, ChecksOnlyTheMassLimitsThatAreSet)
{
    const auto flowPeriodAlarms = [this] { return Flags<TubeAlarm>::fromWord(regU32(at(alarmsOfTheSecond))); };
    settle();
    EXPECT_FALSE(flowPeriodAlarms().has({TubeAlarm::MeterHigh, TubeAlarm::MeterLow})); // limits of 0
    EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::MeterHigh));

    // 54.4 kg a flow period of 5 s, 108.9 kg a calculation period: compared in kilograms, for the whole period.
    set(coriolisRun::massHighLimit, 60);
    settle();
    EXPECT_FALSE(flowPeriodAlarms().has(TubeAlarm::MeterHigh));
    EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::MeterHigh));
    set(coriolisRun::massHighLimit, 50);
    settle();
    EXPECT_TRUE(flowPeriodAlarms().has(TubeAlarm::MeterHigh));
    set(coriolisRun::massHighLimit, 0);
    set(coriolisRun::massLowLimit, 60);
    settle();
    EXPECT_TRUE(flowPeriodAlarms().has(TubeAlarm::MeterLow));
}

TEST_F(SuCoriolis, ComparesTheRateLimitsWithTheVolumeRate)
{
    // 45,160 MSCF a day; the same mass is 39,190 kg an hour.
    settle();
    set(rateHighLimit, 1e6);
    set(rateLowLimit, 40000);
    settle();
    EXPECT_FALSE(alarmsOfLastPeriod().has({TubeAlarm::RateLow, TubeAlarm::RateHigh}));
    set(rateLowLimit, 50000);
    settle();
    EXPECT_TRUE(Flags<TubeAlarm>::fromWord(regU32(at(alarmsOfTheSecond))).has(TubeAlarm::RateLow));
    set(rateHighLimit, 44000);
    set(rateLowLimit, 0);
    settle();
    EXPECT_TRUE(Flags<TubeAlarm>::fromWord(regU32(at(alarmsOfTheSecond))).has(TubeAlarm::RateHigh));
}

TEST_F(SuCoriolis, ARelativeDensityOf0IsRefusedAndTheVolumeGoesOn)
{
    EXPECT_EQ(writeRegDouble(at(TubeRegister::relativeDensity), 0), 0u);
    settle();
    EXPECT_THAT(get(correctedPeriodMass), WithinPpm(240.0, 20));
    EXPECT_GT(get(periodVolume), 0);
    EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
}

TEST_F(SuCoriolis, MeasuresPulsesThroughItsKFactorWithoutTheSerialLink)
{
    writeRegU16(serialLink.in(interface), 0);
    const RegAddr pulses = forwardMassFlow.next(1).in(interface);
    ASSERT_EQ(writeRegister(at(pulseInput), bytesOf(pulses)), sizeof(RegAddr));
    writeRegFloat(pulses, 100);
    set(LinearRegister::kFactor, 0.01);
    settle();
    EXPECT_THAT(get(periodMass), WithinPpm(10 / kgPerLbm, 20)); // 1 kg a second
    EXPECT_THAT(get(flowPeriodQuantity), WithinPpm(500.0, 1));  // pulses of a flow period
    set(KFactorRegister::controls, KFactorRegister::pulsesFirst, 1);
    settle();
    EXPECT_THAT(get(periodMass), WithinPpm(10 * 10000 / kgPerLbm, 20));
}

TEST_F(SuCoriolis, LatchesAndClearsTheDeviceWordsEachPeriod)
{
    settle();
    writeRegU16(deviceAlarms.in(interface), 0x0004);
    writeRegU32(statusWord.in(interface), 0x10);
    device.step(10);
    EXPECT_EQ(regU16(deviceAlarms.in(interface)), 0);
    EXPECT_EQ(regU32(statusWord.in(interface)), 0u);
}

TEST_F(SuCoriolis, APowerCutCostsNoSecondThatWasMeasured)
{
    set(TubeRegister::logPeriod, 60);
    expectCutsLoseNothing({{7, 8}, {7, 7}, {7, 12}, {7, 11}}, 60);
}

} // namespace
} // namespace qd::test
