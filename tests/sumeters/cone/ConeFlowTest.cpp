#include "qdCommon/Time.h"
#include "sumeters/SuUnitFactors.h"
#include "sumeters/cone/ConeFixture.h"

#include <cmath>

namespace qd::test {
namespace {

TEST_F(Cone, MeasuresTheWorkedFlowWithAFixedCoefficient)
{
    device.step(2);
    EXPECT_NEAR(get(7, 59), 0.6936623, 1e-5);
    EXPECT_NEAR(get(7, 60), 0.9955016, 1e-5);
    EXPECT_NEAR(get(7, 63), 0.80, 1e-7);
    EXPECT_THAT(get(7, 66), WithinPpm(31759.41, 20));
    EXPECT_THAT(get(7, 62), WithinPpm(4837520, 20));
    EXPECT_GT(get(7, 68), 0);
    EXPECT_NEAR(get(7, 65), 0.80 * get(7, 12), 1e-7) << "a fixed coefficient folds into the auxiliary result";
    EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::OfCalculation));
}

TEST_F(Cone, ADownstreamTapAddsTheDifferentialToTheStaticPressure)
{
    set(6, 0, 0);
    set(3, 78, 100);
    device.step(2);
    EXPECT_NEAR(get(7, 50), 100 + 100 * 0.24884 / 6.894757, 1e-3);
}

TEST_F(Cone, ASinglePointTableGivesItsCoefficientAndAZeroPointTheFixedOne)
{
    set(6, 0, 0x28); // the calculated coefficient
    set(7, 82, 0.75);
    device.step(2);
    EXPECT_NEAR(get(7, 63), 0.75, 1e-7);
    EXPECT_THAT(get(7, 66), WithinPpm(31759.41 * 0.75 / 0.80, 20));

    set(7, 82, 0);
    device.step(2);
    EXPECT_NEAR(get(7, 63), 0.80, 1e-7);
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
}

TEST_F(Cone, ATableSolvesItsCoefficientAtTheFlowThatItGives)
{
    set(6, 0, 0x28);
    set(6, 5, 2);
    set(7, 81, 1e6);
    set(7, 82, 0.78);
    set(7, 83, 1e7);
    set(7, 84, 0.82);
    device.step(2);
    // The table's coefficient at the Reynolds number of its own iteration, on the gas of 1.55799 lbm/ft3 at the
    // flowing conditions: an independent calculation.
    const double cd = get(7, 63);
    EXPECT_NEAR(cd, 0.797051, 1e-5);
    EXPECT_THAT(get(7, 66), WithinPpm(31759.41 * cd / 0.80, 20));
    EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
}

/// The orifice equation of ISO 5167-2 at the cone's beta, with flange taps: figures of an independent
/// calculation from the worked flow of method 2.
TEST_F(Cone, MethodTenMeasuresByTheOrificeEquationAtTheConesBeta)
{
    set(0, 9, 10);
    ASSERT_EQ(get(0, 9), 10);
    set(6, 0, 0x28);
    device.step(2);
    EXPECT_NEAR(get(7, 59), 0.6936623, 1e-5);
    EXPECT_NEAR(get(7, 60), 0.9974430, 1e-5);
    EXPECT_NEAR(get(7, 63), 0.6042282, 1e-5);
    EXPECT_THAT(get(7, 66), WithinPpm(24034.20, 30));
    EXPECT_THAT(get(7, 62), WithinPpm(3660832, 30));
    EXPECT_EQ(getApp(slot)->GetPartNumber(), "");

    // A differential above the static pressure leaves the orifice's expansion factor no root.
    const double accumulated = get(7, 6);
    set(7, 78, 20000);
    device.step(2);
    EXPECT_EQ(get(7, 60), 1);
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
    EXPECT_TRUE(std::isfinite(get(7, 6)));
    EXPECT_GE(get(7, 6), accumulated);

    set(7, 78, 100);
    set(0, 9, 2);
    device.step(2);
    EXPECT_NEAR(get(7, 60), 0.9955016, 1e-5);
    EXPECT_NE(getApp(slot)->GetPartNumber(), "");
}

