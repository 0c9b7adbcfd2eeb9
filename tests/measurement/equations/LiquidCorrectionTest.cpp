/*
 * Exercises the volume correction of liquids in three layers: the rounding and unit helpers, the
 * correction itself, and the functions that turn one period's input into volumes and mass.
 * Correction drives the middle layer: it sets the flowing conditions, puts the known density into
 * the state and lets correctLiquid work out the factors and, where it gives one, the other
 * density. State, limits and events outlive a call, so consecutive calls on one object act as
 * consecutive periods. The conditions have to be set again before a new period whenever the last
 * one may have held them to a limit.
 */
#include "measurement/equations/LiquidCorrection.h"
#include "measurement/equations/LiquidNumbers.h"
#include "measurement/equations/LiquidPeriod.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace qd {
namespace {

constexpr double atmosphericPsia = 14.7;

/// A meter run's correction at flowing conditions, with the state and latches it keeps from period to period.
struct Correction {
    LiquidMethod method;
    LiquidLimits limits;
    LiquidEvents events;
    LiquidState state;

    Correction(LiquidProduct product, double degF, double psia, double vaporPsia = 0)
    {
        method.product = product;
        at(degF, psia, vaporPsia);
    }

    // Sets the conditions only; densities, events and latches stay as the last correction left
    // them. A correction that holds a temperature or pressure writes the limit back into the
    // state, so without a new call here the next period would start from 302 and not from 350 deg
    // F.
    void at(double degF, double psia, double vaporPsia = 0)
    {
        const LiquidConditions conditions = liquidConditions(degF, psia, vaporPsia, atmosphericPsia);
        state.temperature90 = conditions.temperature90;
        state.temperature68 = conditions.temperature68;
        state.pressure = conditions.pressure;
        state.staticPsia = static_cast<float>(psia);
        state.vaporPressurePsi = static_cast<float>(vaporPsia);
    }

    VolumeCorrectionError fromBase(double kgPerM3)
    {
        state.baseDensity = kgPerM3;
        // The tests read limits and events back from the members, so the correction has to work on
        // these objects and not on copies.
        return correctLiquid(LiquidDirection::BaseToFlowing, {method, limits, events}, state);
    }

