#include "gasprops/ReferenceGases.h"
#include "measurement/MeterResults.h"
#include "measurement/TubeRegisters.h"
#include "measurement/linear/Aga7HostRecords.h"
#include "sumeters/SuRecords.h"
#include "sumeters/SuUnitFactors.h"
#include "sumeters/linear/SuLinearFixture.h"
#include "units/UnitsRegisters.h"

namespace qd::test {
namespace {

constexpr AppRegister failedInputs{0, 4};                ///< u8, a bit for each input that failed in the second
constexpr AppRegister analyserStream{0, 41};             ///< u8, 0 none, 1 to 4
constexpr AppRegister gaugeInput{0, 55};                 ///< u8, 1: the static pressure is a gauge pressure
constexpr AppRegister heldForFailure{0, 70};             ///< u8, 1 while an input failure holds the inputs
constexpr AppRegister fpvMethodsOffered{1, 4};           ///< u16, a bit for each compressibility method
constexpr AppRegister pressureStatus{1, 20};             ///< u16, of the static pressure input
constexpr AppRegister temperatureStatus{1, 21};          ///< u16, of the temperature input
constexpr AppRegister liveRelativeDensity{3, 44};        ///< f32
constexpr AppRegister energyRate{3, 73};                 ///< f32
constexpr AppRegister monthVolume{3, 75};                ///< f32
constexpr AppRegister lastMonthVolume{3, 81};            ///< f32, units row 18
constexpr AppRegister accumulatedEnergy{3, 84};          ///< f32
constexpr AppRegister uncorrectedFlowRate{7, 10};        ///< f32
constexpr AppRegister uncorrectedVolume{7, 12};          ///< f32, accumulated, units row 23
constexpr AppRegister yesterdayUncorrectedVolume{7, 13}; ///< f32
constexpr AppRegister setUncorrectedVolume{7, 14};       ///< f32, a write sets the one above
constexpr AppRegister flowingPressure{7, 36};            ///< f32, units row 2
constexpr AppRegister flowingTemperature{7, 37};         ///< f32, units row 5
constexpr AppRegister fpc{7, 40};                        ///< f32, the pressure correction factor
constexpr AppRegister ftc{7, 41};                        ///< f32, the temperature correction factor
constexpr AppRegister saveUnitsAndReset{25, 0};          ///< u8, a write saves the units and starts the data afresh
constexpr AppRegister pulseSource{31, 1};         ///< f32, the K-factor table's test frequency: here the pulses' source
constexpr AppRegister heatingValueByMass{35, 0};  ///< u8
constexpr AppRegister periodMass{36, 0};          ///< f32, of the last period
constexpr AppRegister periodEnergy{36, 1};        ///< f32, of the last period
constexpr AppRegister baseCompressibility{36, 2}; ///< f32
constexpr AppRegister flowingCompressibility{36, 3};     ///< f32
constexpr AppRegister baseDensity{36, 4};                ///< f32, units row 8
constexpr AppRegister flowingDensity{36, 5};             ///< f32
constexpr AppRegister massFlowRate{36, 6};               ///< f32
constexpr AppRegister yesterdayMass{36, 8};              ///< f32, units row 13
constexpr AppRegister accumulatedMass{36, 9};            ///< f32, units row 13
constexpr AppRegister pulseInputNow{36, 10};             ///< f32, the value of the pulse input now
constexpr AppRegister supercompressibility{36, 11};      ///< f32, Fpv
constexpr AppRegister pressureHighErrorLimit{36, 12};    ///< f32, units row 2
constexpr AppRegister temperatureHighErrorLimit{36, 14}; ///< f32, units row 5
constexpr AppRegister lastDailyRecordVolume{36, 16};     ///< f32, units row 17
constexpr AppRegister lastDailyRecordMass{36, 19};       ///< f32, units row 12
constexpr AppRegister monthMassSinceReset{36, 20};       ///< f32
constexpr AppRegister monthMass{36, 21};                 ///< f32, units row 13
constexpr AppRegister lastMonthMassSinceReset{36, 22};   ///< f32
constexpr AppRegister lastMonthMass{36, 23};             ///< f32
constexpr AppRegister gasFactorsHeatingValue{77, 18};    ///< u8, 1: the run takes the real heating value
constexpr AppRegister gasFactorsEnabled{77, 19};         ///< u8

TEST_F(SuLinear, MeasuresWithItsDefaults)
{
    device.step(3);
    EXPECT_THAT(get(LinearResults::meterFactor), WithinPpm(10.0, 1));
    EXPECT_THAT(get(LinearResults::shownFlowRate), WithinPpm(8640.0, 1));
    EXPECT_THAT(get(uncorrectedFlowRate), WithinPpm(864.0, 1));
    EXPECT_THAT(get(periodMass), WithinPpm(100 * poundsPerScf, 20));
    EXPECT_THAT(get(periodEnergy), WithinPpm(100000.0, 5));
    EXPECT_THAT(get(massFlowRate), WithinPpm(8640000 * poundsPerScf / 2000, 20));
    EXPECT_THAT(get(accumulatedMass), WithinPpm(300 * poundsPerScf / 2000, 20));
    EXPECT_THAT(get(energyRate), WithinPpm(8640000.0, 5));
    EXPECT_EQ(get(pulseInputNow), 10);
    EXPECT_EQ(get(TubeRegister::fpvMethod), 12);
    EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::OfCalculation));