TEST_F(Cone, ADifferentialBelowTheLowLowLimitRaisesItsAlarm)
{
    set(7, 78, -5);
    device.step(1);
    const auto alarms = Flags<TubeAlarm>::fromWord(regU32(at(9, 1)));
    EXPECT_TRUE(alarms.has(TubeAlarm::BackFlow));
    EXPECT_TRUE(alarms.has(TubeAlarm::NoFlow));
    set(7, 78, -2);
    device.step(1);
    EXPECT_FALSE(Flags<TubeAlarm>::fromWord(regU32(at(9, 1))).has(TubeAlarm::BackFlow));
}

/// A period's rate is that of its flowing seconds; its amounts are that rate for those seconds alone.
TEST_F(Cone, APeriodWithHalfItsSecondsFlowingTotalsHalfAnHour)
{
    set(1, 6, 60);
    stepToEndOf(60);
    device.step(30);
    set(7, 78, 0);
    stepToEndOf(60);
    const double volumeRate = get(7, 67);
    ASSERT_GT(volumeRate, 0);
    EXPECT_THAT(get(7, 5), WithinPpm(volumeRate * 30 / 3600, 50));
    EXPECT_THAT(get(7, 33), WithinPpm(get(7, 66) * 30 / 3600, 50));
}

/// Over a long period the gas is the rate per unit of extension at the period's averages times the extension that its
/// seconds integrated: at a differential that moves, less than the rate at the average differential would bill.
TEST_F(Cone, ALongPeriodBillsItsIntegralValueTimesTheMultiplierOfItsAverages)
{
    set(1, 6, 60);
    stepToEndOf(60);
    device.step(60);
    const double steady = get(7, 5); // at 100 inH2O
    ASSERT_GT(steady, 0);
    for (const double dp : {50.0, 150.0}) { // averages of 100 inH2O, 500 psia and 60 deg F again
        set(7, 78, dp);
        device.step(30);
    }
    EXPECT_FLOAT_EQ(get(7, 51), 100);
    EXPECT_THAT(get(7, 5), WithinPpm(steady * (std::sqrt(50.0) + std::sqrt(150.0)) / (2 * std::sqrt(100.0)), 10));
}

TEST_F(Cone, ASecondWithoutARootCountsAsNoFlow)
{
    device.step(2);
    const double accumulated = get(7, 6);
    set(6, 1, 0); // the fixed temperature
    set(3, 4, -500);
    ASSERT_EQ(get(3, 4), -500);
    device.step(3);
    EXPECT_TRUE(Flags<TubeAlarm>::fromWord(regU32(at(9, 1))).has(TubeAlarm::NoFlow));
    EXPECT_TRUE(std::isfinite(get(7, 6)));
    EXPECT_GE(get(7, 6), accumulated);
    EXPECT_EQ(get(7, 4), 0);
}

/// A negative auxiliary factor turns the flow back: the period totals nothing and says why.
TEST_F(Cone, APeriodOfNegativeFlowTotalsNothing)
{
    device.step(2);
    const double accumulated = get(7, 6), mass = get(7, 68);
    set(6, 0, 0x30); // with Faux
    set(7, 12, -1);
    ASSERT_EQ(get(7, 12), -1);
    device.step(3);
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
    EXPECT_EQ(get(7, 5), 0);
    EXPECT_EQ(get(7, 33), 0);
    EXPECT_EQ(get(7, 34), 0);
    EXPECT_GE(get(7, 6), accumulated);
    EXPECT_GE(get(7, 68), mass);
}

TEST_F(Cone, ShowsItsSettingBytesAndConstants)
{
    EXPECT_EQ(get(6, 6), 4) << "the meter kind of a cone";
    EXPECT_EQ(get(7, 113), 20);
    set(6, 2, 3);
    EXPECT_EQ(get(6, 2), 1);
    EXPECT_EQ(get(6, 3), 1);
    set(6, 3, 0);
    EXPECT_EQ(get(6, 2), 1);
    EXPECT_EQ(get(6, 3), 0);
    ASSERT_EQ(get(6, 9), 1);
    EXPECT_EQ(eventsOf([&] { set(6, 9, 0); }), std::vector{61});
    EXPECT_EQ(get(6, 9), 0);
}

