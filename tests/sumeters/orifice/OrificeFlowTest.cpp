/*
 * Runs an orifice meter through whole seconds and compares its registers with reference flows, gas
 * properties, alarms and events. A test writes settings with set, lets the device measure with
 * device.step, then reads the outcome with get, alarmsOfLastPeriod or the event log. A setting
 * stays in force for the later steps of its test, so a loop over cases either overwrites the
 * earlier values, puts the good ones back or builds on what is there. Several tests end by
 * expecting referenceScfPerHour again, which shows that the disturbance left nothing behind.
 */
#include "gasprops/ReferenceGases.h"
#include "gasprops/gasfactors/GasFactorSettings.h"
#include "measurement/MeterResults.h"
#include "measurement/TubeRegisters.h"
#include "sumeters/orifice/SuOrificeFixture.h"

namespace qd::test {
namespace {

// The pairs are array and index, the same address that the traces print as array.index: {0, 15} is
// 0.15. The note behind a register gives the type of its value and, where it matters, the units
// row that its number is expressed in.
constexpr AppRegister failedInputs{0, 4};          ///< u8, a bit for each input that failed in the second
constexpr AppRegister useFixedWaterContent{0, 15}; ///< u8
constexpr AppRegister analyserStream{0, 41};       ///< u8, 0 none, 1 to 4
constexpr AppRegister gaugeInput{0, 55};           ///< u8, 1: the static pressure is a gauge pressure
constexpr AppRegister heldForFailure{0, 70};       ///< u8, 1 while an input failure holds the inputs
constexpr AppRegister fpvMethodsOffered{1, 4};     ///< u16, a bit for each compressibility method
constexpr AppRegister methane = TubeRegister::composition.next(5); ///< f32, mole percent
constexpr AppRegister ethane = TubeRegister::composition.next(6);  ///< f32, mole percent
constexpr AppRegister fixedWaterContent{3, 42};                    ///< f32, lbm/MMSCF
constexpr AppRegister liveRelativeDensity{3, 44};                  ///< f32
constexpr AppRegister energyRate{3, 73};                           ///< f32, units row 30
constexpr AppRegister monthVolumeSinceReset{3, 74};                ///< f32
constexpr AppRegister enteredFlowingDensity{3, 90};                ///< f32
constexpr AppRegister fixedDpOnError{6, 6};                        ///< u8
constexpr AppRegister accumulatedVolume{7, 6};                     ///< f32, as stored
constexpr AppRegister expansionFactor{7, 30};                      ///< f32, Y
constexpr AppRegister heatingValueInUse{7, 34};                    ///< f32
constexpr AppRegister relativeDensityInUse{7, 35};                 ///< f32, real
constexpr AppRegister flowingPipeDiameter{7, 39};                  ///< f32, at flowing temperature
constexpr AppRegister baseDensity{7, 40};                          ///< f32
constexpr AppRegister dischargeCoefficient{7, 42};                 ///< f32, Cd
constexpr AppRegister flowingCompressibility{7, 50};               ///< f32
constexpr AppRegister periodEnergy{7, 62};                         ///< f32, of the last period
constexpr AppRegister massRateOfSecond{7, 68};             ///< f32, the estimate of the last second, units row 14
constexpr AppRegister accumulatedMassInPeriodUnits{7, 73}; ///< f32, units row 11
constexpr AppRegister unitsRowText{14, 0};                 ///< text, a units row to write: row, class, code and flags
constexpr AppRegister saveUnitsAndReset{25, 0};            ///< u8, a write saves the units and starts the data afresh
constexpr AppRegister heatingValueByMass{31, 0};           ///< u8
constexpr AppRegister tapType{31, 1};                      ///< u8, 1 flange, 2 corner, 3 D and D/2
constexpr AppRegister heatingValueByMassInUse{31, 2};      ///< u8
constexpr AppRegister shownMassRate{32, 0};                ///< f32, units row 15
constexpr AppRegister accumulatedMass{32, 8};              ///< f32, units row 13
constexpr AppRegister accumulatedEnergy{32, 9};            ///< f32, units row 28
constexpr AppRegister fixedReynoldsNumber{32, 10};         ///< f32, of method 10; 0 iterates
constexpr AppRegister dpHighErrorLimit{32, 16};            ///< f32, units row 3
constexpr AppRegister dpLowErrorLimit{32, 17};             ///< f32, likewise
constexpr AppRegister reynoldsNumber{32, 18};              ///< f32, of the last period
constexpr AppRegister flowingDensity{32, 19};              ///< f32, of the last period
constexpr AppRegister periodMass{32, 20};                  ///< f32, of the last period
constexpr AppRegister gasFactorsHeatingValue{77, 18};      ///< u8, 1: the run takes the real heating value
constexpr AppRegister gasFactorsEnabled{77, 19};           ///< u8
constexpr AppRegister speedOfSoundEnabled{77, 20};         ///< u8, of the gas factors
constexpr AppRegister gasFactorsStatus{77, 21};            ///< u8, `GasFactorStatus` of the last computation
constexpr AppRegister speedOfSound{78, 19};                ///< f32, of the gas factors, in the unit of the velocity row

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

TEST_F(SuOrifice, MeasuresTheReferenceFlowWithItsDefaults)
{
    // The inputs are steady, so the rate of the last period and the estimate of the last second
    // must agree with the same reference.
    device.step(2);
    EXPECT_NEAR(get(dischargeCoefficient), referenceCd, 1e-6);
    EXPECT_NEAR(get(expansionFactor), referenceY, 1e-6);
    EXPECT_THAT(get(OrificeRegister::periodMassRate), WithinPpm(referenceLbmPerHour, 5));
    EXPECT_THAT(get(massRateOfSecond), WithinPpm(referenceLbmPerHour, 5));
    // 454.545 MSCF a day is 454545 / 24, or about 18939.4 standard cubic feet an hour.
    EXPECT_THAT(get(DifferentialResults::shownFlowRate), WithinPpm(454.545, 5));            // MSCF a day
    EXPECT_THAT(get(shownMassRate), WithinPpm(referenceLbmPerHour * 24 / poundsPerTon, 5)); // tons a day
    // No conversion factor is needed: at the default heating value of 1000 Btu per standard cubic
    // foot, one cubic foot holds exactly one MBtu, a thousand Btu.
    EXPECT_THAT(get(energyRate), WithinPpm(referenceScfPerHour * 24, 5));                   // MBtu a day
    EXPECT_THAT(get(reynoldsNumber), WithinPpm(258793.8, 5));
    EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::OfCalculation));
}

