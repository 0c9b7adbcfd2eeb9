#include "measurement/MeterResults.h"
#include "measurement/TubeRegisters.h"
#include "qdCommon/Time.h"
#include "sumeters/SuRecords.h"
#include "sumeters/SuUnitFactors.h"
#include "sumeters/cone/ConeFixture.h"
#include "units/UnitsRegisters.h"

#include <cmath>

namespace qd::test {
namespace {

constexpr AppRegister coneOptions{6, 0}; ///< u8, bit 3 the table's coefficient, bit 4 Faux, bit 5 the upstream tap
constexpr AppRegister volumesInThousands{6, 2};                 ///< u8, bit 0; a write sets the rate per day too
constexpr AppRegister ratePerDay{6, 3};                         ///< u8
constexpr AppRegister meterKind{6, 6};                          ///< u8
constexpr AppRegister fbCalculation{6, 9};                      ///< u8, 0 manual, 1 automatic
constexpr AppRegister periodVolume{7, 5};                       ///< f32, of the last period
constexpr AppRegister accumulatedVolume{7, 6};                  ///< f32
constexpr AppRegister periodMass{7, 33};                        ///< f32, of the last period
constexpr AppRegister periodEnergy{7, 34};                      ///< f32, of the last period
constexpr AppRegister lastDayMass{7, 35};                       ///< f32
constexpr AppRegister lastDailyRecordMass{7, 36};               ///< f32
constexpr AppRegister lastDayBarometricPressure{7, 41};         ///< f32, the average of the last day
constexpr AppRegister lastDailyRecordBarometricPressure{7, 42}; ///< f32
constexpr AppRegister periodPressure{7, 50};                    ///< f32, the static pressure of the last period
constexpr AppRegister periodDp{7, 51};                          ///< f32, the differential pressure of the last period
constexpr AppRegister coneBeta{7, 59};                          ///< f32
constexpr AppRegister expansionFactor{7, 60};                   ///< f32, Y
constexpr AppRegister reynoldsNumber{7, 62};                    ///< f32, of the last period
constexpr AppRegister flowCoefficient{7, 63};                   ///< f32, of the last period
constexpr AppRegister periodAuxiliaryFactor{7, 65};             ///< f32, of the last period, times a fixed coefficient
constexpr AppRegister massFlowRate{7, 66};                      ///< f32, of the last period
constexpr AppRegister volumeFlowRate{7, 67};                    ///< f32, of the last period
constexpr AppRegister accumulatedMass{7, 68};                   ///< f32
constexpr AppRegister dpCalibrationCheck{7, 77}; ///< f32, reads the differential pressure; a write logs a check reading
constexpr AppRegister blockReferenceTemperature{7, 113}; ///< f32, of the calculation block
constexpr AppRegister dpHighShare{7, 114}; ///< f32, %, of the last day with the differential above its high limit
constexpr AppRegister dpLowShare{7, 115};  ///< f32, %, likewise below its low limit
constexpr AppRegister closedMass{7, 116};  ///< f32, of the closed log periods since the last reset
constexpr AppRegister lastDailyRecordEnergy{7, 124};     ///< f32, units row 27
constexpr AppRegister lastDailyRecordLoggedMass{7, 125}; ///< f32, units row 12
constexpr AppRegister monthMassSinceReset{7, 132};       ///< f32
constexpr AppRegister monthMass{7, 133};                 ///< f32
constexpr AppRegister alarmsOfTheSecond{9, 1};           ///< u32, `TubeAlarm` bits
constexpr AppRegister saveUnitsAndReset{25, 0};          ///< u8, a write saves the units and starts the data afresh
/// f32, the Reynolds number of point `point` of the coefficient table
constexpr AppRegister tableReynolds(u16 point)
{
    return {7, static_cast<u16>(81 + 2 * point)};
}
/// f32, the flow coefficient of that point
constexpr AppRegister tableCoefficient(u16 point)
{
    return {7, static_cast<u16>(82 + 2 * point)};
}

TEST_F(Cone, MeasuresTheWorkedFlowWithAFixedCoefficient)
{
    device.step(2);
    EXPECT_NEAR(get(coneBeta), 0.6936623, 1e-5);
    EXPECT_NEAR(get(expansionFactor), 0.9955016, 1e-5);
    EXPECT_NEAR(get(flowCoefficient), 0.80, 1e-7);
    EXPECT_THAT(get(massFlowRate), WithinPpm(31759.41, 20));
    EXPECT_THAT(get(reynoldsNumber), WithinPpm(4837520, 20));
    EXPECT_GT(get(accumulatedMass), 0);
    EXPECT_NEAR(get(periodAuxiliaryFactor), 0.80 * get(DpRegister::faux), 1e-7)
        << "a fixed coefficient folds into the auxiliary result";
    EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::OfCalculation));
}