    VolumeCorrectionError fromObserved(double kgPerM3)
    {
        state.flowingDensity = kgPerM3;
        return correctLiquid(LiquidDirection::ObservedToBase, {method, limits, events}, state);
    }
};

// The reference figures are rounded to six decimals, so each may be off by 0.5e-6 and the product
// of two by about 1e-6, which the tolerance has to cover.
void expectFactor(double value, double expected, const char* what)
{
    EXPECT_NEAR(value, expected, 1.5e-6) << what;
}

void expectDensity(double value, double expected, const char* what)
{
    EXPECT_NEAR(value / expected, 1, 0.5e-6) << what << ": " << value << " for " << expected;
}

TEST(LiquidNumbers, RoundAsFixedPointTextAndKeepTheSignOfNegativeBases)
{
    // Twelve decimals and minus one both come back as nine: the digits 012 in the tenth to twelfth
    // places are dropped.
    EXPECT_EQ(roundToDecimals(2.123456789012345, 12), 2.123456789);
    EXPECT_EQ(roundToDecimals(2.123456789012345, -1), 2.123456789);
    EXPECT_EQ(roundToDecimals(2.5, 0), 2);      // the exact binary value, to nearest even at a tie
    EXPECT_EQ(roundToDecimals(0.125, 2), 0.12); // 0.125 is exact: a tie
    EXPECT_EQ(roundToDecimals(1.005, 2), 1);    // 1.005 is stored a little below
    EXPECT_EQ(roundFloatDigits(999.0160002), 999.016);
    EXPECT_EQ(roundFloatDigits(0.1f), 0.1);
    EXPECT_EQ(roundFloatDigits(5e7), 5e7);
    // An unset vapour pressure and values that are not finite pass unchanged.
    EXPECT_EQ(roundFloatDigits(0), 0);
    EXPECT_TRUE(std::isnan(roundFloatDigits(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(roundFloatDigits(-std::numeric_limits<double>::infinity()), -std::numeric_limits<double>::infinity());

    EXPECT_EQ(powSigned(-2, 2), 4);
    EXPECT_EQ(powSigned(-2, 3), -8);
    EXPECT_EQ(powSigned(-2, -2), 0.25);
    // std::pow gives NaN for a negative base with a fractional exponent. Here the result is the
    // root of 8 with the sign put back, whereas whole exponents follow the usual signs.
    EXPECT_DOUBLE_EQ(powSigned(-8, 1.0 / 3), -2);
    EXPECT_EQ(powSigned(-8, 0), 1);
    EXPECT_EQ(powSigned(3, 1), 3);

    EXPECT_NEAR(convertIts90ToIpts68(60), 60.0068748977356, 1e-12);
    // API gravity is 141.5 / relative density - 131.5, so a density of zero would divide by zero;
    // the quotient counts as zero instead. The other way, 60 API is 141.5 / 191.5 x 999.016 =
    // 738.1763 kg/m3.
    EXPECT_EQ(apiGravityFromKgPerM3(0), -131.5);
    EXPECT_NEAR(kgPerM3FromApiGravity(60), 738.1763, 1e-4);
    EXPECT_NEAR(apiGravityFromKgPerM3(kgPerM3FromApiGravity(35)), 35, 1e-12);
}

TEST(LiquidCorrection, CorrectsEachCommodityGroupToTheReferenceFigures)
{
    // The two factors tie the densities together: 865.0 x 0.979821 x 1.001655 = 848.948 for the
    // crude from its base, and 850.0 / (0.983840 x 1.002711) = 861.626 for the observed one.
    const struct {
        const char* what;
        LiquidProduct product;
        bool observed; ///< the density is at flowing conditions, else at base
        double density, degF, psia;
        double base, flowing, ctl, cpl;
    } cases[] = {
        {"crude, observed", LiquidProduct::CrudeOil, true, 850.0, 95, 514.7, 861.6258, 850.0, 0.983840, 1.002711},
        {"crude, base", LiquidProduct::CrudeOil, false, 865.0, 104, 314.7, 865.0, 848.9478, 0.979821, 1.001655},
        {"gasoline at 60 API", LiquidProduct::Gasoline, false, kgPerM3FromApiGravity(60), 120, 214.7,
         kgPerM3FromApiGravity(60), 708.9615, 0.958520, 1.001985},
        {"water", LiquidProduct::Water, false, 999.0, 80, 114.7, 999.0, 996.8980, 0.997587, 1.000310},
        // Above 40 deg C water has an equation of its own: 980.656 kg/m3 at 65.5556 deg C.
        {"hot water", LiquidProduct::Water, false, 999.0, 150, 114.7, 999.0, 980.9600, 0.981622, 1.000326},
    };
    for (const auto& c : cases) {
        Correction run(c.product, c.degF, c.psia);
        EXPECT_EQ(c.observed ? run.fromObserved(c.density) : run.fromBase(c.density), VolumeCorrectionError::None);
        expectDensity(run.state.baseDensity, c.base, c.what);
        expectDensity(run.state.flowingDensity, c.flowing, c.what);
        expectFactor(run.state.ctl, c.ctl, c.what);
        expectFactor(run.state.cpl, c.cpl, c.what);
        expectFactor(run.state.ctpl, c.ctl * c.cpl, c.what);
        EXPECT_FALSE(run.state.notConverged) << c.what;
        EXPECT_TRUE(run.events.empty()) << c.what;
    }

    Correction crude(LiquidProduct::CrudeOil, 95, 514.7);
    crude.fromObserved(850.0);
    expectFactor(crude.state.ctpl, 0.986507, "crude CTPL");
    // Fp is per 100000 psi: at 500 psi above the atmosphere, CPL = 1 / (1 - 0.540717 x 500 /
    // 100000) = 1.002711, as in the first case above.
    expectFactor(crude.state.fp, 0.540717, "crude Fp");

    Correction special(LiquidProduct::SpecialApplication, 150, 614.7);
    special.method.calculatedAlpha60 = false;
    special.state.userAlpha60 = 0.0005f;
    EXPECT_EQ(special.fromBase(800.0), VolumeCorrectionError::None);
    expectFactor(special.state.ctl, 0.954438, "special CTL");
    expectFactor(special.state.cpl, 1.004993, "special CPL");
}

// Goes from a known base density to the flowing one and back, so no reference figures are needed:
// whatever the factors are, the iteration has to undo them.
TEST(LiquidCorrection, TheIterationFromTheObservedDensityReturnsTheBaseDensityOfEveryProduct)
{
    const struct {
        LiquidProduct product;
        double base;
    } cases[] = {
        {LiquidProduct::CrudeOil, 880},           {LiquidProduct::FuelOil, 960},  {LiquidProduct::JetFuel, 800},
        {LiquidProduct::TransitionDiesel, 780},   {LiquidProduct::Gasoline, 720}, {LiquidProduct::LubeOil, 880},
        {LiquidProduct::SpecialApplication, 850}, {LiquidProduct::Water, 999.0}};
    // At 250 deg F the lighter products are observed in the lightest density band.
    for (const auto& c : cases) {
        for (const double degF : {20.0, 140.0, 250.0}) {
            Correction run(c.product, degF, 900);
            run.method.calculatedAlpha60 = c.product != LiquidProduct::SpecialApplication;
            run.state.userAlpha60 = 0.0006f;
            run.fromBase(c.base);
            const double flowing = run.state.flowingDensity;
            run.fromObserved(flowing);
            EXPECT_FALSE(run.state.notConverged) << static_cast<int>(c.product) << " at " << degF;
            expectDensity(run.state.baseDensity, c.base, "base density found again");
        }
    }
}

TEST(LiquidCorrection, StepsTheIterationByTheProductsDensityBand)
{
    // Gasoline's alpha60 = K0 / rho^2 + K1 / rho falls about 1.53 times as fast as rho rises at 700 kg/m3:
    // rho dalpha/drho = -(2 K0 / rho^2 + K1 / rho) = -1.134e-3 for alpha60 = 7.41e-4. Lube oil's K1 / rho alone
    // falls as fast as rho rises.
    const struct {
        // The previous factor is handed back where the density is in no band, as at 600 kg/m3,
        // below the lightest band's 610.6. A special application gives 0 even after 1.5.
        LiquidProduct product;
        double rho, previous, dAlpha;
    } cases[] = {
        {LiquidProduct::CrudeOil, 700, 0, 2.0},     {LiquidProduct::LubeOil, 900, 0, 1.0},
        {LiquidProduct::Gasoline, 610.6, 0, 1.5},   {LiquidProduct::Gasoline, 700, 0, 1.5},
        {LiquidProduct::JetFuel, 770.352, 0, 8.5},  {LiquidProduct::TransitionDiesel, 780, 0, 8.5},
        {LiquidProduct::JetFuel, 787.5195, 0, 2.0}, {LiquidProduct::FuelOil, 838.3127, 0, 1.3},
        {LiquidProduct::FuelOil, 1000, 0, 1.3},     {LiquidProduct::FuelOil, 1163.5, 1.3, 1.3},
        {LiquidProduct::Gasoline, 600, 8.5, 8.5},   {LiquidProduct::SpecialApplication, 700, 1.5, 0},
        {LiquidProduct::Water, 999, 0, 0},
    };
    // The density picks the band, not the product alone: jet fuel at 770.352 gets the same 8.5 as
    // transition diesel at 780. A density on an edge belongs to the band above it, so 787.5195
    // already gives 2.0.
    for (const auto& c : cases)
        EXPECT_EQ(densityDerivativeFactor(c.product, c.rho, c.previous), c.dAlpha)
            << static_cast<int>(c.product) << " at " << c.rho;
}

TEST(LiquidCorrection, ConvergesWhetherOrNotEachFactorEntersTheCombinedOne)
{
    for (const bool useCpl : {true, false}) {
        Correction run(LiquidProduct::CrudeOil, 95, 514.7);
        // Leaving CPL out changes only the combined factor. The search for the base density still
        // uses both: with CTL alone it would end at 850 / 0.983840 = 863.96.
        run.method.useCpl = useCpl;
        run.fromObserved(850.0);
        EXPECT_FALSE(run.state.notConverged);
        expectDensity(run.state.baseDensity, 861.6258, "base density");
        expectFactor(run.state.ctpl, useCpl ? 0.986507 : 0.983840, "CTPL");
    }
}

TEST(LiquidCorrection, LimitsTheTemperatureOrKeepsItAndReportsEachExcursionOnce)
{
    // 302 deg F is the upper limit. When the temperature is held, the CTL is that of 302 and the
    // event reports the 350 that came in; when it is kept, the CTL is that of 350 and the event
    // reports the limit.
    const struct {
        bool keep;
        double ctl;
        float reported;
    } cases[] = {{false, 0.895616, 350}, {true, 0.874518, 302}};
    for (const auto& c : cases) {
        Correction run(LiquidProduct::CrudeOil, 350, 100);
        run.method.keepOutOfRange = c.keep;
        run.fromBase(900);
        expectFactor(run.state.ctl, c.ctl, "CTL at 350 deg F");
        EXPECT_EQ(run.state.temperature90, c.keep ? 350 : 302);
        ASSERT_EQ(run.events.size(), 1u);
        EXPECT_EQ(run.events[0].code, LiquidEvent::Temperature);
        EXPECT_EQ(run.events[0].oldValue, 302); // nothing passed before: the limit
        EXPECT_EQ(run.events[0].newValue, c.reported);

        run.at(350, 100);
        run.fromBase(900);
        EXPECT_EQ(run.events.size(), 1u) << "a second period outside records nothing";
        run.at(100, 100);
        run.fromBase(900);
        ASSERT_EQ(run.events.size(), 2u);
        EXPECT_EQ(run.events[1].code, LiquidEvent::TemperatureBack);
        EXPECT_EQ(run.events[1].newValue, 100);
        EXPECT_FALSE(run.limits.temperature.latches.any());
    }
    // The passes of the iteration see the temperature as held, and record no return to the range.
    Correction observed(LiquidProduct::CrudeOil, 350, 100);
    observed.method.keepOutOfRange = false;
    observed.fromObserved(850);
    // Without this the second period would begin at the 302 left by the first, and would not test
    // a second excursion.
    observed.at(350, 100);
    observed.fromObserved(850);
    ASSERT_EQ(observed.events.size(), 1u);
    EXPECT_EQ(observed.events[0].code, LiquidEvent::Temperature);
    EXPECT_FALSE(observed.state.notConverged);
}

TEST(LiquidCorrection, HoldsAnObservedDensityBeyondItsGroupsRange)
{
    // At 60 deg F and atmospheric pressure both factors are practically 1, so an observed 1201.8
    // would lead to about the same base density. The base density has a smaller maximum of its
    // own, 1163.5, so the two are held separately.
    Correction run(LiquidProduct::CrudeOil, 60, atmosphericPsia);
    run.method.keepOutOfRange = false;
    run.fromObserved(1300);
    ASSERT_EQ(run.events.size(), 1u);
    EXPECT_EQ(run.events[0].code, LiquidEvent::ObservedDensity);
    EXPECT_FLOAT_EQ(run.events[0].newValue, 1201.8f);
    EXPECT_EQ(run.state.flowingDensity, 1201.8);
    EXPECT_LE(run.state.baseDensity, 1163.5);
}

TEST(LiquidCorrection, ASpecialApplicationWithoutItsAlpha60IsAnError)
{
    Correction run(LiquidProduct::SpecialApplication, 100, 100);
    EXPECT_EQ(run.fromBase(800), VolumeCorrectionError::MissingAlpha60);
    EXPECT_EQ(run.state.error, VolumeCorrectionError::MissingAlpha60);
    // On an error the factor is a neutral 1 and both densities are cleared, the 800 put in
    // included, so the error has to be looked at before a density is used.
    EXPECT_EQ(run.state.ctpl, 1);
    EXPECT_EQ(run.state.baseDensity, 0);
    EXPECT_EQ(run.state.flowingDensity, 0);

    // Its alpha60 is held to the standard's range, in the setting itself.
    run.method.calculatedAlpha60 = false;
    run.method.keepOutOfRange = false;
    run.state.userAlpha60 = 0.002f;
    EXPECT_EQ(run.fromBase(800), VolumeCorrectionError::None);
    EXPECT_EQ(run.state.userAlpha60, 0.00093f);
    EXPECT_EQ(run.events.at(0).code, LiquidEvent::Alpha60);
}

TEST(NglCorrection, CorrectsToTheReferenceFigures)
{
    const double base = kgPerM3FromRelativeDensity(0.5070);
    Correction run(LiquidProduct::NglLpg, 90, 400, 150);
    EXPECT_EQ(run.fromBase(base), VolumeCorrectionError::None);
    expectFactor(run.state.ctl, 0.948600, "CTL from base");
    expectFactor(run.state.cpl, 1.012560, "CPL from base");
    // From a base density NGL gets factors but no flowing density. liquidPeriodVolumes takes the
    // zero as a sign to use base density times CTPL.
    EXPECT_EQ(run.state.flowingDensity, 0);
    EXPECT_EQ(run.state.alpha60, 0);

    EXPECT_EQ(run.fromObserved(480.0), VolumeCorrectionError::None);
    expectDensity(run.state.baseDensity, 506.1015, "base from observed");
    expectFactor(run.state.ctl, 0.948485, "CTL from observed");
    EXPECT_EQ(run.state.flowingDensity, 480.0);
    EXPECT_TRUE(run.events.empty());
}

TEST(NglCorrection, ChoosesTheBracketingFluidsAndReportsALightProductOnce)
{
    // The product is placed between two reference fluids by its relative density. 0.5070 lies just
    // under 0.507025 and takes it as the heavier fluid; 0.5071 lies just over and takes it as the
    // lighter. Beyond the ends the outermost pair stays: 0.7 is above both of its fluids, 0.32
    // below both.
    const struct {
        double rd60;
        double lighter, heavier;
    } cases[] = {{0.5070, 0.470381, 0.507025},
                 {0.5071, 0.507025, 0.562827},
                 {0.7, 0.664064, 0.688039},
                 {0.32, 0.325022, 0.355994}};
    for (const auto& c : cases) {
        Correction run(LiquidProduct::NglLpg, 60, 200);
        run.fromBase(c.rd60 * waterAt60DegFKgPerM3);
        EXPECT_EQ(run.state.ngl.lighter.rd60, c.lighter) << c.rd60;
        EXPECT_EQ(run.state.ngl.heavier.rd60, c.heavier) << c.rd60;
    }
    Correction light(LiquidProduct::NglLpg, 60, 200);
    light.fromBase(0.32 * waterAt60DegFKgPerM3);
    ASSERT_FALSE(light.events.empty());
    EXPECT_EQ(light.events[0].code, LiquidEvent::NglBaseRelativeDensity);
    EXPECT_FLOAT_EQ(light.events[0].newValue, 0.325022f); // kept, and the limit reported
}

TEST(NglCorrection, TakesTheCompressibilityAtTheNearestHalfDegree)
{
    // 15.26 is 30.52 half degrees, so 31 of them and 15.5; -3.8 is -7.6, so -8 and -4.0. Cutting
    // off the fraction would give 15.0 and -3.5.
    const struct {
        double degF, sameAs;
    } cases[] = {{15.26, 15.5}, {-3.8, -4.0}, {40.2, 40.0}};
    for (const auto& c : cases) {
        Correction run(LiquidProduct::NglLpg, c.degF, 300, 100);
        run.fromBase(520);
        Correction same(LiquidProduct::NglLpg, c.sameAs, 300, 100);
        same.fromBase(520);
        EXPECT_EQ(run.state.cpl, same.state.cpl) << c.degF;
        EXPECT_EQ(run.state.ngl.compressA, same.state.ngl.compressA) << c.degF;
    }
}

TEST(LiquidPeriod, TakesThePressureAboveTheVapourOrAtmosphericPressure)
{
    const struct {
        // The correction works with chainPsi, the static pressure less the greater of vapour and
        // atmospheric pressure: 400 - 150 = 250, but 100 - 14.7 = 85.3, and 0 where 120 - 150
        // would be negative. Afterwards plain gauge pressure takes its place: 400 - 14.7 = 385.3.
        double psia, vaporPsia, chainPsi, afterPsi;
        bool below;
    } cases[] = {
        {514.7, 0, 500, 500, false},   // no vapour pressure: gauge
        {400, 150, 250, 385.3, false}, // above the atmosphere: the vapour pressure counts
        {100, 5, 85.3, 85.3, false},   // below it: the atmosphere does
        {120, 150, 0, 105.3, true},    // below the vapour pressure
    };
    for (const auto& c : cases) {
        const LiquidConditions conditions = liquidConditions(60, c.psia, c.vaporPsia, atmosphericPsia);
        EXPECT_NEAR(conditions.pressure, c.chainPsi, 1e-9) << c.psia;
        EXPECT_EQ(conditions.belowVaporPressure, c.below) << c.psia;
        EXPECT_NEAR(pressureAfterCorrection(conditions.pressure, conditions, c.psia, atmosphericPsia), c.afterPsi,
                    1e-9);
    }
    // A pressure that the correction held to its limit stands.
    const LiquidConditions high = liquidConditions(60, 2100, 50, atmosphericPsia);
    Correction run(LiquidProduct::CrudeOil, 60, 2100, 50);
    run.method.keepOutOfRange = false;
    run.fromBase(850);
    EXPECT_EQ(run.state.pressure, 1500);
    // The correction started from 2100 - 50 = 2050 psi and held it to 1500. A held pressure is
    // kept, where an untouched one would have become 2085.3 psi gauge.
    EXPECT_EQ(pressureAfterCorrection(run.state.pressure, high, 2100, atmosphericPsia), 1500);
}

TEST(LiquidPeriod, ChoosesTheDirectionFromTheDensitySource)
{
    EXPECT_EQ(liquidDirection(true, false, 15, 14.73f), LiquidDirection::ObservedToBase);
    EXPECT_EQ(liquidDirection(false, true, 60, 14.696f), LiquidDirection::ObservedToBase);
    EXPECT_EQ(liquidDirection(false, false, 60, 14.696f), LiquidDirection::BaseToFlowing);
    // Without either flag the known density is taken as a base density, and that works at 60 and
    // 14.696; at 14.73 no correction is made.
    EXPECT_EQ(liquidDirection(false, false, 60, 14.73f), LiquidDirection::None);
}

TEST(LiquidPeriod, GivesTheStandardVolumesAndTheMassOfASecond)
{
    constexpr double cubicMetresPerGallon = 0.003785411784;
    constexpr double kgPerUsTon = 907.18474;
    Correction crude(LiquidProduct::CrudeOil, 104, 314.7);
    crude.fromBase(865.0);
    LiquidVolumeInputs in{.quantity = 50,
                          .flowingKgPerM3 = crude.state.flowingDensity,
                          .baseKgPerM3 = crude.state.baseDensity,
                          .ctpl = crude.state.ctpl,
                          .meterCorrectionFactor = 1.0025,
                          .swPercent = 2,
                          .standardToCubicMetres = cubicMetresPerGallon,
                          .kgToMass = 1 / kgPerUsTon};
    const LiquidVolumes second = liquidPeriodVolumes(in);
    EXPECT_TRUE(second.valid);
    EXPECT_EQ(second.indicated, 50);
    // CTPL is 0.981443 and the volumes follow from one another: 50 x 0.981443 = 49.0721, x 1.0025
    // = 49.1948 gross, x 0.98 = 48.2109 net, and the remaining 0.9839 is sediment and water.
    EXPECT_NEAR(second.indicatedStandard, 49.07213, 5e-5);
    EXPECT_NEAR(second.grossStandard, 49.19481, 5e-5);
    EXPECT_NEAR(second.netStandard, 48.21091, 5e-5);
    EXPECT_NEAR(second.sw, 0.98390, 5e-5);
    // Mass comes from the gross standard volume at base density: 49.19481 x 0.003785412 x 865 /
    // 907.18474 = 0.177563 tons in the second.
    EXPECT_NEAR(second.mass * 86400, 15341.45, 0.01); // USton/d
    EXPECT_NEAR(second.mass * 60, 10.65379, 5e-5);    // a minute's record

    // Standard volumes are in their own units: gallons indicated, barrels standard.
    in.indicatedToStandard = 1 / 42.0;
    // standardToCubicMetres still has the gallon's value, so the mass below shrinks by 42 as well.
    // For a true mass both factors have to name the same standard unit.
    EXPECT_NEAR(liquidPeriodVolumes(in).grossStandard * 3600, 4216.698, 5e-3);
    EXPECT_NEAR(liquidPeriodVolumes(in).mass * 86400, 15341.45 / 42, 0.01) << "mass from the standard units";
}

TEST(LiquidPeriod, TakesAMassInputAtTheFlowingDensity)
{
    LiquidVolumeInputs in{.input = LiquidFlowInput::PulseMass,
                          .quantity = 800,
                          .flowingKgPerM3 = 800,
                          .baseKgPerM3 = 820,
                          .ctpl = 0.975,
                          .cubicMetresToIndicated = 264.1720524};
    // 800 kg at 800 kg/m3 is one cubic metre. With 820 x 0.975 = 799.5 kg/m3 below, it becomes
    // 1.000625 cubic metres.
    EXPECT_NEAR(liquidPeriodVolumes(in).indicated, 264.1720524, 1e-9);
    // A correction of NGL from its base density leaves no flowing density: base times CTPL stands for it.
    in.flowingKgPerM3 = 0;
    EXPECT_NEAR(liquidPeriodVolumes(in).indicated, 800 / (820 * 0.975) * 264.1720524, 1e-9);
    in.baseKgPerM3 = 0;
    EXPECT_EQ(liquidPeriodVolumes(in).indicated, 0);
}

TEST(LiquidPeriod, LimitsSedimentAndWaterAndGivesNothingForAnUnsoundResult)
{
    // 150 percent counts as 100, so nothing is left for the net volume and the whole gross volume
    // is sediment and water. Holding the figure does not make the result invalid.
    LiquidVolumeInputs in{.quantity = 50, .baseKgPerM3 = 865, .ctpl = 0.98, .swPercent = 150};
    const LiquidVolumes allWater = liquidPeriodVolumes(in);
    EXPECT_EQ(allWater.swFactor, 0);
    EXPECT_EQ(allWater.netStandard, 0);
    EXPECT_EQ(allWater.sw, allWater.grossStandard);
    EXPECT_TRUE(allWater.valid);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        double swPercent, ctpl, meterFactor;
    } unsound[] = {{"S&W not a number", nan, 0.98, 1}, {"negative CPL", 2, -0.5, 1}, {"meter factor", 2, 0.98, nan}};
    for (const auto& c : unsound) {
        in.swPercent = c.swPercent;
        in.ctpl = c.ctpl;
        in.meterCorrectionFactor = c.meterFactor;
        const LiquidVolumes v = liquidPeriodVolumes(in);
        EXPECT_FALSE(v.valid) << c.what;
        // One unsound input empties the whole result, the indicated volume included, though the
        // quantity of 50 is sound by itself.
        for (const double x : {v.indicated, v.indicatedStandard, v.grossStandard, v.netStandard, v.sw, v.mass})
            EXPECT_EQ(x, 0) << c.what;
    }
}

TEST(LiquidPeriod, ScalesByTheMeterFactorAloneOrWithTheRatios)
{
    EXPECT_EQ(liquidPeriodFactor({.meterFactor = 1.0025f, .supercompressibilityTerm = 2}).factor, 1.0025f);
    // 100 / 50 = 2 and 450 / 600 = 0.75, so the factor is 2 x 2 x 0.75 x 1.5 = 4.5. These numbers
    // are exact in binary, so they can be compared for equality.
    const LiquidPeriodFactor ratios = liquidPeriodFactor({.withRatios = true,
                                                          .usePressureRatio = true,
                                                          .useTemperatureRatio = true,
                                                          .meterFactor = 2,
                                                          .supercompressibilityTerm = 1.5f,
                                                          .chainPsi = 100,
                                                          .basePsia = 50,
                                                          .flowingDegR = 600,
                                                          .baseDegR = 450});
    EXPECT_EQ(ratios.pressureRatio, 2);
    EXPECT_EQ(ratios.temperatureRatio, 0.75f);
    EXPECT_EQ(ratios.factor, 4.5f);
}

} // namespace
} // namespace qd