TEST_F(SuOrifice, MatchesTheReferenceFlowsOfAllThreeMethods)
{
    const std::map<std::string, int> tapCodes{{"flange", 1}, {"corner", 2}, {"D_and_D/2", 3}};
    set(OrificeRegister::flowingDensitySource, 2);
    // A row writes the method, taps, geometry, flowing conditions and fluid properties anew, so it
    // inherits none of these from the row before. The density is entered in kg/m3 although the
    // other quantities are in US units, and source 2, chosen above, makes the run use it instead
    // of one computed from the gas.
    for (const CsvRow& row : readReferenceTable("orifice/orifice_flow.csv")) {
        SCOPED_TRACE("method " + row.text("method") + ", Cd " + row.text("Cd"));
        set(TubeRegister::calcMethod, row.number("method"));
        set(tapType, tapCodes.at(row.text("taps")));
        set(DpRegister::pipeDiameter, row.number("D_in"));
        set(DpRegister::orificeDiameter, row.number("d_in"));
        set(OrificeRegister::fixedDp, row.number("dP_inH2O"));
        set(TubeRegister::fixedPressure, row.number("P_upstream_psia"));
        set(DpRegister::viscosity, row.number("viscosity_cP"));
        set(DpRegister::specificHeatRatio, row.number("isentropic_exponent"));
        set(enteredFlowingDensity, row.number("density_kg_per_m3"));
        device.step();
        EXPECT_NEAR(get(dischargeCoefficient), row.number("Cd"), 2e-6);
        EXPECT_NEAR(get(expansionFactor), row.number("Y"), 2e-6);
        EXPECT_THAT(get(OrificeRegister::periodMassRate), WithinPpm(row.number("mass_flow_lbm_per_h"), 5));
        EXPECT_THAT(get(reynoldsNumber), WithinPpm(row.number("Re_D"), 5));
    }

    set(fixedReynoldsNumber, 61107.97); // that of the last row, while the flow grows tenfold
    set(OrificeRegister::fixedDp, 200);
    // A value of 0 would let the discharge coefficient and the Reynolds number settle together,
    // and the higher differential would then shift both. With 61107.97 held, the coefficient has
    // to follow that number whatever the flow. The setting belongs to method 10, so this step
    // relies on the last row of the table leaving that method selected.
    device.step();
    EXPECT_NEAR(get(dischargeCoefficient), 0.61475154, 2e-6);
}