TEST_F(Cone, ADownstreamTapAddsTheDifferentialToTheStaticPressure)
{
    set(coneOptions, 0);
    set(TubeRegister::fixedPressure, 100);
    device.step(2);
    EXPECT_NEAR(get(periodPressure), 100 + 100 * 0.24884 / 6.894757, 1e-3);
}

TEST_F(Cone, ASinglePointTableGivesItsCoefficientAndAZeroPointTheFixedOne)
{
    set(coneOptions, 0x28); // the calculated coefficient
    set(tableCoefficient(0), 0.75);
    device.step(2);
    EXPECT_NEAR(get(flowCoefficient), 0.75, 1e-7);
    EXPECT_THAT(get(massFlowRate), WithinPpm(31759.41 * 0.75 / 0.80, 20));

    set(tableCoefficient(0), 0);
    device.step(2);
    EXPECT_NEAR(get(flowCoefficient), 0.80, 1e-7);
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
}

TEST_F(Cone, ATableSolvesItsCoefficientAtTheFlowThatItGives)
{
    set(coneOptions, 0x28);
    set(coneRun::pointCount, 2);
    set(tableReynolds(0), 1e6);
    set(tableCoefficient(0), 0.78);
    set(tableReynolds(1), 1e7);
    set(tableCoefficient(1), 0.82);
    device.step(2);
    // The table's coefficient at the Reynolds number of its own iteration, on the gas of 1.55799 lbm/ft3 at the
    // flowing conditions: an independent calculation.
    const double cd = get(flowCoefficient);
    EXPECT_NEAR(cd, 0.797051, 1e-5);
    EXPECT_THAT(get(massFlowRate), WithinPpm(31759.41 * cd / 0.80, 20));
    EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
}

/// The orifice equation of ISO 5167-2 at the cone's beta, with flange taps: figures of an independent
/// calculation from the worked flow of method 2.
TEST_F(Cone, MethodTenMeasuresByTheOrificeEquationAtTheConesBeta)
{
    set(TubeRegister::calcMethod, 10);
    ASSERT_EQ(get(TubeRegister::calcMethod), 10);
    set(coneOptions, 0x28);
    device.step(2);
    EXPECT_NEAR(get(coneBeta), 0.6936623, 1e-5);
    EXPECT_NEAR(get(expansionFactor), 0.9974430, 1e-5);
    EXPECT_NEAR(get(flowCoefficient), 0.6042282, 1e-5);
    EXPECT_THAT(get(massFlowRate), WithinPpm(24034.20, 30));
    EXPECT_THAT(get(reynoldsNumber), WithinPpm(3660832, 30));
    EXPECT_EQ(getApp(slot)->GetPartNumber(), "");

    // A differential above the static pressure leaves the orifice's expansion factor no root.
    const double accumulated = get(accumulatedVolume);
    set(coneRun::fixedDifferential, 20000);
    device.step(2);
    EXPECT_EQ(get(expansionFactor), 1);
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
    EXPECT_TRUE(std::isfinite(get(accumulatedVolume)));
    EXPECT_GE(get(accumulatedVolume), accumulated);

    set(coneRun::fixedDifferential, 100);
    set(TubeRegister::calcMethod, 2);
    device.step(2);
    EXPECT_NEAR(get(expansionFactor), 0.9955016, 1e-5);
    EXPECT_NE(getApp(slot)->GetPartNumber(), "");
}