    set(heatingValueByMass, 1);
    set(TubeRegister::heatingValue, 22000);
    device.step();
    EXPECT_THAT(get(periodEnergy), WithinPpm(100 * poundsPerScf * 22000, 20));
    EXPECT_THAT(get(energyRate), WithinPpm(8640 * poundsPerScf * 22000, 20));
}

TEST_F(SuLinear, AppliesTheCompressibilityOfItsMethod)
{
    const CsvRow methane = referenceRow("methane");
    set(TubeRegister::fixedTemperature, methane.number("temperature_degF"));
    set(TubeRegister::fixedPressure, methane.number("pressure_psia"));
    set(TubeRegister::heatingValue, 1014.4);
    set(TubeRegister::relativeDensity, 0.5548);
    set(TubeRegister::staticFactors, 7);
    for (const int method : {9, 11, 12, 14}) {
        set(TubeRegister::fpvMethod, method);
        device.step();
        const int ppm = method >= 12 ? 10 : 200;
        EXPECT_THAT(get(baseCompressibility), WithinPpm(methane.number("z_base"), ppm)) << method;
        EXPECT_THAT(get(flowingCompressibility), WithinPpm(methane.number("z"), ppm)) << method;
        EXPECT_THAT(get(LinearResults::meterFactor),
                    WithinPpm(get(fpc) * get(ftc) * get(baseCompressibility) / get(flowingCompressibility), 5));
        EXPECT_THAT(get(flowingDensity), WithinPpm(get(baseDensity) * get(LinearResults::meterFactor), 5));
        EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError)) << method;
    }
    // A number that names no method is refused, rather than measured as an ideal gas.
    EXPECT_EQ(writeRegU8(at(TubeRegister::fpvMethod), 13), 0u);
    EXPECT_EQ(get(TubeRegister::fpvMethod), 14);

    set(TubeRegister::fpvMethod, 16);
    set(TubeRegister::relativeDensity, 5);
    device.step();
    EXPECT_EQ(get(supercompressibility), 1);
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
}

TEST_F(SuLinear, AppliesTheNx19ThatItOffers)
{
    EXPECT_EQ(get(fpvMethodsOffered), 0x180F);
    set(TubeRegister::staticFactors, 7);
    set(TubeRegister::fpvMethod, 0); // Ft and Fp fixed at 1: the gas of the method's own tables
    const struct {
        double psia, degF, fpv; // by an independent calculation
    } cases[]{{1000, 120, 1.051284}, {800, 40, 1.078215}};
    for (const auto [psia, degF, fpv] : cases) {
        SCOPED_TRACE(testing::Message() << psia << " psia, " << degF << " deg F");
        set(TubeRegister::fixedPressure, psia);
        set(TubeRegister::fixedTemperature, degF);
        device.step(2);
        EXPECT_NEAR(get(supercompressibility), fpv, 3e-6);
        EXPECT_THAT(get(LinearResults::meterFactor),
                    WithinPpm(psia / 14.73 * 519.67 / (degF + 459.67) * fpv * fpv, 10));
        EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
    }
}