TEST_F(SuOrifice, TakesItsCompressibilityFromTheDetailMethod)
{
    set(TubeRegister::fpvMethod, 12);
    set(TubeRegister::factors1992, 0x12);
    // A row replaces the whole analysis as well as the temperature and pressure, so no component
    // of the previous gas may remain in the registers.
    for (const CsvRow& row : readReferenceTable("gas/aga8_detail.csv")) {
        SCOPED_TRACE(row.text("gas") + " at " + row.text("pressure_psia"));
        // The components go into consecutive registers from 3.21 on, so compositionOf must return
        // them in register order and include the zeros.
        for (u32 index = 21; const float percent : compositionOf(row))
            set(3, index++, percent);
        set(TubeRegister::fixedTemperature, row.number("temperature_degF"));
        set(TubeRegister::fixedPressure, row.number("pressure_psia"));
        device.step();
        EXPECT_THAT(get(flowingCompressibility), WithinPpm(row.number("z"), 10));
        // This register holds the factor that multiplies the flow, not a compressibility itself:
        // the square root of base z over flowing z. With a base z of 0.998 and a flowing z of 0.9
        // it would be the root of 1.1089, about 1.053, so a gas denser than ideal gives more
        // volume.
        EXPECT_THAT(get(DifferentialResults::compressibility),
                    WithinPpm(std::sqrt(row.number("z_base") / row.number("z")), 10));
    }
}

TEST_F(SuOrifice, EveryRouteToTheGasPropertiesAgreesOnMethane)
{
    set(TubeRegister::factors1992, 0x12);
    set(TubeRegister::fixedPressure, 600);
    set(TubeRegister::heatingValue, 1014.3); // real, at the base conditions, like the relative density
    set(TubeRegister::relativeDensity, 0.55478);
    set(TubeRegister::fpvMethod, 12);
    // The detail method sets the yardstick here; the routes below are compared with its result and
    // not with a table, and therefore get a wider tolerance.
    device.step();
    const double massRate = get(OrificeRegister::periodMassRate), volumeRate = get(OrificeRegister::periodVolumeRate),
                 density = get(flowingDensity);

    // Pairs of an index in array 0 and the value written there. Nothing is undone between them, so
    // the routes add up: 0.74 is switched on while 0.12 still holds 16, and 0.75 while 0.74 is
    // still on. Changing the order changes what is tested.
    const struct {
        u32 index, value;
    } routes[] = {{12, 9}, {12, 11}, {12, 16}, {74, 1}, {75, 1}};
    for (const auto& [index, value] : routes) {
        SCOPED_TRACE(testing::Message() << "0." << index << " = " << value);
        set(0, index, value);
        device.step();
        EXPECT_THAT(get(OrificeRegister::periodMassRate), WithinPpm(massRate, 500));
        EXPECT_THAT(get(OrificeRegister::periodVolumeRate), WithinPpm(volumeRate, 500));
        EXPECT_THAT(get(flowingDensity), WithinPpm(density, 1000));
        EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::OfCalculation));
    }
}

TEST_F(SuOrifice, SaysSoWhenItLacksTheFactorOfAMethodThatItDoesNotOffer)
{
    // Bit n stands for method n: 0x1A00 is 0x1000 + 0x0800 + 0x0200, which are bits 12, 11 and 9.
    EXPECT_EQ(get(fpvMethodsOffered), 0x1A00); // 9, 11 and 12
    set(TubeRegister::fixedPressure, 1000);
    for (const int nx19 : {0, 1, 2, 3}) {
        set(TubeRegister::fpvMethod, nx19);
        // The two values of factors1992 differ in bit 0x10 alone, the one that asks for Fpv. A
        // method that is not offered counts as an error only when its factor is wanted; in both
        // cases the factor reads 1 and the flow goes on.
        for (const bool useFpv : {true, false}) {
            SCOPED_TRACE(testing::Message() << "0.12 = " << nx19 << (useFpv ? " with" : " without") << " Fpv");
            set(TubeRegister::factors1992, useFpv ? 0x12 : 0x02);
            device.step(2);
            EXPECT_EQ(get(DifferentialResults::compressibility), 1);
            EXPECT_GT(get(OrificeRegister::periodVolumeRate), 0);
            EXPECT_EQ(alarmsOfLastPeriod().has(TubeAlarm::CalculationError), useFpv);
        }
    }
}