TEST_F(Cone, ADifferentialBelowTheLowLowLimitRaisesItsAlarm)
{
    set(coneRun::fixedDifferential, -5);
    device.step(1);
    const auto alarms = Flags<TubeAlarm>::fromWord(regU32(at(alarmsOfTheSecond)));
    EXPECT_TRUE(alarms.has(TubeAlarm::BackFlow));
    EXPECT_TRUE(alarms.has(TubeAlarm::NoFlow));
    set(coneRun::fixedDifferential, -2);
    device.step(1);
    EXPECT_FALSE(Flags<TubeAlarm>::fromWord(regU32(at(alarmsOfTheSecond))).has(TubeAlarm::BackFlow));
}

/// A period's rate is that of its flowing seconds; its amounts are that rate for those seconds alone.
TEST_F(Cone, APeriodWithHalfItsSecondsFlowingTotalsHalfAnHour)
{
    set(TubeRegister::calcPeriod, 60);
    stepToEndOf(60);
    device.step(30);
    set(coneRun::fixedDifferential, 0);
    stepToEndOf(60);
    const double volumeRate = get(volumeFlowRate);
    ASSERT_GT(volumeRate, 0);
    EXPECT_THAT(get(periodVolume), WithinPpm(volumeRate * 30 / 3600, 50));
    EXPECT_THAT(get(periodMass), WithinPpm(get(massFlowRate) * 30 / 3600, 50));
}

/// Over a long period the gas is the rate per unit of extension at the period's averages times the extension that its
/// seconds integrated: at a differential that moves, less than the rate at the average differential would bill.
TEST_F(Cone, ALongPeriodBillsItsIntegralValueTimesTheMultiplierOfItsAverages)
{
    set(TubeRegister::calcPeriod, 60);
    stepToEndOf(60);
    device.step(60);
    const double steady = get(periodVolume); // at 100 inH2O
    ASSERT_GT(steady, 0);
    for (const double dp : {50.0, 150.0}) { // averages of 100 inH2O, 500 psia and 60 deg F again
        set(coneRun::fixedDifferential, dp);
        device.step(30);
    }
    EXPECT_FLOAT_EQ(get(periodDp), 100);
    EXPECT_THAT(get(periodVolume),
                WithinPpm(steady * (std::sqrt(50.0) + std::sqrt(150.0)) / (2 * std::sqrt(100.0)), 10));
}

TEST_F(Cone, ASecondWithoutARootCountsAsNoFlow)
{
    device.step(2);
    const double accumulated = get(accumulatedVolume);
    set(TubeRegister::meterOptions, 0); // the fixed temperature
    set(TubeRegister::fixedTemperature, -500);
    ASSERT_EQ(get(TubeRegister::fixedTemperature), -500);
    device.step(3);
    EXPECT_TRUE(Flags<TubeAlarm>::fromWord(regU32(at(alarmsOfTheSecond))).has(TubeAlarm::NoFlow));
    EXPECT_TRUE(std::isfinite(get(accumulatedVolume)));
    EXPECT_GE(get(accumulatedVolume), accumulated);
    EXPECT_EQ(get(DifferentialResults::flowRate), 0);
}

/// A negative auxiliary factor turns the flow back: the period totals nothing and says why.
TEST_F(Cone, APeriodOfNegativeFlowTotalsNothing)
{
    device.step(2);
    const double accumulated = get(accumulatedVolume), mass = get(accumulatedMass);
    set(coneOptions, 0x30); // with Faux
    set(DpRegister::faux, -1);
    ASSERT_EQ(get(DpRegister::faux), -1);
    device.step(3);
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
    EXPECT_EQ(get(periodVolume), 0);
    EXPECT_EQ(get(periodMass), 0);
    EXPECT_EQ(get(periodEnergy), 0);
    EXPECT_GE(get(accumulatedVolume), accumulated);
    EXPECT_GE(get(accumulatedMass), mass);
}

TEST_F(Cone, ShowsItsSettingBytesAndConstants)
{
    EXPECT_EQ(get(meterKind), 4) << "the meter kind of a cone";
    EXPECT_EQ(get(blockReferenceTemperature), 20);
    set(volumesInThousands, 3);
    EXPECT_EQ(get(volumesInThousands), 1);
    EXPECT_EQ(get(ratePerDay), 1);
    set(ratePerDay, 0);
    EXPECT_EQ(get(volumesInThousands), 1);
    EXPECT_EQ(get(ratePerDay), 0);
    ASSERT_EQ(get(fbCalculation), 1);
    EXPECT_EQ(eventsOf([&] { set(fbCalculation, 0); }), std::vector{61});
    EXPECT_EQ(get(fbCalculation), 0);
}

