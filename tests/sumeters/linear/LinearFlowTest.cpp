#include "gasprops/ReferenceGases.h"
#include "sumeters/linear/SuLinearFixture.h"

namespace qd::test {
namespace {

TEST_F(SuLinear, MeasuresWithItsDefaults)
{
    device.step(3);
    EXPECT_THAT(get(7, 19), WithinPpm(10.0, 1));
    EXPECT_THAT(get(7, 6), WithinPpm(8640.0, 1));
    EXPECT_THAT(get(7, 10), WithinPpm(864.0, 1));
    EXPECT_THAT(get(36, 0), WithinPpm(100 * poundsPerScf, 20));
    EXPECT_THAT(get(36, 1), WithinPpm(100000.0, 5));
    EXPECT_THAT(get(36, 6), WithinPpm(8640000 * poundsPerScf / 2000, 20));
    EXPECT_THAT(get(36, 9), WithinPpm(300 * poundsPerScf / 2000, 20));
    EXPECT_THAT(get(3, 73), WithinPpm(8640000.0, 5));
    EXPECT_EQ(get(36, 10), 10);
    EXPECT_EQ(get(0, 12), 12);
    EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::OfCalculation));

    set(35, 0, 1);
    set(3, 19, 22000);
    device.step();
    EXPECT_THAT(get(36, 1), WithinPpm(100 * poundsPerScf * 22000, 20));
    EXPECT_THAT(get(3, 73), WithinPpm(8640 * poundsPerScf * 22000, 20));
}

TEST_F(SuLinear, AppliesTheCompressibilityOfItsMethod)
{
    const CsvRow methane = referenceRow("methane");
    set(3, 4, methane.number("temperature_degF"));
    set(3, 78, methane.number("pressure_psia"));
    set(3, 19, 1014.4);
    set(3, 20, 0.5548);
    set(6, 0, 7);
    for (const int method : {9, 11, 12, 14}) {
        set(0, 12, method);
        device.step();
        const int ppm = method >= 12 ? 10 : 200;
        EXPECT_THAT(get(36, 2), WithinPpm(methane.number("z_base"), ppm)) << method;
        EXPECT_THAT(get(36, 3), WithinPpm(methane.number("z"), ppm)) << method;
        EXPECT_THAT(get(7, 19), WithinPpm(get(7, 40) * get(7, 41) * get(36, 2) / get(36, 3), 5));
        EXPECT_THAT(get(36, 5), WithinPpm(get(36, 4) * get(7, 19), 5));
        EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError)) << method;
    }
    // A number that names no method is refused, rather than measured as an ideal gas.
    EXPECT_EQ(writeRegU8(at(0, 12), 13), 0u);
    EXPECT_EQ(get(0, 12), 14);

    set(0, 12, 16);
    set(3, 20, 5);
    device.step();
    EXPECT_EQ(get(36, 11), 1);
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
}

TEST_F(SuLinear, AppliesTheNx19ThatItOffers)
{
    EXPECT_EQ(get(1, 4), 0x180F);
    set(6, 0, 7);
    set(0, 12, 0); // Ft and Fp fixed at 1: the gas of the method's own tables
    const struct {
        double psia, degF, fpv; // by an independent calculation
    } cases[]{{1000, 120, 1.051284}, {800, 40, 1.078215}};
    for (const auto [psia, degF, fpv] : cases) {
        SCOPED_TRACE(testing::Message() << psia << " psia, " << degF << " deg F");
        set(3, 78, psia);
        set(3, 4, degF);
        device.step(2);
        EXPECT_NEAR(get(36, 11), fpv, 3e-6);
        EXPECT_THAT(get(7, 19), WithinPpm(psia / 14.73 * 519.67 / (degF + 459.67) * fpv * fpv, 10));
        EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
    }
}

TEST_F(SuLinear, GivesTheSameAmountsInMetricUnits)
{
    constexpr double kPaPerPsi = 6.894757293, m3PerFt3 = 0.028316846592, kgPerTon = 907.18474, mjPerMBtu = 1.05505585;
    const auto measure = [&] {
        set(25, 0, 0);
        device.step(10);
        return std::array{get(7, 8), get(36, 9), get(3, 84), get(7, 12), get(7, 6)};
    };
    set(6, 0, 7);
    set(3, 4, 86);
    const auto us = measure();

    for (const u32 row : {2, 4, 5, 9, 11, 12, 13, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 58})
        set(16, row, UnitCode::internal);
    set(3, 78, 147.3 * kPaPerPsi);
    set(7, 15, 14.73 * kPaPerPsi);
    set(3, 4, 30);
    set(7, 16, 28 / 1.8);
    set(3, 19, mjPerMBtu / m3PerFt3);
    set(7, 3, m3PerFt3);
    const auto metric = measure();

    const double factors[] = {m3PerFt3, kgPerTon, mjPerMBtu, m3PerFt3, m3PerFt3};
    for (size_t i = 0; i < us.size(); ++i)
        EXPECT_THAT(metric[i], WithinPpm(us[i] * factors[i], 50)) << i;
    EXPECT_THAT(us[3], WithinPpm(0.1, 1));
}

