/*
 * Checks the correction of metered liquid volumes to 60 deg F and one atmosphere against fixed
 * figures, then the logs, records, units and limits built on it. The tests enter a product with
 * its density, set temperature and pressure, and step a few seconds before they read results. CTL
 * corrects for temperature, CPL for pressure, and CTPL is their product. The indicated volume
 * times CTPL is the indicated standard volume; times the meter factor it is the gross one, and
 * less sediment and water the net one. Conditions are given in the units in force, so a change of
 * units has to come before them.
 */
#include "measurement/TubeRegisters.h"
#include "measurement/linear/Aga7HostRecords.h"
#include "sumeters/SuRecords.h"
#include "sumeters/SuUnitFactors.h"
#include "sumeters/liquid/SuLiquidFixture.h"
#include "units/UnitsFile.h"
#include "units/UnitsRegisters.h"

namespace qd::test {
namespace {

/// u8, the product: 0 crude, 1 fuel oil, 2 jet, 3 diesel, 4 gasoline, 5 lube, 6 special, 7 water, 8 NGL.
constexpr AppRegister liquidType{35, 2};
constexpr AppRegister alpha60Source{35, 4};     ///< u8, 0 entered, 1 calculated
constexpr AppRegister flowInputType{35, 12};    ///< u8, 0 pulses of volume, 1 of mass, 2 volume rate, 3 mass rate
constexpr AppRegister densityEnteredAs{35, 13}; ///< u8, 0 kg/m3, 1 g/cc, 99 lbm/ft3, 100 relative density, 101 API
constexpr AppRegister correctionError{35, 16};  ///< u8, 1 density out of range, 2 missing alpha60
constexpr AppRegister keepBeyondLimits{35, 20}; ///< u8, 1 keeps an input beyond a limit of the standard
constexpr AppRegister baseDensity{36, 4};       ///< f32, units row 71
constexpr AppRegister flowingDensity{36, 5};    ///< f32, units row 71
constexpr AppRegister massFlowRate{36, 6};      ///< f32
constexpr AppRegister accumulatedMass{36, 9};   ///< f32, units row 13
constexpr AppRegister vapourPressure{36, 20};   ///< f32, the equilibrium vapour pressure, units row 2
constexpr AppRegister enteredAlpha60{36, 22};   ///< f32
constexpr AppRegister sedimentAndWater{36, 23}; ///< f32, %
/// f32, five of the last period: indicated, indicated standard, gross standard, net standard, sediment and water.
constexpr AppRegister periodVolumes{36, 26};
// The second of periodVolumes, 36.26 + 1.
constexpr AppRegister periodIndicatedStandardVolume{36, 27};      ///< f32, of the last period, units row 16
constexpr AppRegister meterFactor{36, 32};                        ///< f32
constexpr AppRegister enteredDensity{36, 42};                     ///< f32, as entered, units row 70
// From here to 36.51 the totals follow the order of periodVolumes.
constexpr AppRegister accumulatedIndicatedVolume{36, 47};         ///< f32, units row 23
constexpr AppRegister accumulatedIndicatedStandardVolume{36, 48}; ///< f32, units row 18
constexpr AppRegister accumulatedGrossStandardVolume{36, 49};     ///< f32, likewise
constexpr AppRegister accumulatedNetStandardVolume{36, 50};       ///< f32, likewise
constexpr AppRegister accumulatedSedimentAndWater{36, 51};        ///< f32, likewise
constexpr AppRegister todayGrossStandardVolume{36, 54};           ///< f32
// Stepping through the index reaches 36.62 to 36.66.
constexpr AppRegister flowRates{36, 62};                          ///< f32, the same five as rates
constexpr AppRegister nglTermA{36, 76};                           ///< f32, of the light hydrocarbons' compressibility
constexpr AppRegister ctl{51, 15};                                ///< f64
constexpr AppRegister cpl{51, 16};                                ///< f64
constexpr AppRegister ctpl{51, 17};                               ///< f64
constexpr AppRegister fp{51, 18};                                 ///< f64
constexpr AppRegister nglTermB{51, 33};                           ///< f64, the second term of that compressibility

// The expected factors have six decimals and may be off by 0.5e-6 from rounding alone, which
// leaves 1e-6 for the calculation.
constexpr double factorTolerance = 1.5e-6;

TEST_F(SuLiquid, CorrectsEachProductByItsMethod)
{
    // Crude at flowing conditions: from the observed density to the base one.
    enter(0, 0, 850.0, true);
    conditions(95.0, 514.7);
    device.step(3);
    // The base density times CTPL must give back the density entered: 861.6258 * 0.986507 = 850.0.
    EXPECT_THAT(get(baseDensity), WithinPpm(861.6258, 0.5));
    EXPECT_NEAR(get(ctl), 0.983840, factorTolerance);
    // CPL is 1 / (1 - Fp * P / 100000), P being the pressure above one atmosphere: 0.540717 * 500
    // / 100000 = 0.0027036, which gives 1.002711.
    EXPECT_NEAR(get(cpl), 1.002711, factorTolerance);
    EXPECT_NEAR(get(ctpl), 0.986507, factorTolerance);
    EXPECT_NEAR(get(fp), 0.540717, factorTolerance);

    // Gasoline entered in API gravity at base conditions.
    enter(4, 101, 60.0, false);
    conditions(120.0, 214.7);
    device.step(3);
    // 60 API is a relative density of 141.5 / (131.5 + 60) = 0.738903, or 738.176 kg/m3 with water
    // at 999.016. Times CTL and CPL that is 708.96.
    EXPECT_THAT(get(flowingDensity), WithinPpm(708.9615, 0.5));
    EXPECT_NEAR(get(ctl), 0.958520, factorTolerance);
    EXPECT_NEAR(get(cpl), 1.001985, factorTolerance);

    // A special application needs its own alpha60.
    enter(6, 0, 800.0, false);
    device.step(2);
    // No alpha60 has been entered for this product yet, so the error register reads 2 and the
    // period carries the alarm. Both must clear once a value is there, without any other reset.
    EXPECT_EQ(get(correctionError), 2);
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
    set(alpha60Source, 0);
    set(enteredAlpha60, 0.0005);
    conditions(150.0, 614.7);
    device.step(3);
    // Roughly exp(-x * (1 + 0.8 * x)) with x = 0.0005 * (150 - 60) = 0.045, so the entered alpha60
    // is the one in use.
    EXPECT_NEAR(get(ctl), 0.954438, factorTolerance);
    EXPECT_NEAR(get(cpl), 1.004993, factorTolerance);
    EXPECT_EQ(get(correctionError), 0);
    EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
}

TEST_F(SuLiquid, CorrectsNglAndWater)
{
    set(vapourPressure, 150);
    // A relative density of 0.5070 at base: 0.5070 * 999.016 = 506.5011 kg/m3, the base density
    // expected below.
    enter(8, 100, 0.5070, false);
    conditions(90.0, 400.0);
    device.step(3);
    EXPECT_NEAR(get(ctl), 0.948600, factorTolerance);
    // The pressure counts from the vapour pressure here, 400 - 150 = 250 psi. With the two terms
    // read below, 250 / (18810 + 5.376 * 250) = 0.0124045, and 1 / (1 - 0.0124045) = 1.012560.
    EXPECT_NEAR(get(cpl), 1.012560, factorTolerance);
    EXPECT_THAT(get(baseDensity), WithinPpm(506.5011, 0.5));
    // The terms of the light hydrocarbons' compressibility at a relative density of 0.507 and 90 deg F.
    EXPECT_EQ(get(nglTermA), 18810);
    EXPECT_NEAR(get(nglTermB), 5.376, 1e-12);

    // The same 90 deg F and 400 psia still apply, but the density is now a flowing one, so the
    // base density has to be worked back from it.
    enter(8, 0, 480.0, true);
    device.step(3);
    EXPECT_THAT(get(baseDensity), WithinPpm(506.1015, 0.5));
    EXPECT_NEAR(get(ctl), 0.948485, factorTolerance);

    set(vapourPressure, 0);
    // The vapour pressure set for the NGL is back at 0 by now; its 150 lies above the 114.7 psia
    // of the water.
    enter(7, 0, 999.0, false);
    conditions(80.0, 114.7);
    device.step(3);
    EXPECT_NEAR(get(ctl), 0.997587, factorTolerance);
    EXPECT_NEAR(get(cpl), 1.000310, factorTolerance);
    // 999 * 0.997587 * 1.000310 = 996.898, from base to flowing density.
    EXPECT_THAT(get(flowingDensity), WithinPpm(996.8980, 0.5));
}

/// Crude of 865.0 kg/m3 at base, at 104 deg F and 314.7 psia, with 2 % of S&W and a meter factor of 1.0025.
struct SteadyCrude : SuLiquid {
    SteadyCrude()
    {
        enter(0, 0, 865.0, false);
        conditions(104.0, 314.7);
        set(sedimentAndWater, 2);
        set(meterFactor, 1.0025);
    }
};

TEST_F(SteadyCrude, GivesTheVolumesRatesAndTotalsOfASecond)
{
    device.step(3);
    // From 50 US gallons: times CTPL 49.07213, times the meter factor 1.0025 49.19481, of which 98
    // % is 48.21091 and 2 % is 0.98390.
    const double volumes[] = {50, 49.07213, 49.19481, 48.21091, 0.98390};
    for (u32 i = 0; i < std::size(volumes); ++i)
        EXPECT_NEAR(get(periodVolumes.next(i)), volumes[i], 5e-6) << i; // the figures' last digit
    // Barrels an hour, at 42 US gallons a barrel: 50 * 3600 / 42 = 4285.714. The other rates
    // follow from the volumes above in the same way.
    const double rates[] = {4285.714, 4206.182, 4216.698, 4132.364, 84.334};
    for (u32 i = 0; i < std::size(rates); ++i)
        EXPECT_NEAR(get(flowRates.next(i)), rates[i], 5e-4 + rates[i] * 1.2e-7) << i; // and the float's step
    // Gross standard volume times base density, in tons of 2000 lb a day: 49.19481 gal are
    // 0.1862226 m3, at 865 kg/m3 355.126 lb, and 355.126 * 86400 / 2000 = 15341.45.
    EXPECT_THAT(get(massFlowRate), WithinPpm(15341.45, 20));

    const double gross = get(accumulatedGrossStandardVolume), indicated = get(accumulatedIndicatedVolume);
    // The ratios below mean nothing for empty totals, so a flow must have been counted first.
    EXPECT_GT(indicated, 0);
    // Ratios of totals equal the factors of one period only if the totals hold no volume measured
    // under other conditions.
    EXPECT_THAT(get(accumulatedIndicatedStandardVolume) / indicated, WithinPpm(get(ctpl), 2));
    EXPECT_THAT(gross / get(accumulatedIndicatedStandardVolume), WithinPpm(1.0025, 2));
    EXPECT_THAT(get(accumulatedNetStandardVolume) / gross, WithinPpm(0.98, 2));
    EXPECT_THAT(get(accumulatedSedimentAndWater) / gross, WithinPpm(0.02, 20));
    EXPECT_THAT(get(todayGrossStandardVolume), WithinPpm(gross, 1));
}

TEST_F(SteadyCrude, StaysAt60DegFAndOneAtmosphereThroughEveryChangeOfUnits)
{
    // The indicated standard volume of 50 US gal at 104 deg F, as above: with base conditions read in the new units
    // CTL and CPL would be 1, and 36.27 would read 50.
    constexpr double standardVolume = 49.072128;
    // Changes both rows with one write of the whole table, so the meter sees the two new units
    // together. Row 5 is the temperature and row 2 the static pressure.
    const auto changeRows = [this](u8 temperatureCode, u8 pressureCode) {
        std::vector<u8> block = bytesAt(UnitsArray::table);
        block[sizeof(UnitsBlockHeader) + 5 * sizeof(UnitsRow) + offsetof(UnitsRow, unitCode)] = temperatureCode;
        block[sizeof(UnitsBlockHeader) + 2 * sizeof(UnitsRow) + offsetof(UnitsRow, unitCode)] = pressureCode;
        ASSERT_NE(writeRegister(at(UnitsArray::table, 0), block), 0u);
    };
    // The cases build on each other: the kPa case still has deg C from the one before, and the
    // last returns to the starting units.
    const struct {
        const char* how;
        std::function<void()> change;
        double degF, psia; ///< 104 deg F and 314.7 psia in the new units
        double base[2];    ///< 7.15 and 7.16
    } cases[] = {
        {"deg C",
         [this] { set(UnitsArray::codes, SuRow::temperature, UnitCode::degC); },
         40,
         314.7,
         {14.696, 15.555556}},
        {"kPa",
         [this] { set(UnitsArray::codes, SuRow::staticPressure, UnitCode::kPa); },
         40,
         2169.78,
         {101.32535, 15.555556}},
        {"deg R and bar, in one block",
         [&] { changeRows(UnitCode::degR, UnitCode::bar); },
         563.67,
         21.6978,
         {1.0132535, 519.67}},
        {"back", [&] { changeRows(UnitCode::degF, UnitCode::psi); }, 104, 314.7, {14.696, 60}},
    };
    for (const auto& c : cases) {
        c.change();
        // Entered after the change, because the numbers are in the new units. They describe the
        // same liquid in each case: 104 deg F is 40 deg C or 563.67 deg R, and 314.7 psia is
        // 2169.78 kPa or 21.6978 bar.
        conditions(c.degF, c.psia);
        device.step(3);
        EXPECT_NEAR(get(periodIndicatedStandardVolume), standardVolume, 5e-6) << c.how;
        // The base conditions must be converted with their rows: 14.696 psi reads 101.32535 kPa,
        // and 60 deg F reads 15.555556 deg C.
        EXPECT_THAT(get(LinearRegister::basePressure), WithinPpm(c.base[0], 0.2)) << c.how;
        EXPECT_THAT(get(LinearRegister::baseTemperature), WithinPpm(c.base[1], 0.2)) << c.how;
    }
}

TEST_F(SteadyCrude, LogsAClosedPeriodWithItsAveragesAndTotalizer)
{
    set(TubeRegister::logPeriod, 60);
    // Brings the clock to the end of a period first, so that the 60 steps after it fill one whole
    // period and the newest record covers 60 seconds of steady flow.
    stepToEndOf(60);
    device.step(60);
    const std::vector<u8> record = bytesAt(TubeArray::LogsByAge, 0);
    ASSERT_EQ(record.size(), 122u);
    const auto f32 = [&](size_t at) { return static_cast<double>(load<float>(record, at)); };
    const auto base = load<TubeLogRecord>(record);
    EXPECT_EQ(base.periodSeconds, 60);
    EXPECT_TRUE(isIntact(base));
    // The mass of the period in tons of 2000 lb: 355.126 lb a second * 60 / 2000 = 10.65379.
    EXPECT_THAT(f32(38), WithinPpm(10.65379, 5));
    // Barrels in 60 seconds: 50 * 60 / 42 = 71.42857. The next three follow with CTPL, the meter
    // factor and the 98 % that is not sediment and water.
    const double volumes[] = {71.42857, 70.10304, 70.2783, 68.87273};
    for (size_t i = 0; i < std::size(volumes); ++i)
        EXPECT_THAT(f32(58 + 4 * i), WithinPpm(volumes[i], 5)) << i;
    EXPECT_THAT(f32(78), WithinPpm(1.40557, 20));
    EXPECT_THAT(f32(46), WithinPpm(865.0, 1));
    // 865 * 0.979821 * 1.001655 = 848.948, so the flowing density agrees with the two factors
    // checked next.
    EXPECT_THAT(f32(50), WithinPpm(848.9478, 1));
    EXPECT_NEAR(f32(94), 0.979821, factorTolerance);
    EXPECT_NEAR(f32(98), 1.001655, factorTolerance);
    EXPECT_THAT(f32(118), WithinPpm(1.0025, 1));
    // At base conditions, as the density was entered; the temperature of the period, and its gauge pressure.
    EXPECT_THAT(f32(106), WithinPpm(865.0, 1));
    // The pressure that belongs to the entered density is a gauge pressure, so base conditions
    // read 0 here and 60 deg F in the next field.
    EXPECT_EQ(f32(110), 0);
    EXPECT_THAT(f32(114), WithinPpm(60.0, 1));
    EXPECT_THAT(static_cast<double>(base.temperature), WithinPpm(104.0, 1));
    // Gauge pressure: 314.7 psia less 14.7.
    EXPECT_THAT(static_cast<double>(base.pressure), WithinPpm(300.0, 1));
    // The totalizer at the two ends of the period; its growth must be the indicated volume of that
    // period.
    EXPECT_THAT(f32(90) - f32(86), WithinPpm(71.42857, 5));

    // The registers by age must give the very floats of the record, so these compare exactly.
    EXPECT_EQ(get(SuArray::LogMassByAge, 0), f32(38));
    EXPECT_EQ(get(SuArray::LogBaseDensityByAge, 0), f32(46));
    EXPECT_EQ(get(SuArray::LogFlowingDensityByAge, 0), f32(50));
    EXPECT_EQ(get(SuArray::LogBarometricPressureByAge, 0), f32(42));
    // The running day holds this period and the one before it.
    EXPECT_THAT(get(SuArray::DayMassByAge, 0), WithinPpm(f32(38) + get(SuArray::LogMassByAge, 1), 5));
    // Both periods of the day ran at 865.0, so their average must be 865.0 too.
    EXPECT_THAT(get(SuArray::DayBaseDensityByAge, 0), WithinPpm(865.0, 1));
}

TEST_F(SteadyCrude, KeepsSettingsAndTotalsOverARestart)
{
    set(TubeRegister::logPeriod, 60);
    stepToEndOf(60);
    device.step(60);
    // The order matters: the exact check after the restart picks the mass of the last log by its
    // position, before[7].
    const AppRegister kept[] = {liquidType,
                                enteredDensity,
                                sedimentAndWater,
                                meterFactor,
                                accumulatedIndicatedVolume,
                                accumulatedGrossStandardVolume,
                                accumulatedMass,
                                {SuArray::LogMassByAge, 0},
                                {SuArray::LogBaseDensityByAge, 0}};
    std::vector<double> before;
    for (const AppRegister setting : kept)
        before.push_back(get(setting));
    const std::vector<u8> record = bytesAt(TubeArray::Configuration);
    restart();
    // The flow goes on while the device restarts, so totals may have grown but must not fall back;
    // hence "at least" and not "equal".
    for (size_t i = 0; i < std::size(kept); ++i)
        EXPECT_GE(get(kept[i]), before[i]) << int{kept[i].array} << '.' << kept[i].index;
    // A closed log must not change, so here the value has to be the same.
    EXPECT_EQ(get(SuArray::LogMassByAge, 0), before[7]);
    EXPECT_EQ(bytesAt(TubeArray::Configuration), record);
}

TEST_F(SuLiquid, TakesBackItsConfigurationRecordUnchanged)
{
    enter(4, 101, 55.5, false);
    set(vapourPressure, 12.5);
    set(sedimentAndWater, 1.5);
    // The second pass repeats the round trip with static pressure in bar, where the vapour
    // pressure of 12.5 psi reads about 0.862. Converting it there and back must not look like a
    // changed setting.
    for (const bool inBar : {false, true}) {
        SCOPED_TRACE(inBar ? "bar" : "psia");
        if (inBar)
            set(UnitsArray::codes, SuRow::staticPressure, UnitCode::bar);
        const std::vector<u8> record = bytesAt(TubeArray::Configuration);
        ASSERT_EQ(record.size(), 615u);
        const std::vector<u8> download = downloadFrom(record, 574);
        // The local variable hides the fixture's method of the same name, hence this->download.
        // Nothing differs from the settings in force, so no event may be logged.
        EXPECT_TRUE(eventsOf([&] { EXPECT_EQ(this->download(download), download.size()); }).empty());
        EXPECT_EQ(bytesAt(TubeArray::Configuration), record);
        // One byte less must leave no event behind either.
        std::vector<u8> shorter(download.begin(), download.end() - 1);
        EXPECT_TRUE(eventsOf([&] { this->download(shorter); }).empty());
    }
}

TEST_F(SuLiquid, DescribesItsRecordsAndUnits)
{
    // The buffer carries the request as well as the answer: the wanted version goes into its first
    // four bytes, the read overwrites it, and the buffer is then cut to the length returned.
    const auto describe = [&](u32 version) {
        std::vector<u8> buffer(getRegisterSize(slot, TubeArray::ArchiveDescriptor));
        store(buffer, version);
        buffer.resize(readRegister(at(TubeArray::ArchiveDescriptor, 0), buffer));
        return buffer;
    };
    const auto u16At = [](const std::vector<u8>& bytes, size_t at) { return load<u16>(bytes, at); };
    // The units table starts at byte 189 with 5 bytes a row, so 64 rows end at 189 + 320 = 509 and
    // 72 rows at 189 + 360 = 549.
    for (const auto& [version, length, rows] : {std::tuple{4u, 509u, 64u}, {5, 549, 72}}) {
        SCOPED_TRACE(version);
        const std::vector<u8> descriptor = describe(version);
        ASSERT_EQ(descriptor.size(), length);
        EXPECT_EQ(u16At(descriptor, 79), length);
        EXPECT_EQ(descriptor[18], 137);
        // The lengths stated here must be those of the real records: 397 bytes of current data,
        // checked at the end, and 615 of configuration.
        EXPECT_EQ(u16At(descriptor, 81), 397);
        EXPECT_EQ(u16At(descriptor, 83), 615);
        EXPECT_EQ(u16At(descriptor, 129), 203);
        EXPECT_EQ(u16At(descriptor, 131), 343);
        EXPECT_EQ(u16At(descriptor, 135), 84);
        EXPECT_EQ(u16At(descriptor, 137), 84);
        EXPECT_EQ(u16At(descriptor, 173), rows);
        EXPECT_EQ(u16At(descriptor, 187), rows * 5);
        // Row 70 exists in the longer table only; with 64 rows its class byte, at 189 + 350 + 1 =
        // 540, would lie past the end.
        if (rows > 70) {
            EXPECT_EQ(descriptor.at(189 + 5 * 70 + 1), static_cast<u8>(UnitClass::InputDensity));
        }
        // Row 16 is that of the period volumes, the code its third byte.
        EXPECT_EQ(descriptor.at(189 + 5 * 16 + 2), UnitCode::usGallon);
    }
    EXPECT_EQ(bytesAt(TubeArray::CurrentData).size(), 397u);
}

TEST_F(SuLiquid, RefusesWhatItCannotMeasure)
{
    // 9 and 4 are one past the last product and the last input type, and 50 lies between the
    // density codes 1 and 99. A refused write returns 0 and leaves the old value.
    for (const auto& [setting, value] : {std::pair{liquidType, 9.0}, {flowInputType, 4}, {densityEnteredAs, 50}}) {
        const double before = get(setting);
        EXPECT_EQ(writeRegDouble(at(setting), value), 0u) << int{setting.array} << '.' << setting.index;
        EXPECT_EQ(get(setting), before);
    }
    for (const u32 index : {23u, 24u, 25u, 32u}) {
        const double before = get(36, index);
        // NaN is unequal to itself, so the check after this would also fail if it had been stored.
        EXPECT_EQ(writeRegDouble(at(36, index), NAN), 0u) << index;
        EXPECT_EQ(get(36, index), before);
    }
    set(sedimentAndWater, 150);
    // A number that is too large is not refused but brought to the limit: 150 % becomes 100 %, and
    // a crude density of 2000 becomes 1201.8.
    EXPECT_EQ(get(sedimentAndWater), 100);
    set(liquidType, 0);
    set(enteredDensity, 2000);
    EXPECT_THAT(get(enteredDensity), WithinPpm(1201.8, 0.1));
    // Base conditions are fixed at 60 deg F and one atmosphere for this meter, so other values are
    // turned away.
    EXPECT_EQ(writeRegDouble(at(LinearRegister::basePressure), 20), 0u);
    EXPECT_EQ(writeRegDouble(at(LinearRegister::baseTemperature), 70), 0u);
}

TEST_F(SuLiquid, LimitsTheTemperatureUnlessItKeepsIt)
{
    enter(0, 0, 900.0, false);
    conditions(350.0, 114.7);
    set(keepBeyondLimits, 0);
    device.step(3);
    // CTL as it is at 302 deg F (150 deg C), the limit of the standard, although the liquid is at
    // 350.
    EXPECT_NEAR(get(ctl), 0.895616, factorTolerance);
    set(keepBeyondLimits, 1);
    device.step(3);
    // Now the 350 deg F go into the calculation, and the larger distance from 60 deg F gives the
    // smaller factor.
    EXPECT_NEAR(get(ctl), 0.874518, factorTolerance);
    // Beyond the limit the volumes, totals and mass must remain numbers, since a NaN added to a
    // total would stay in it.
    for (const u32 index : {26u, 27u, 28u, 47u, 49u, 9u})
        EXPECT_TRUE(std::isfinite(get(36, index)));
}

} // namespace
} // namespace qd::test