/// A check reading written to either register of the differential reaches every cone on the same transmitter and
/// moves no value.
TEST_F(Cone, ADpCheckIsLoggedByEveryConeOnTheSameInput)
{
    const u8 other = device.addApp(AppType::ConeRun);
    ASSERT_EQ(writeRegister(DpRegister::differentialPressureInput.in(other), bytesOf(at(coneRun::fixedDifferential))),
              sizeof(RegAddr));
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
        EXPECT_EQ(get(coneRun::fixedDifferential), 100);
        device.step(1);
        EXPECT_EQ(get(dpCalibrationCheck), 100) << "the check stores nothing";
        EXPECT_EQ(readRegisterAs<double>(dpCalibrationCheck.in(other)).value(), 100);
    }
}

TEST_F(Cone, RefusesOrCapsBadTableInput)
{
    set(coneRun::pointCount, 20);
    EXPECT_EQ(get(coneRun::pointCount), 16);
    set(tableCoefficient(0), 0.75);
    EXPECT_EQ(writeRegDouble(at(tableCoefficient(0)), -1), 0u);
    EXPECT_NEAR(get(tableCoefficient(0)), 0.75, 1e-7);
    EXPECT_EQ(writeRegDouble(at(coneRun::coneReferenceTemperature), -1), 0u);
    EXPECT_EQ(get(coneRun::coneReferenceTemperature), 68);
}

TEST_F(Cone, KeepsItsSettingsAndTotalsOverARestart)
{
    set(TubeRegister::logPeriod, 60);
    set(UnitsArray::codes, SuRow::length, UnitCode::mm);
    set(DpRegister::orificeDiameter, 73.66);
    set(DpRegister::pipeDiameter, 102.26);
    set(coneOptions, 0x28);
    set(coneRun::coneType, 1);
    set(coneRun::pointCount, 3);
    set(tableReynolds(2), 2e6);
    set(coneRun::coneReferenceTemperature, 70);
    set(coneRun::pipeReferenceTemperature, 72);
    stepToEndOf(60);
    device.step(130);
    const double accumulated = get(accumulatedVolume);
    const double closedMasses[] = {get(SuArray::LogMassByAge, 1), get(SuArray::LogMassByAge, 2)};
    ASSERT_GT(accumulated, 0);
    ASSERT_GT(closedMasses[1], 0);

    device.restart();
    awaitMeasurement();
    EXPECT_EQ(get(UnitsArray::codes, SuRow::length), UnitCode::mm);
    EXPECT_EQ(get(coneOptions), 0x28);
    EXPECT_EQ(get(coneRun::coneType), 1);
    EXPECT_EQ(get(coneRun::pointCount), 3);
    EXPECT_EQ(get(tableReynolds(2)), 2e6);
    EXPECT_EQ(get(coneRun::coneReferenceTemperature), 70);
    EXPECT_EQ(get(coneRun::pipeReferenceTemperature), 72);
    EXPECT_FLOAT_EQ(get(DpRegister::orificeDiameter), 73.66f);
    EXPECT_FLOAT_EQ(get(DpRegister::pipeDiameter), 102.26f);
    EXPECT_NEAR(get(TubeRegister::fixedCd), 0.80, 1e-7);
    EXPECT_GE(get(accumulatedVolume), accumulated);
    // The run may have closed a further period while it started: the closed ones are then one older.
    const u32 age = get(SuArray::LogMassByAge, 2) == closedMasses[0] ? 2 : 1;
    EXPECT_EQ(get(SuArray::LogMassByAge, age), closedMasses[0]);
    EXPECT_EQ(get(SuArray::LogMassByAge, age + 1), closedMasses[1]);
}

TEST_F(Cone, AVolumeResetClearsItsMassTotals)
{
    set(TubeRegister::logPeriod, 60);
    stepToEndOf(60);
    device.step(61);
    ASSERT_GT(get(closedMass), 0);
    ASSERT_GT(get(monthMassSinceReset), 0);
    const double accumulated = get(accumulatedMass), sinceReset = get(monthMassSinceReset), wholeMonth = get(monthMass);
    set(TubeRegister::resetVolume, 1);
    device.step(1);
    // What is left is at most the second that follows the reset, of some 62 seconds of flow.
    EXPECT_LT(get(accumulatedMass), accumulated / 30);
    EXPECT_EQ(get(closedMass), 0);
    EXPECT_LT(get(monthMassSinceReset), sinceReset / 30);
    EXPECT_GE(get(monthMass), wholeMonth) << "the month's whole mass outlives the reset";
}