TEST_F(SuLinear, LetsNoBadValueIntoATotal)
{
    const auto totals = [&] { return std::array{get(7, 8), get(36, 9), get(3, 84), get(3, 75), get(36, 21)}; };
    const struct {
        u32 array, index;
        double value;
    } cases[] = {{31, 1, NAN}, {31, 1, INFINITY}, {31, 1, -5}, {3, 4, -500}};
    set(2, 0, 60);
    set(6, 0, 7);
    // Settings that no calculation can use are refused where they are stored.
    for (const auto& [array, index, value] : {std::tuple{7u, 3u, NAN},
                                              {7u, 3u, -1.0},
                                              {7u, 3u, INFINITY},
                                              {7u, 15u, 0.0},
                                              {7u, 15u, INFINITY},
                                              {3u, 20u, NAN},
                                              {3u, 20u, 0.0},
                                              {3u, 78u, NAN},
                                              {3u, 4u, NAN},
                                              {3u, 19u, NAN},
                                              {3u, 26u, -1.0},
                                              {3u, 12u, INFINITY},
                                              {3u, 44u, NAN},
                                              {3u, 68u, NAN}}) {
        const double good = get(array, index);
        EXPECT_EQ(writeRegDouble(at(array, index), value), 0u) << array << '.' << index << " = " << value;
        EXPECT_EQ(get(array, index), good);
    }
    for (const auto& bad : cases) {
        SCOPED_TRACE(testing::Message() << bad.array << '.' << bad.index << " = " << bad.value);
        const auto before = totals();
        const double good = get(bad.array, bad.index);
        set(bad.array, bad.index, bad.value);
        device.step(2);
        EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
        EXPECT_EQ(totals(), before);

        set(bad.array, bad.index, good);
        device.step();
        EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
        EXPECT_GT(get(7, 8), before[0]);
    }
    stepToEndOf(60);
    for (const u32 array : {200, 201, 202, 204, 205, 206, 210, 211, 212, 213})
        EXPECT_TRUE(std::isfinite(get(array, 0))) << array;
    EXPECT_TRUE(std::isfinite(get(3, 68) + get(7, 12)));
}

TEST_F(SuLinear, ConvertsAndReplacesItsInputs)
{
    set(16, SuRow::pressureSource, UnitCode::bar);
    set(16, SuRow::temperatureSource, UnitCode::degC);
    connect(0, at(3, 14));
    connect(2, at(3, 15));
    set(3, 14, 20);
    set(3, 15, 100);
    device.step();
    EXPECT_THAT(get(7, 36), WithinPpm(290.0755, 5));
    EXPECT_THAT(get(7, 37), WithinPpm(212.0, 5));

    set(36, 12, 290);
    set(36, 14, get(3, 3));
    set(0, 68, 1);
    set(0, 69, 1);
    set(0, 55, 1);
    device.step();
    EXPECT_THAT(get(7, 36), WithinPpm(147.3 + 14.73, 1));
    EXPECT_THAT(get(7, 37), WithinPpm(212.0, 5));
    EXPECT_EQ(get(0, 4), 0x40);

    // The register that stands in for the transmitter here is a setting, which takes no NaN.
    EXPECT_EQ(writeRegDouble(at(3, 15), NAN), 0u);
    device.step();
    EXPECT_THAT(get(7, 37), WithinPpm(212.0, 5));
}

TEST_F(SuLinear, MeasuresAtTheFixedPressureWhileItsTransmitterIsSilent)
{
    set(36, 12, 1000); // the silent source's 0 lies within the error limits
    set(0, 68, 1);
    connect(0, {200, 7, 0});
    device.step(10);
    ASSERT_EQ(get(0, 70), 1);
    EXPECT_THAT(get(7, 36), WithinPpm(147.3, 1));
    EXPECT_THAT(get(7, 6), WithinPpm(8640.0, 1));
}

// An input that names a register that cannot be read has failed: the fixed values stand in, as they would for a
// transmitter that reports its failure, and no 0 is measured as a pressure or a temperature.
TEST_F(SuLinear, AnInputThatCannotBeReadHasFailed)
{
    set(3, 4, 63.5);
    device.step(); // the fixed pressure becomes the last good one
    const RegAddr unreadable[] = {{200, 7, 0}, at(3, 60000), at(5, 0)};
    for (const RegAddr source : unreadable) {
        for (const auto& [input, used, fault] : {std::tuple{0u, 147.3, 0x40}, {2u, 63.5, 0x80}}) {
            SCOPED_TRACE(testing::Message() << "input 4." << input << " from " << int{source.app} << "."
                                            << int{source.array} << "." << source.index);
            connect(input, source);
            device.step();
            EXPECT_EQ(get(1, input == 0 ? 20 : 21), 0x0004);
            EXPECT_THAT(get(7, input == 0 ? 36 : 37), WithinPpm(used, 1));
            EXPECT_EQ(get(0, 4), fault);
            connect(input, {});
            device.step();
        }
        // Pulses that cannot be read count none, and say that the meter's input has failed.
        SCOPED_TRACE("pulses");
        connect(3, source);
        device.step();
        EXPECT_EQ(get(0, 4), 0x20);
        connect(3, pulseInput);
        device.step();
        EXPECT_EQ(get(0, 4), 0);
    }
}