TEST_F(SuOrifice, AppliesTheOptionalFactors)
{
    set(DpRegister::faux, 1.25);
    set(TubeRegister::fixedCd, 0.62);
    set(TubeRegister::options1992, 0x30); // Faux, and the fixed Cd
    set(useFixedWaterContent, 1);
    set(fixedWaterContent, 1007);         // 1000 lbm/MMSCF above the bias
    set(TubeRegister::factors1992, 0x20); // Fw, and no Y
    device.step();
    // The water content takes away a share of the dry gas that is stated for 14.696 psia and
    // scaled to the base pressure of 14.73 psia: 0.021065 * 0.99769 is 0.021016, so the factor is
    // about 0.97898.
    const double fw = 1 - 0.021065 * 14.696 / 14.73;
    // Dividing the reference by its own Cd and Y removes both, as the fixed Cd takes the place of
    // the one and the other is switched off. What remains is multiplied by 0.62, by Faux and by
    // the water factor.
    EXPECT_THAT(get(OrificeRegister::periodMassRate),
                WithinPpm(referenceLbmPerHour / referenceCd / referenceY * 0.62 * 1.25 * fw, 5));

    set(heatingValueByMass, 1);
    set(TubeRegister::heatingValue, 23000);
    device.step();
    // With a heating value by mass the energy must come from the mass of the period; multiplying
    // the volume by 23000 would give a figure of quite another size.
    EXPECT_THAT(get(periodEnergy), WithinPpm(get(periodMass) * 23000, 5));
    EXPECT_EQ(get(heatingValueByMassInUse), 1);
}

TEST_F(SuOrifice, FollowsALiveAnalysisAndReturnsToTheFixedOne)
{
    set(analyserStream, 1);
    set(liveRelativeDensity, 0.8);
    device.step();
    EXPECT_FLOAT_EQ(get(relativeDensityInUse), 0.8);
    // The base density for a relative density of 0.6 is 0.0459172651 lbm/ft3, or 0.735524 kg/m3
    // after the factor 16.01846. It grows in proportion to the relative density, so 0.8 gives
    // about 0.9807.
    EXPECT_THAT(get(baseDensity), WithinPpm(0.0459172651 * 16.01846 * 0.8 / 0.6, 10));

    set(analyserStream, 0);
    // The live value stays in its register, so a return to the reference flow proves that the
    // stream number alone decides which analysis is used.
    device.step();
    EXPECT_THAT(get(OrificeRegister::periodVolumeRate), WithinPpm(referenceScfPerHour, 5));
}

TEST_F(SuOrifice, AnEnteredAnalysisFarFrom100PercentIsNormalisedAndTold)
{
    // The old and new sums of each event that names one.
    const auto totalsTold = [&](const std::function<void()>& action) {
        const u16 before = event().sequence;
        action();
        std::vector<std::pair<float, float>> sums;
        for (u32 age = 0; event(age).sequence != before; ++age)
            if (event(age).code == TubeEvent::AnalysisTotal)
                sums.insert(sums.begin(), {event(age).oldValue.as<float>(), event(age).newValue.as<float>()});
        return sums;
    };
    const auto flagged = [&] { return alarmsOfLastPeriod().has(TubeAlarm::AnalysisTotal); };
    set(TubeRegister::fpvMethod, 12); // AGA-8 detail
    set(TubeRegister::logPeriod, 60);
    device.step(2);
    const double rate = get(OrificeRegister::periodVolumeRate);
    EXPECT_FALSE(flagged());

    // Exactly one event is expected although the faulty total lasts until the end of the log
    // period, so the change is told and not every second of it.
    EXPECT_THAT(totalsTold([&] {
                    set(methane, 10);
                    stepToEndOf(60);
                }),
                ElementsAre(Pair(100, 10)));
    EXPECT_TRUE(flagged());
    // Methane is the only component of this gas, so 10 percent scaled up to 100 is the same pure
    // methane and the rate may not move.
    EXPECT_THAT(get(OrificeRegister::periodVolumeRate), WithinPpm(rate, 1)); // the methane that was meant
    // The record of the log period that has just ended is read after one more second.
    device.step();
    EXPECT_TRUE(logRecord(0).alarms.alarms().has(TubeAlarm::AnalysisTotal));

    // A return to an acceptable total is told too, with the old and new sums, and clears the
    // alarm. The total need not be exact: 98.5 passes.
    EXPECT_THAT(totalsTold([&] {
                    set(methane, 98.5);
                    device.step(2);
                }),
                ElementsAre(Pair(10, 98.5)));
    EXPECT_FALSE(flagged());
    // Here the sum moves from 98.5 to 101.5, both close enough to 100, so nothing is told. The two
    // writes come before the step, so the run never measures with only one of them made.
    EXPECT_THAT(totalsTold([&] {
                    set(methane, 100);
                    set(ethane, 1.5);
                    device.step(2);
                }),
                IsEmpty());
}