TEST_F(SuLinear, GivesTheSameAmountsInMetricUnits)
{
    constexpr double kPaPerPsi = 6.894757293, m3PerFt3 = 0.028316846592, kgPerTon = 907.18474, mjPerMBtu = 1.05505585;
    const auto measure = [&] {
        set(saveUnitsAndReset, 0);
        device.step(10);
        return std::array{get(LinearResults::accumulatedVolume), get(accumulatedMass), get(accumulatedEnergy),
                          get(uncorrectedVolume), get(LinearResults::shownFlowRate)};
    };
    set(TubeRegister::staticFactors, 7);
    set(TubeRegister::fixedTemperature, 86);
    const auto us = measure();

    for (const u32 row : {2, 4, 5, 9, 11, 12, 13, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 58})
        set(UnitsArray::codes, row, UnitCode::internal);
    set(TubeRegister::fixedPressure, 147.3 * kPaPerPsi);
    set(LinearRegister::basePressure, 14.73 * kPaPerPsi);
    set(TubeRegister::fixedTemperature, 30);
    set(LinearRegister::baseTemperature, 28 / 1.8);
    set(TubeRegister::heatingValue, mjPerMBtu / m3PerFt3);
    set(LinearRegister::kFactor, m3PerFt3);
    const auto metric = measure();

    const double factors[] = {m3PerFt3, kgPerTon, mjPerMBtu, m3PerFt3, m3PerFt3};
    for (size_t i = 0; i < us.size(); ++i)
        EXPECT_THAT(metric[i], WithinPpm(us[i] * factors[i], 50)) << i;
    EXPECT_THAT(us[3], WithinPpm(0.1, 1));
}

TEST_F(SuLinear, LetsNoBadValueIntoATotal)
{
    const auto totals = [&] {
        return std::array{get(LinearResults::accumulatedVolume), get(accumulatedMass), get(accumulatedEnergy),
                          get(monthVolume), get(monthMass)};
    };
    const struct {
        AppRegister reg;
        double value;
    } cases[] = {
        {pulseSource, NAN}, {pulseSource, INFINITY}, {pulseSource, -5}, {TubeRegister::fixedTemperature, -500}};
    set(TubeRegister::logPeriod, 60);
    set(TubeRegister::staticFactors, 7);
    // Settings that no calculation can use are refused where they are stored.
    for (const auto& [reg, value] : {std::pair{LinearRegister::kFactor, NAN},
                                     {LinearRegister::kFactor, -1.0},
                                     {LinearRegister::kFactor, INFINITY},
                                     {LinearRegister::basePressure, 0.0},
                                     {LinearRegister::basePressure, INFINITY},
                                     {TubeRegister::relativeDensity, NAN},
                                     {TubeRegister::relativeDensity, 0.0},
                                     {TubeRegister::fixedPressure, NAN},
                                     {TubeRegister::fixedTemperature, NAN},
                                     {TubeRegister::heatingValue, NAN},
                                     {TubeRegister::composition.next(5), -1.0},
                                     {TubeRegister::fixedCd, INFINITY},
                                     {liveRelativeDensity, NAN},
                                     {TubeRegister::minuteVolumeTotal, NAN}}) {
        const double good = get(reg);
        EXPECT_EQ(writeRegDouble(at(reg), value), 0u) << int{reg.array} << '.' << reg.index << " = " << value;
        EXPECT_EQ(get(reg), good);
    }
    for (const auto& bad : cases) {
        SCOPED_TRACE(testing::Message() << int{bad.reg.array} << '.' << bad.reg.index << " = " << bad.value);
        const auto before = totals();
        const double good = get(bad.reg);
        set(bad.reg, bad.value);
        device.step(2);
        EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
        EXPECT_EQ(totals(), before);

        set(bad.reg, good);
        device.step();
        EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
        EXPECT_GT(get(LinearResults::accumulatedVolume), before[0]);
    }
    stepToEndOf(60);
    for (const u32 array : {200, 201, 202, 204, 205, 206, 210, 211, 212, 213})
        EXPECT_TRUE(std::isfinite(get(array, 0))) << array;
    EXPECT_TRUE(std::isfinite(get(TubeRegister::minuteVolumeTotal) + get(uncorrectedVolume)));
}