/// A check reading written to either register of the differential reaches every cone on the same transmitter and
/// moves no value.
TEST_F(Cone, ADpCheckIsLoggedByEveryConeOnTheSameInput)
{
    const u8 other = device.addApp(AppType::ConeRun);
    ASSERT_EQ(writeRegister({other, 4, 1}, bytesOf(at(7, 78))), sizeof(RegAddr));
    device.step(2);
    for (const u32 index : {0u, 77u}) {
        const u16 before = load<TubeEventRecord>(bytesAt(TubeArray::EventsByAge)).sequence;
        std::vector<u8> newest(sizeof(TubeEventRecord));
        readRegister({other, TubeArray::EventsByAge, 0}, newest);
        const u16 otherBefore = load<TubeEventRecord>(newest).sequence;

        EXPECT_EQ(eventsOf([&] { set(7, index, 95); }), std::vector{87}) << index;
        readRegister({other, TubeArray::EventsByAge, 0}, newest);
        const auto logged = load<TubeEventRecord>(newest);
        EXPECT_NE(logged.sequence, otherBefore) << index;
        EXPECT_EQ(static_cast<int>(logged.code), 87) << index;
        EXPECT_NE(event().sequence, before);
        EXPECT_EQ(get(7, 78), 100);
        device.step(1);
        EXPECT_EQ(get(7, 77), 100) << "the check stores nothing";
        EXPECT_EQ(readRegisterAs<double>({other, 7, 77}).value(), 100);
    }
}

TEST_F(Cone, RefusesOrCapsBadTableInput)
{
    set(6, 5, 20);
    EXPECT_EQ(get(6, 5), 16);
    set(7, 82, 0.75);
    EXPECT_EQ(writeRegDouble(at(7, 82), -1), 0u);
    EXPECT_NEAR(get(7, 82), 0.75, 1e-7);
    EXPECT_EQ(writeRegDouble(at(7, 43), -1), 0u);
    EXPECT_EQ(get(7, 43), 68);
}

TEST_F(Cone, KeepsItsSettingsAndTotalsOverARestart)
{
    set(2, 0, 60);
    set(16, SuRow::length, UnitCode::mm);
    set(7, 8, 73.66);
    set(7, 9, 102.26);
    set(6, 0, 0x28);
    set(6, 4, 1);
    set(6, 5, 3);
    set(7, 85, 2e6);
    set(7, 43, 70);
    set(7, 44, 72);
    stepToEndOf(60);
    device.step(130);
    const double accumulated = get(7, 6);
    const double closedMasses[] = {get(210, 1), get(210, 2)};
    ASSERT_GT(accumulated, 0);
    ASSERT_GT(closedMasses[1], 0);

    device.restart();
    awaitMeasurement();
    EXPECT_EQ(get(16, SuRow::length), UnitCode::mm);
    EXPECT_EQ(get(6, 0), 0x28);
    EXPECT_EQ(get(6, 4), 1);
    EXPECT_EQ(get(6, 5), 3);
    EXPECT_EQ(get(7, 85), 2e6);
    EXPECT_EQ(get(7, 43), 70);
    EXPECT_EQ(get(7, 44), 72);
    EXPECT_FLOAT_EQ(get(7, 8), 73.66f);
    EXPECT_FLOAT_EQ(get(7, 9), 102.26f);
    EXPECT_NEAR(get(3, 12), 0.80, 1e-7);
    EXPECT_GE(get(7, 6), accumulated);
    // The run may have closed a further period while it started: the closed ones are then one older.
    const u32 age = get(210, 2) == closedMasses[0] ? 2 : 1;
    EXPECT_EQ(get(210, age), closedMasses[0]);
    EXPECT_EQ(get(210, age + 1), closedMasses[1]);
}