/// A day of three minutes, in which the differential stays above its high limit.
TEST_F(Cone, LatchesTheClosedContractDay)
{
    set(TubeRegister::contractHour, 6);
    set(TubeRegister::logPeriod, 60);
    set(DpRegister::dpHighLimit, 50);
    device.step();
    ASSERT_TRUE(setLocalTimeSeconds(dateToSeconds({1, 10, 24, 5, 57, 0})));
    writeRegDouble(at(saveUnitsAndReset), 1); // the logs and totals start afresh
    device.step(4 * 60);

    const TubeDailyRecord day = dailyRecord(1);
    ASSERT_GT(u32{day.flowSeconds}, 170u);
    const double mass = get(SuArray::DayMassByAge, 1);
    ASSERT_GT(mass, 0);
    EXPECT_FLOAT_EQ(get(dpHighShare), 100);
    EXPECT_EQ(get(dpLowShare), 0);
    EXPECT_FLOAT_EQ(get(lastDayMass), mass);
    EXPECT_FLOAT_EQ(get(lastDailyRecordMass), mass);
    EXPECT_FLOAT_EQ(get(lastDailyRecordLoggedMass), mass);
    EXPECT_FLOAT_EQ(get(lastDailyRecordEnergy), float{day.energy});
    EXPECT_FLOAT_EQ(get(lastDailyRecordBarometricPressure), get(SuArray::DayBarometricPressureByAge, 1));
    EXPECT_FLOAT_EQ(get(lastDayBarometricPressure), get(SuArray::DayBarometricPressureByAge, 1));
    EXPECT_NE(get(SuArray::DayMassByAge, 0), mass) << "the running day";

    writeRegDouble(at(saveUnitsAndReset), 1);
    EXPECT_EQ(get(lastDayMass), 0) << "a new run starts without a closed day";
    EXPECT_EQ(get(lastDailyRecordMass), 0);
}

TEST_F(Cone, AColdCopyBringsBackItsSettingsWithTheirUnits)
{
    set(UnitsArray::codes, SuRow::length, UnitCode::mm);
    set(DpRegister::pipeDiameter, 102.26);
    set(coneRun::coneReferenceTemperature, 70);
    set(coneRun::pointCount, 2);
    set(tableCoefficient(1), 0.81);
    const auto record = bytesAt(TubeArray::Configuration);
    restartFromColdCopy([&] {
        set(UnitsArray::codes, SuRow::length, UnitCode::inch);
        set(DpRegister::pipeDiameter, 6);
        set(coneRun::coneReferenceTemperature, 80);
        set(coneRun::pointCount, 1);
    });
    EXPECT_EQ(get(UnitsArray::codes, SuRow::length), UnitCode::mm);
    EXPECT_FLOAT_EQ(get(DpRegister::pipeDiameter), 102.26f);
    EXPECT_EQ(get(coneRun::coneReferenceTemperature), 70);
    EXPECT_EQ(get(coneRun::pointCount), 2);
    EXPECT_FLOAT_EQ(get(tableCoefficient(1)), 0.81f);
    EXPECT_EQ(bytesAt(TubeArray::Configuration), record);
}

TEST_F(Cone, MeasuresNothingUnderAMethodThatItDoesNotOffer)
{
    device.step(2);
    const double beta = get(coneBeta);
    writeRegDouble(at(TubeRegister::calcMethod), 9);
    set(DpRegister::orificeDiameter, 2.5);
    device.step(2);
    EXPECT_EQ(get(TubeRegister::calcMethod), 2);
    EXPECT_NE(get(coneBeta), beta); // method 2 still measures: 9 was refused
}

TEST_F(Cone, APowerCutCostsNoSecondThatWasMeasured)
{
    set(TubeRegister::logPeriod, 60);
    expectCutsLoseNothing({{7, 6}, {7, 7}}, 60);
}

} // namespace
} // namespace qd::test