TEST_F(SuLinear, ConvertsAndReplacesItsInputs)
{
    set(UnitsArray::codes, SuRow::pressureSource, UnitCode::bar);
    set(UnitsArray::codes, SuRow::temperatureSource, UnitCode::degC);
    connect(0, at(TubeRegister::orificeExpansion));
    connect(2, at(TubeRegister::pipeExpansion));
    set(TubeRegister::orificeExpansion, 20);
    set(TubeRegister::pipeExpansion, 100);
    device.step();
    EXPECT_THAT(get(flowingPressure), WithinPpm(290.0755, 5));
    EXPECT_THAT(get(flowingTemperature), WithinPpm(212.0, 5));

    set(pressureHighErrorLimit, 290);
    set(temperatureHighErrorLimit, get(TubeRegister::temperature));
    set(TubeRegister::fixedPressureOnError, 1);
    set(TubeRegister::fixedTemperatureOnError, 1);
    set(gaugeInput, 1);
    device.step();
    EXPECT_THAT(get(flowingPressure), WithinPpm(147.3 + 14.73, 1));
    EXPECT_THAT(get(flowingTemperature), WithinPpm(212.0, 5));
    EXPECT_EQ(get(failedInputs), 0x40);

    // The register that stands in for the transmitter here is a setting, which takes no NaN.
    EXPECT_EQ(writeRegDouble(at(TubeRegister::pipeExpansion), NAN), 0u);
    device.step();
    EXPECT_THAT(get(flowingTemperature), WithinPpm(212.0, 5));
}

TEST_F(SuLinear, MeasuresAtTheFixedPressureWhileItsTransmitterIsSilent)
{
    set(pressureHighErrorLimit, 1000); // the silent source's 0 lies within the error limits
    set(TubeRegister::fixedPressureOnError, 1);
    connect(0, {200, 7, 0});
    device.step(10);
    ASSERT_EQ(get(heldForFailure), 1);
    EXPECT_THAT(get(flowingPressure), WithinPpm(147.3, 1));
    EXPECT_THAT(get(LinearResults::shownFlowRate), WithinPpm(8640.0, 1));
}

// An input that names a register that cannot be read has failed: the fixed values stand in, as they would for a
// transmitter that reports its failure, and no 0 is measured as a pressure or a temperature.
TEST_F(SuLinear, AnInputThatCannotBeReadHasFailed)
{
    set(TubeRegister::fixedTemperature, 63.5);
    device.step(); // the fixed pressure becomes the last good one
    const RegAddr unreadable[] = {{200, 7, 0}, at(3, 60000), at(5, 0)};
    for (const RegAddr source : unreadable) {
        for (const auto& [input, used, fault] : {std::tuple{0u, 147.3, 0x40}, {2u, 63.5, 0x80}}) {
            SCOPED_TRACE(testing::Message() << "input 4." << input << " from " << int{source.app} << "."
                                            << int{source.array} << "." << source.index);
            connect(input, source);
            device.step();
            EXPECT_EQ(get(input == 0 ? pressureStatus : temperatureStatus), 0x0004);
            EXPECT_THAT(get(input == 0 ? flowingPressure : flowingTemperature), WithinPpm(used, 1));
            EXPECT_EQ(get(failedInputs), fault);
            connect(input, {});
            device.step();
        }
        // Pulses that cannot be read count none, and say that the meter's input has failed.
        SCOPED_TRACE("pulses");
        connect(3, source);
        device.step();
        EXPECT_EQ(get(failedInputs), 0x20);
        connect(3, pulseInput);
        device.step();
        EXPECT_EQ(get(failedInputs), 0);
    }
}

TEST_F(SuLinear, CountsOnFromTheIndexThatItIsGiven)
{
    set(setUncorrectedVolume, 500);
    EXPECT_EQ(writeRegDouble(at(setUncorrectedVolume), INFINITY), 0u);
    device.step(3);
    EXPECT_THAT(get(uncorrectedVolume), WithinPpm(500.03, 1));
}

TEST_F(SuLinear, TakesItsGasFromALiveAnalysisOrTheGasFactors)
{
    set(analyserStream, 1);
    set(liveRelativeDensity, 0.8);
    device.step();
    EXPECT_THAT(get(periodMass), WithinPpm(100 * poundsPerScf * 0.8 / 0.6, 20));
    set(analyserStream, 0);
    device.step();
    EXPECT_THAT(get(periodMass), WithinPpm(100 * poundsPerScf, 20));

    set(gasFactorsHeatingValue, 1); // the real heating value, here of methane
    set(gasFactorsEnabled, 1);
    device.step();
    EXPECT_THAT(get(periodMass), WithinPpm(100 * poundsPerScf * 0.55478 / 0.6, 500));
    EXPECT_THAT(get(periodEnergy), WithinPpm(100 * methaneRealHeatingValue(), 20));
}