TEST_F(SuOrifice, TakesItsGasFromTheGasFactorsWhileTheyAreOn)
{
    // Measures once with the entered gas before the gas factors take over, so that switching them
    // on is a change during a run.
    device.step();
    set(gasFactorsHeatingValue, 1); // the real heating value, here of methane
    set(gasFactorsEnabled, 1);
    device.step(2);
    EXPECT_THAT(get(heatingValueInUse), WithinPpm(methaneRealHeatingValue(), 20));
    // The same base density as for the default gas, scaled by the relative density of methane:
    // 0.735524 * 0.55478 / 0.6 is about 0.6801 kg/m3. The 500 ppm leave room for the rounded
    // relative density.
    EXPECT_THAT(get(baseDensity), WithinPpm(0.0459172651 * 16.01846 * 0.55478 / 0.6, 500));

    set(gasFactorsEnabled, 0);
    device.step();
    EXPECT_THAT(get(OrificeRegister::periodVolumeRate), WithinPpm(referenceScfPerHour, 5));
}

TEST_F(SuOrifice, AFailedGasFactorComputationKeepsTheValuesThatTheRunHad)
{
    // Clears the 21 registers from 3.21 to 3.41, which leaves a total of 0 that cannot be scaled
    // to 100 percent.
    const auto emptyAnalysis = [&] {
        for (u32 index = 21; index <= 41; ++index)
            set(3, index, 0);
    };
    const auto methaneOnly = [&] { set(methane, 100); };
    emptyAnalysis();
    set(gasFactorsHeatingValue, 1);
    set(gasFactorsEnabled, 1);
    device.step(2);
    EXPECT_EQ(get(gasFactorsStatus), GasFactorStatus::BadAnalysis); // no gas yet: the run's own values
    EXPECT_FLOAT_EQ(get(heatingValueInUse), 1000);
    EXPECT_FLOAT_EQ(get(relativeDensityInUse), 0.6);

    // A good computation has to come between the two failures: it changes the values in use from
    // the entered 1000 and 0.6 to those of methane, so the second failure can show which of the
    // two sets is kept.
    methaneOnly();
    device.step(2);
    EXPECT_EQ(get(gasFactorsStatus), GasFactorStatus::Ok);
    const double heatingValue = get(heatingValueInUse), density = get(relativeDensityInUse);
    EXPECT_THAT(heatingValue, WithinPpm(methaneRealHeatingValue(), 20));
    EXPECT_NEAR(density, 0.55478, 5e-4);

    emptyAnalysis();
    device.step(2);
    EXPECT_EQ(get(gasFactorsStatus), GasFactorStatus::BadAnalysis);
    // Compared for equality and not within a tolerance, because the values of the last good
    // computation are held and not worked out again.
    EXPECT_EQ(get(heatingValueInUse), heatingValue);
    EXPECT_EQ(get(relativeDensityInUse), density);
}

TEST_F(SuOrifice, TakesItsGasFromTheGasFactorsInMetricUnitsToo)
{
    // Only the pressure and temperature rows change. The row of the heating value stays as it was,
    // which is why the expected figure is the same as in US units.
    for (const char* line : {"2,2,0,0", "5,3,0,0"}) // kPa, deg C
        ASSERT_NE(writeRegString(at(unitsRowText), line), 0u) << line;
    // The units are saved and the device is measuring again before the conditions are written, so
    // the numbers below are meant as kPa and deg C: 60 deg F is (60 - 32) * 5 / 9 = 140 / 9.
    writeRegU8(at(saveUnitsAndReset), 1);
    device.restart();
    awaitMeasurement();
    // Base conditions of 14.73 psia and 60 deg F, flowing ones of 100 psia and 68 deg F.
    for (const auto& [reg, value] : {std::pair{DpRegister::basePressure, 101.55977},
                                     {DpRegister::baseTemperature, 140.0 / 9},
                                     {TubeRegister::fixedPressure, 689.4757},
                                     {TubeRegister::fixedTemperature, 20},
                                     {gasFactorsHeatingValue, 1},
                                     {gasFactorsEnabled, 1}})
        set(reg, value);
    device.step(2);
    EXPECT_THAT(get(heatingValueInUse), WithinPpm(methaneRealHeatingValue(), 20));
}

