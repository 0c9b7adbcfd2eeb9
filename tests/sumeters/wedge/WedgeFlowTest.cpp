#include "measurement/MeterResults.h"
#include "measurement/TubeRegisters.h"
#include "sumeters/SuRecords.h"
#include "sumeters/SuUnitFactors.h"
#include "sumeters/wedge/SuWedgeFixture.h"
#include "units/UnitsRegisters.h"

namespace qd::test {
namespace {

constexpr AppRegister segmentHeight{7, 8};    ///< f32, H; follows D and H/D
constexpr AppRegister expansionFactor{7, 30}; ///< f32, Y
constexpr AppRegister diameterRatio{7, 58};   ///< f32, beta
constexpr AppRegister reynoldsNumber{32, 18}; ///< f32, of the last period
constexpr AppRegister fixedKd2{32, 56};       ///< f32, the flow coefficient KD2 while it is entered
constexpr AppRegister periodKd2{32, 58};      ///< f32, the KD2 of the last period

TEST_F(SuWedge, MeasuresTheWorkedFigures)
{
    device.step(2);
    EXPECT_EQ(get(TubeRegister::calcMethod), 12);
    EXPECT_NEAR(get(segmentHeight), 2.013, 1e-6);
    EXPECT_NEAR(get(diameterRatio), referenceBeta, 1e-5);
    EXPECT_NEAR(get(expansionFactor), referenceY, 1e-5);
    EXPECT_NEAR(get(periodKd2), 3.56, 1e-6);
    EXPECT_THAT(get(OrificeRegister::periodMassRate), WithinPpm(referenceLbmPerHour, 20));
    EXPECT_THAT(get(reynoldsNumber), WithinPpm(referenceReynolds, 20));
    EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::OfCalculation));
}

/// The element and the inputs in metric rows measure the same gas as in US rows: the factors of the rows reach the
/// equations, and the second's estimate agrees with the period's rate.
TEST_F(SuWedge, MeasuresTheSameGasInMetricRows)
{
    set(UnitsArray::codes, SuRow::orificeReferenceTemperature, UnitCode::degC);
    set(UnitsArray::codes, SuRow::pipeReferenceTemperature, UnitCode::degC);
    set(UnitsArray::codes, SuRow::staticPressure, UnitCode::kPa);
    set(UnitsArray::codes, SuRow::differentialPressure, UnitCode::kPa);
    set(UnitsArray::codes, SuRow::dpSource, UnitCode::kPa);
    set(UnitsArray::codes, SuRow::temperature, UnitCode::degC);
    set(DpRegister::orificeReferenceTemperature, 20);
    set(DpRegister::pipeReferenceTemperature, 20);
    set(TubeRegister::fixedPressure, 500 * 6.894757);
    set(TubeRegister::fixedTemperature, 15.555556);
    set(OrificeRegister::fixedDp, 100 * 0.24884);
    device.step(3);
    EXPECT_NEAR(get(diameterRatio), referenceBeta, 1e-5);
    EXPECT_NEAR(get(expansionFactor), referenceY, 1e-5);
    EXPECT_THAT(get(OrificeRegister::periodMassRate), WithinPpm(referenceLbmPerHour, 30));
    EXPECT_THAT(get(DifferentialResults::flowRate), WithinPpm(get(OrificeRegister::periodVolumeRate), 10));

    set(DpRegister::pipeReferenceTemperature, 68); // now 68 deg C: the pipe is larger at 60 deg F than it was made
    device.step(2);
    const auto fa = [](double pipeReferenceDegF) { return 1 + 6.2e-6 * (60 - pipeReferenceDegF); };
    EXPECT_THAT(get(OrificeRegister::periodMassRate), WithinPpm(referenceLbmPerHour * fa(154.4) / fa(68), 10));
}

/// 60 s at KD2 3.50; then 30 s at 3.62 with flow and 30 s without.
struct SuWedgeLogs : SuWedge {
    static constexpr double poundsPerTon = 2000;

    SuWedgeLogs()
    {
        set(TubeRegister::logPeriod, 60);
        set(fixedKd2, 3.50);
        stepToEndOf(60);
        device.step(60);
        set(fixedKd2, 3.62);
        device.step(30);
        set(OrificeRegister::fixedDp, 0);
        device.step(30);
    }
};

TEST_F(SuWedgeLogs, RecordTheKd2WeightedByTheSecondsOfFlow)
{
    EXPECT_EQ(u32{logRecord(0).flowSeconds}, 30u);
    EXPECT_NEAR(get(SuArray::LogMeterValueByAge, 0), 3.62, 1e-5);
    EXPECT_NEAR(get(SuArray::LogMeterValueByAge, 1), 3.50, 1e-5);
    const double before = dailyRecord(0).flowSeconds - 90.0; // since the start, at 3.50 too
    EXPECT_NEAR(get(SuArray::DayMeterValueByAge, 0), ((before + 60) * 3.50 + 30 * 3.62) / (before + 90), 1e-5);
}

TEST_F(SuWedgeLogs, KeepTheirMassesAndKd2OverARestart)
{
    const auto closed = [&] {
        return std::array{get(SuArray::LogMassByAge, 0), get(SuArray::LogMassByAge, 1),
                          get(SuArray::LogMeterValueByAge, 0), get(SuArray::LogMeterValueByAge, 1),
                          get(SuArray::DayMeterValueByAge, 0)};
    };
    const auto before = closed();
    EXPECT_THAT(before[1], WithinPpm(referenceLbmPerHour / 3.56 * 3.50 / 60 / poundsPerTon, 50));
    device.shutDown();
    device.boot();
    EXPECT_EQ(closed(), before);
}

TEST_F(SuWedge, APowerCutCostsNoSecondThatWasMeasured)
{
    set(TubeRegister::logPeriod, 60);
    expectCutsLoseNothing({{7, 6}, {7, 7}}, 60);
}

TEST_F(SuWedge, ALongPeriodBillsItsIntegralValueTimesTheMultiplierOfItsAverages)
{
    expectALongPeriodIntegrates(300, 20, 180);
}

} // namespace
} // namespace qd::test