TEST_F(SuLinear, LogsADayAndAMonthEnd)
{
    constexpr double hourVolume = 360, hourTons = 360000 * poundsPerScf / 2000;
    set(gaugeInput, 1);
    set(TubeRegister::logGaugePressure, 1);
    set(TubeRegister::fixedPressure, 147.3 - 14.73);
    setLocalTimeSeconds(dateToSeconds({1, 31, 24, 21, 0, 0}));
    set(saveUnitsAndReset, 0);
    rushToEndOf(3600);

    const std::vector<u8> log = bytesAt(TubeArray::LogsByAge);
    ASSERT_EQ(log.size(), 60u);
    EXPECT_TRUE(isIntact(logRecord(0)));
    EXPECT_THAT(logRecord(0).pressure, WithinPpm(147.3 - 14.73, 50));
    EXPECT_THAT(get(TubeArray::LogVolumeByAge, 0), WithinPpm(hourVolume, 1));
    EXPECT_THAT(get(TubeArray::LogMeterValueByAge, 0), WithinPpm(36.0, 1));
    EXPECT_THAT(get(SuArray::LogMassByAge, 0), WithinPpm(hourTons, 20));
    EXPECT_THAT(get(SuArray::LogBaseDensityByAge, 0), WithinPpm(get(baseDensity), 1));
    EXPECT_THAT(get(SuArray::LogBarometricPressureByAge, 0), WithinPpm(14.73, 1));
    EXPECT_EQ(load<float>(log, 56), 10);
    EXPECT_THAT(get(TubeRegister::minuteVolumeTotal), WithinPpm(hourVolume, 1));

    rushToEndOf(3600);
    rushToEndOf(3600);
    device.step(10);
    EXPECT_TRUE(isIntact(dailyRecord(1)));
    for (const AppRegister volume : {AppRegister{TubeArray::DayVolumeByAge, 1}, LinearResults::volumeYesterday,
                                     lastDailyRecordVolume, lastMonthVolume})
        EXPECT_THAT(get(volume), WithinPpm(3 * hourVolume, 1)) << int{volume.array} << '.' << volume.index;
    for (const AppRegister mass :
         {AppRegister{SuArray::DayMassByAge, 1}, yesterdayMass, lastDailyRecordMass, lastMonthMass})
        EXPECT_THAT(get(mass), WithinPpm(3 * hourTons, 20)) << int{mass.array} << '.' << mass.index;
    EXPECT_THAT(get(yesterdayUncorrectedVolume), WithinPpm(108.0, 1));
    EXPECT_THAT(get(setUncorrectedVolume), WithinPpm(108.0, 1));
    EXPECT_THAT(get(LinearResults::accumulatedVolume), WithinPpm(3 * hourVolume + 1, 1));
    EXPECT_THAT(get(monthMass), WithinPpm(hourTons / 360, 20));

    set(TubeRegister::resetVolume, 1);
    device.step();
    EXPECT_EQ(get(accumulatedMass) + get(monthMassSinceReset) + get(lastMonthMassSinceReset) + get(uncorrectedVolume),
              0);
    EXPECT_GT(get(lastMonthMass), 0);
}

TEST_F(SuLinear, ShowsBothOfYesterdaysVolumesInTheUnitOfTheTotals)
{
    // The totals in thousands of cubic metres, the log periods in thousands of cubic feet. The uncorrected rows keep
    // their own units, which must not matter here.
    constexpr double m3PerFt3 = 0.028316846592;
    set(UnitsArray::codes, SuRow::totalVolume, UnitCode::cubicMetre);
    set(gaugeInput, 1);
    set(TubeRegister::logGaugePressure, 1);
    set(TubeRegister::fixedPressure, 147.3 - 14.73);
    setLocalTimeSeconds(dateToSeconds({1, 31, 24, 21, 0, 0}));
    set(saveUnitsAndReset, 0);
    for (int hour = 0; hour < 3; ++hour)
        rushToEndOf(3600);
    device.step(10);

    // Three hours of 10 ACF a second, which are 100 SCF: 108 and 1080 thousand cubic feet.
    const std::vector<u8> current = bytesAt(TubeArray::CurrentData);
    ASSERT_EQ(current.size(), 253u);
    EXPECT_THAT(load<float>(current, 166), WithinPpm(1080 * m3PerFt3, 10));
    EXPECT_THAT(load<float>(current, 170), WithinPpm(108 * m3PerFt3, 10));
}

TEST_F(SuLinear, APowerCutCostsNoSecondThatWasMeasured)
{
    set(TubeRegister::logPeriod, 60);
    expectCutsLoseNothing({{7, 8}, {7, 7}, {7, 12}, {7, 11}}, 60);
}

} // namespace
} // namespace qd::test