TEST_F(SuOrifice, GivesTheSpeedOfSoundInTheUnitOfItsVelocityRow)
{
    const double reference = referenceRow("methane").number("sound_m_s"); // at 60 deg F and 1000 psia
    set(speedOfSoundEnabled, 1);
    set(TubeRegister::fixedPressure, 1000);
    set(TubeRegister::fixedTemperature, 60);
    device.step();
    EXPECT_NEAR(get(speedOfSound), reference, 1e-3); // the velocity row of a new run is in m/s

    ASSERT_NE(writeRegString(at(unitsRowText), "34,27,2,2020"), 0u); // ft/s
    // Pressure, temperature and the enabling switch are not written again, so the second reading
    // also depends on the save leaving the settings alone. One m/s is 3.28084 ft/s, and the
    // tolerance grows by about the same factor.
    writeRegU8(at(saveUnitsAndReset), 1);
    device.step();
    EXPECT_NEAR(get(speedOfSound), reference * 3.28084, 3e-3);
}

TEST_F(SuOrifice, GivesTheSameAmountsInMetricUnits)
{
    // Called once for each system of units. The write to saveUnitsAndReset makes the totals start
    // from zero, so both calls accumulate the same ten seconds. The gauge input brings the
    // barometric pressure into the result, and the downstream tap the differential, so their
    // conversions are tested as well.
    const auto measureTenSeconds = [&] {
        set(TubeRegister::options1992, 0x08); // tapped downstream
        set(TubeRegister::factors1992, 0x32);
        set(gaugeInput, 1);
        writeRegU8(at(saveUnitsAndReset), 1);
        device.step(10);
        return std::array{get(accumulatedVolume), get(accumulatedMass), get(accumulatedEnergy),
                          get(DifferentialResults::shownFlowRate)};
    };
    set(TubeRegister::fixedTemperature, 104);
    // The flowing temperature of 104 deg F, 40 deg C, lies away from the reference temperature of
    // 20 deg C, so the expansion of plate and pipe plays a part and its coefficients are tested
    // too.
    const auto us = measureTenSeconds();

    // Row, class, unit and flags: mm, bar, mbar, kPa, deg C, Pa s, lbm/ft3, MJ/m3, kg, m3, m3/s, km3/hr, MJ.
    for (const char* line : {"1,1,0,0", "2,2,5,0", "3,2,2,0", "4,2,0,0", "5,3,0,0", "6,4,0,0", "7,5,2,0", "8,6,1,0",
                             "9,7,0,0", "11,9,0,0", "13,9,0,0", "16,10,0,2000", "18,10,0,2000", "19,10,0,2020",
                             "20,10,0,2522", "26,11,0,0", "28,11,0,0", "56,2,2,0"})
        ASSERT_NE(writeRegString(at(unitsRowText), line), 0u) << line;
    // The default US settings restated in the new units. An expansion coefficient per deg C is 1.8
    // times the one per deg F, so 16.65 stands for 9.25 and 11.16 for 6.2. The heating value is
    // 1000 Btu/ft3: 1055.056 / 0.02831685 gives 37258.95 kJ/m3, or 37.25895 MJ/m3.
    const struct {
        AppRegister reg;
        double value;
    } settings[] = {{DpRegister::orificeDiameter, 25.4},
                    {DpRegister::pipeDiameter, 2.067 * 25.4},
                    {OrificeRegister::fixedDp, 50 * 2.4884},
                    {TubeRegister::fixedPressure, 6.894757},
                    {TubeRegister::fixedTemperature, 40},
                    {DpRegister::baseTemperature, 140.0 / 9},
                    {DpRegister::basePressure, 1.0155977},
                    {TubeRegister::barometricPressure, 101.55977},
                    {TubeRegister::orificeExpansion, 16.65},
                    {TubeRegister::pipeExpansion, 11.16},
                    {DpRegister::orificeReferenceTemperature, 20},
                    {DpRegister::pipeReferenceTemperature, 20},
                    {DpRegister::viscosity, 1.0268e-5},
                    {TubeRegister::heatingValue, 37.25895}};
    // These plain numbers are written before the second save, which must not convert them;
    // otherwise the metric run would measure another flow.
    for (const auto& [reg, value] : settings)
        set(reg, value);
    const auto metric = measureTenSeconds();

    // Makes sure that gas was counted at all, more than 50 standard cubic feet, so the ratios
    // below compare real amounts.
    EXPECT_GT(us[0], 0.05);
    // The factors follow from the units of the two runs: 1000 ft3 to 28.31685 m3, a short ton to
    // 907.1847 kg, 1000 Btu to 1.055056 MJ, and MSCF a day to thousands of m3 an hour.
    EXPECT_THAT(metric[0], WithinPpm(us[0] * 28.31685, 5));
    EXPECT_THAT(metric[1], WithinPpm(us[1] * 907.1847, 5));
    EXPECT_THAT(metric[2], WithinPpm(us[2] * 1.055056, 5));
    EXPECT_THAT(metric[3], WithinPpm(us[3] * 0.02831685 / 24, 5));
}