TEST_F(SuLinear, CountsOnFromTheIndexThatItIsGiven)
{
    set(7, 14, 500);
    EXPECT_EQ(writeRegDouble(at(7, 14), INFINITY), 0u);
    device.step(3);
    EXPECT_THAT(get(7, 12), WithinPpm(500.03, 1));
}

TEST_F(SuLinear, TakesItsGasFromALiveAnalysisOrTheGasFactors)
{
    set(0, 41, 1);
    set(3, 44, 0.8);
    device.step();
    EXPECT_THAT(get(36, 0), WithinPpm(100 * poundsPerScf * 0.8 / 0.6, 20));
    set(0, 41, 0);
    device.step();
    EXPECT_THAT(get(36, 0), WithinPpm(100 * poundsPerScf, 20));

    set(77, 18, 1); // the real heating value, here of methane
    set(77, 19, 1);
    device.step();
    EXPECT_THAT(get(36, 0), WithinPpm(100 * poundsPerScf * 0.55478 / 0.6, 500));
    EXPECT_THAT(get(36, 1), WithinPpm(100 * methaneRealHeatingValue(), 20));
}

TEST_F(SuLinear, LogsADayAndAMonthEnd)
{
    constexpr double hourVolume = 360, hourTons = 360000 * poundsPerScf / 2000;
    set(0, 55, 1);
    set(0, 64, 1);
    set(3, 78, 147.3 - 14.73);
    setLocalTimeSeconds(dateToSeconds({1, 31, 24, 21, 0, 0}));
    set(25, 0, 0);
    rushToEndOf(3600);

    const std::vector<u8> log = bytesAt(TubeArray::LogsByAge);
    ASSERT_EQ(log.size(), 60u);
    EXPECT_TRUE(isIntact(logRecord(0)));
    EXPECT_THAT(logRecord(0).pressure, WithinPpm(147.3 - 14.73, 50));
    EXPECT_THAT(get(205, 0), WithinPpm(hourVolume, 1));
    EXPECT_THAT(get(204, 0), WithinPpm(36.0, 1));
    EXPECT_THAT(get(210, 0), WithinPpm(hourTons, 20));
    EXPECT_THAT(get(211, 0), WithinPpm(get(36, 4), 1));
    EXPECT_THAT(get(213, 0), WithinPpm(14.73, 1));
    EXPECT_EQ(load<float>(log, 56), 10);
    EXPECT_THAT(get(3, 68), WithinPpm(hourVolume, 1));

    rushToEndOf(3600);
    rushToEndOf(3600);
    device.step(10);
    EXPECT_TRUE(isIntact(dailyRecord(1)));
    for (const auto& [array, index] : {std::pair{225, 1}, {7, 9}, {36, 16}, {3, 81}})
        EXPECT_THAT(get(array, index), WithinPpm(3 * hourVolume, 1)) << array << '.' << index;
    for (const auto& [array, index] : {std::pair{230, 1}, {36, 8}, {36, 19}, {36, 23}})
        EXPECT_THAT(get(array, index), WithinPpm(3 * hourTons, 20)) << array << '.' << index;
    EXPECT_THAT(get(7, 13), WithinPpm(108.0, 1));
    EXPECT_THAT(get(7, 14), WithinPpm(108.0, 1));
    EXPECT_THAT(get(7, 8), WithinPpm(3 * hourVolume + 1, 1));
    EXPECT_THAT(get(36, 21), WithinPpm(hourTons / 360, 20));

    set(0, 1, 1);
    device.step();
    EXPECT_EQ(get(36, 9) + get(36, 20) + get(36, 22) + get(7, 12), 0);
    EXPECT_GT(get(36, 23), 0);
}

TEST_F(SuLinear, ShowsBothOfYesterdaysVolumesInTheUnitOfTheTotals)
{
    // The totals in thousands of cubic metres, the log periods in thousands of cubic feet. The uncorrected rows keep
    // their own units, which must not matter here.
    constexpr double m3PerFt3 = 0.028316846592;
    set(16, SuRow::totalVolume, UnitCode::cubicMetre);
    set(0, 55, 1);
    set(0, 64, 1);
    set(3, 78, 147.3 - 14.73);
    setLocalTimeSeconds(dateToSeconds({1, 31, 24, 21, 0, 0}));
    set(25, 0, 0);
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
    set(2, 0, 60);
    expectCutsLoseNothing({{7, 8}, {7, 7}, {7, 12}, {7, 11}}, 60);
}

} // namespace
} // namespace qd::test