TEST_F(Cone, AVolumeResetClearsItsMassTotals)
{
    set(2, 0, 60);
    stepToEndOf(60);
    device.step(61);
    ASSERT_GT(get(7, 116), 0);
    ASSERT_GT(get(7, 132), 0);
    const double accumulated = get(7, 68), sinceReset = get(7, 132), wholeMonth = get(7, 133);
    set(0, 1, 1);
    device.step(1);
    // What is left is at most the second that follows the reset, of some 62 seconds of flow.
    EXPECT_LT(get(7, 68), accumulated / 30);
    EXPECT_EQ(get(7, 116), 0);
    EXPECT_LT(get(7, 132), sinceReset / 30);
    EXPECT_GE(get(7, 133), wholeMonth) << "the month's whole mass outlives the reset";
}

/// A day of three minutes, in which the differential stays above its high limit.
TEST_F(Cone, LatchesTheClosedContractDay)
{
    set(0, 0, 6);
    set(2, 0, 60);
    set(7, 1, 50);
    device.step();
    ASSERT_TRUE(setLocalTimeSeconds(dateToSeconds({1, 10, 24, 5, 57, 0})));
    writeRegDouble(at(25, 0), 1); // the logs and totals start afresh
    device.step(4 * 60);

    const TubeDailyRecord day = dailyRecord(1);
    ASSERT_GT(u32{day.flowSeconds}, 170u);
    const double mass = get(230, 1);
    ASSERT_GT(mass, 0);
    EXPECT_FLOAT_EQ(get(7, 114), 100);
    EXPECT_EQ(get(7, 115), 0);
    EXPECT_FLOAT_EQ(get(7, 35), mass);
    EXPECT_FLOAT_EQ(get(7, 36), mass);
    EXPECT_FLOAT_EQ(get(7, 125), mass);
    EXPECT_FLOAT_EQ(get(7, 124), float{day.energy});
    EXPECT_FLOAT_EQ(get(7, 42), get(233, 1));
    EXPECT_FLOAT_EQ(get(7, 41), get(233, 1));
    EXPECT_NE(get(230, 0), mass) << "the running day";

    writeRegDouble(at(25, 0), 1);
    EXPECT_EQ(get(7, 35), 0) << "a new run starts without a closed day";
    EXPECT_EQ(get(7, 36), 0);
}

TEST_F(Cone, AColdCopyBringsBackItsSettingsWithTheirUnits)
{
    set(16, SuRow::length, UnitCode::mm);
    set(7, 9, 102.26);
    set(7, 43, 70);
    set(6, 5, 2);
    set(7, 84, 0.81);
    const auto record = bytesAt(TubeArray::Configuration);
    restartFromColdCopy([&] {
        set(16, SuRow::length, UnitCode::inch);
        set(7, 9, 6);
        set(7, 43, 80);
        set(6, 5, 1);
    });
    EXPECT_EQ(get(16, SuRow::length), UnitCode::mm);
    EXPECT_FLOAT_EQ(get(7, 9), 102.26f);
    EXPECT_EQ(get(7, 43), 70);
    EXPECT_EQ(get(6, 5), 2);
    EXPECT_FLOAT_EQ(get(7, 84), 0.81f);
    EXPECT_EQ(bytesAt(TubeArray::Configuration), record);
}

TEST_F(Cone, MeasuresNothingUnderAMethodThatItDoesNotOffer)
{
    device.step(2);
    const double beta = get(7, 59);
    writeRegDouble(at(0, 9), 9);
    set(7, 8, 2.5);
    device.step(2);
    EXPECT_EQ(get(0, 9), 2);
    EXPECT_NE(get(7, 59), beta); // method 2 still measures: 9 was refused
}

TEST_F(Cone, APowerCutCostsNoSecondThatWasMeasured)
{
    set(2, 0, 60);
    expectCutsLoseNothing({{7, 6}, {7, 7}}, 60);
}

} // namespace
} // namespace qd::test