TEST_F(SuOrifice, BadInputsRaiseAnAlarmAndSpoilNoTotal)
{
    using enum TubeAlarm;
    // The flag tells errors that stop the flow from those where a substitute lets it go on. A
    // differential of 3000 inches of water is about 108 psi, more than the static pressure of 100
    // psia, yet the flow continues; at 20000 it stops. An orifice of 3 inches is wider than its
    // pipe of 2.067.
    const struct {
        AppRegister reg;
        double value;
        TubeAlarm alarm;
        bool flows;
    } cases[] = {
        {TubeRegister::fixedPressure, -5, CalculationError, false},
        {TubeRegister::fixedTemperature, -500, CalculationError, false},
        {OrificeRegister::fixedDp, 20000, CalculationError, false},
        {OrificeRegister::fixedDp, 3000, CalculationError, true},
        {DpRegister::orificeDiameter, 3, CalculationError, true},
    };
    const auto totals = [&] {
        return std::array{get(accumulatedVolume), get(accumulatedMass), get(accumulatedEnergy),
                          get(monthVolumeSinceReset), get(accumulatedMassInPeriodUnits)};
    };
    // Settings that no calculation can use are refused where they are stored.
    for (const auto& [reg, value] : {std::pair{OrificeRegister::fixedDp, NAN},
                                     {OrificeRegister::fixedDp, INFINITY},
                                     {TubeRegister::relativeDensity, NAN},
                                     {TubeRegister::relativeDensity, 0.0},
                                     {DpRegister::basePressure, 0.0},
                                     {DpRegister::basePressure, INFINITY},
                                     {TubeRegister::fixedPressure, NAN},
                                     {TubeRegister::fixedTemperature, NAN},
                                     {TubeRegister::heatingValue, NAN},
                                     {DpRegister::viscosity, NAN},
                                     {TubeRegister::fpvMethod, 7.0}}) {
        const double good = get(reg);
        // A refused write returns 0 bytes and must leave the old value in place. The comparison
        // below would also catch a stored NaN, since NaN equals nothing.
        EXPECT_EQ(writeRegDouble(at(reg), value), 0u) << int{reg.array} << '.' << reg.index << " = " << value;
        EXPECT_EQ(get(reg), good);
    }
    for (const auto& [reg, value, alarm, flows] : cases) {
        SCOPED_TRACE(testing::Message() << int{reg.array} << '.' << reg.index << " = " << value);
        const double good = get(reg);
        const auto before = totals();
        set(reg, value);
        device.step(2);
        EXPECT_TRUE(alarmsOfLastPeriod().has(alarm));
        // While there is flow all five totals must grow; without it they must stay exactly as they
        // were, so not even a tiny amount may be added.
        if (flows)
            EXPECT_THAT(totals(), testing::Pointwise(testing::Gt(), before));
        else
            EXPECT_EQ(totals(), before);

        set(reg, good);
        device.step(2);
        EXPECT_FALSE(alarmsOfLastPeriod().has(alarm));
        EXPECT_THAT(get(DifferentialResults::flowRate), WithinPpm(referenceScfPerHour, 5));
    }

    set(TubeRegister::resetLog, 1);
    // A sum that has once taken in a NaN or an infinity stays spoilt, so finite values here show
    // that the bad seconds above did not reach these results.
    device.step(2);
    for (const u32 array : {200, 201, 202, 204, 205, 206, 210, 211, 212, 213})
        EXPECT_TRUE(std::isfinite(get(array, 0))) << array;
    EXPECT_TRUE(std::isfinite(get(TubeRegister::minuteVolumeTotal)));
}

TEST_F(SuOrifice, ReplacesWhatDescribesNoOrifice)
{
    set(DpRegister::orificeDiameter, 3);
    device.step();
    // The reading equals 4.026 without any expansion because the flowing temperature of 68 deg F
    // is also the reference temperature.
    EXPECT_FLOAT_EQ(get(flowingPipeDiameter), 4.026);
    // The bore is replaced along with the pipe: 3 inches would have nine times the area of the 1
    // inch plate, but this rate is a little below the reference of about 870 lbm/h.
    EXPECT_THAT(get(OrificeRegister::periodMassRate), WithinPpm(838.17785, 5));

    set(DpRegister::orificeDiameter, 1);
    set(OrificeRegister::fixedDp, 3000);
    // The differential exceeds the static pressure, where the expansion factor has no meaning;
    // either method then uses 1 and raises the alarm.
    for (const int method : {9, 10}) {
        set(TubeRegister::calcMethod, method);
        device.step();
        EXPECT_EQ(get(expansionFactor), 1);
        EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
    }
}

TEST_F(SuOrifice, TheFixedDifferentialStandsInForAFailedTransmitter)
{
    // Input 1 is the differential. The water content register merely serves as a source that the
    // test can write to.
    connect(1, at(fixedWaterContent));
    set(dpHighErrorLimit, 100);
    set(dpLowErrorLimit, 1);
    set(fixedDpOnError, 1);
    // The limits themselves still count as good: 100 and 1 are used as read, while 100.5 and 0 lie
    // outside and give way to the fixed 50. The readings are exact in binary, so they can be
    // compared for equality.
    for (const auto& [reading, used] : {std::pair{100.0, 100}, {100.5, 50}, {0.0, 50}, {1.0, 1}}) {
        set(fixedWaterContent, reading);
        device.step();
        EXPECT_EQ(get(OrificeRegister::periodDp), used);
        EXPECT_EQ(get(failedInputs), used != reading ? 0x20 : 0);
    }

    // A source that does not answer holds the inputs after seven seconds.
    connect(1, {200, 7, 0});
    // Six silent seconds pass without an event and the seventh brings both, in this order;
    // splitting the steps this way pins the delay exactly.
    EXPECT_THAT(eventsOf([&] { device.step(6); }), IsEmpty());
    EXPECT_THAT(eventsOf([&] { device.step(); }), ElementsAre(50, 165));
    device.step(5);
    EXPECT_THAT(get(OrificeRegister::periodVolumeRate), WithinPpm(referenceScfPerHour, 5));
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::InputFaults));
}

// A differential from a register that cannot be read has failed: the last good one stands in.
TEST_F(SuOrifice, ADifferentialThatCannotBeReadHasFailed)
{
    connect(1, at(fixedWaterContent));
    set(fixedWaterContent, 87.25);
    device.step();
    const RegAddr unreadable[] = {{200, 7, 0}, at(3, 60000), at(5, 0)};
    // Each source gets a single second, so the failure lasts three in all, short of the seven
    // after which the inputs are held. The option to use the fixed differential is not set here,
    // so 87.25 has to survive from the one good second before the loop.
    for (const RegAddr source : unreadable) {
        SCOPED_TRACE(testing::Message() << int{source.app} << "." << int{source.array} << "." << source.index);
        connect(1, source);
        device.step();
        EXPECT_EQ(get(OrificeRegister::periodDp), 87.25);
        EXPECT_EQ(get(failedInputs), 0x20);
    }
}

TEST_F(SuOrifice, MeasuresAtTheFixedValuesWhileATransmitterIsSilent)
{
    // Each case names the input, the register that normally feeds it, the option that selects the
    // fixed value on an error, and the indexes of its low and high error limits in array 32.
    const struct {
        u32 input;
        RegAddr source;
        u32 optionArray, optionIndex, lowLimit, highLimit;
    } cases[] = {{1, at(OrificeRegister::fixedDp), 6, 6, 17, 16}, {0, at(TubeRegister::fixedPressure), 0, 68, 13, 12}};
    for (const auto& [input, source, optionArray, optionIndex, lowLimit, highLimit] : cases) {
        SCOPED_TRACE(testing::Message() << "input 4." << input);
        set(32, lowLimit, -1); // the silent source's 0 lies within the error limits
        set(32, highLimit, 5000);
        set(optionArray, optionIndex, 1);
        connect(input, {200, 7, 0});
        device.step(10);
        ASSERT_EQ(get(heldForFailure), 1);
        EXPECT_THAT(get(OrificeRegister::periodVolumeRate), WithinPpm(referenceScfPerHour, 5));

        // Connecting the input to its own fixed value again ends the failure. The hold must be
        // released before the next case, or that case would find it already set and prove nothing
        // about its own input.
        connect(input, source);
        device.step(10);
        ASSERT_EQ(get(heldForFailure), 0);
    }
}

TEST_F(SuOrifice, APowerCutCostsNoSecondThatWasMeasured)
{
    set(TubeRegister::logPeriod, 60);
    // The first of these registers, 7.6, is the accumulated volume as stored.
    expectCutsLoseNothing({{7, 6}, {7, 7}, {7, 21}, {7, 22}}, 60);
}

} // namespace
} // namespace qd::test
