#include "measurement/TubeRegisters.h"
#include "measurement/linear/Aga7HostRecords.h"
#include "sumeters/SuUnitFactors.h"
#include "sumeters/liquid/SuLiquidFixture.h"
#include "units/UnitsRegisters.h"

#include <cmath>

namespace qd::test {
namespace {

constexpr AppRegister pulseSource{31, 1}; ///< f32, the K-factor table's test frequency: here the pulses' source
constexpr AppRegister ctlInCombinedFactor{35, 10};   ///< u8
constexpr AppRegister cplInCombinedFactor{35, 11};   ///< u8
constexpr AppRegister flowInputType{35, 12};         ///< u8, 0 pulses of volume, 1 of mass, 2 volume rate, 3 mass rate
constexpr AppRegister densityNotConverged{35, 15};   ///< u8
constexpr AppRegister sedimentAndWaterType{35, 19};  ///< u8, 0 measured, 1 entered
constexpr AppRegister periodMass{36, 0};             ///< f32, of the last period
constexpr AppRegister flowingDensity{36, 5};         ///< f32
constexpr AppRegister massFlowRate{36, 6};           ///< f32
constexpr AppRegister accumulatedMass{36, 9};        ///< f32
constexpr AppRegister vapourPressure{36, 20};        ///< f32, the equilibrium vapour pressure
constexpr AppRegister periodIndicatedVolume{36, 26}; ///< f32, of the last period, units row 21
constexpr AppRegister periodIndicatedStandardVolume{36, 27};  ///< f32, likewise, units row 16
constexpr AppRegister periodGrossStandardVolume{36, 28};      ///< f32, likewise
constexpr AppRegister periodNetStandardVolume{36, 29};        ///< f32, likewise
constexpr AppRegister periodSedimentAndWater{36, 30};         ///< f32, likewise
constexpr AppRegister sedimentAndWaterFactor{36, 31};         ///< f32
constexpr AppRegister ctlFactor{36, 33};                      ///< f32, the temperature correction factor
constexpr AppRegister cplFactor{36, 34};                      ///< f32, the pressure correction factor
constexpr AppRegister accumulatedIndicatedVolume{36, 47};     ///< f32, units row 23
constexpr AppRegister accumulatedGrossStandardVolume{36, 49}; ///< f32, units row 18
constexpr AppRegister accumulatedNetStandardVolume{36, 50};   ///< f32, likewise
constexpr AppRegister accumulatedSedimentAndWater{36, 51};    ///< f32, likewise
constexpr AppRegister indicatedFlowRate{36, 62};              ///< f32, units row 25
constexpr AppRegister indicatedStandardFlowRate{36, 63};      ///< f32
constexpr AppRegister periodMassLowLimit{36, 73};             ///< f32
constexpr AppRegister volumeRateInput{39, 1};                 ///< address, of the volume rate, in units row 24
constexpr AppRegister massRateInput{39, 2};                   ///< address, of the mass rate, in units row 14
constexpr AppRegister sedimentAndWaterInput{39, 3};           ///< address

constexpr double litresPerUsGallon = 3.785411784, kgPerLbm = 0.45359237, kgPerUsTon = 907.18474;

/// Crude of 865.0 kg/m3 at base conditions, measured at base conditions too, so that CTL and CPL are 1.
struct CrudeAtBase : SuLiquid {
    CrudeAtBase()
    {
        enter(0, 0, 865.0, false);
        conditions(60.0, 14.7);
    }
};

TEST_F(CrudeAtBase, TakesPulsesOfMassAtTheFlowingDensity)
{
    set(flowInputType, 1); // 5 kg a pulse, 50 kg a second
    set(TubeRegister::calcPeriod, 60);
    set(LinearRegister::flowPeriod, 10);
    device.step(130);
    const double gallonsPerSecond = 50 / 865.0 * 1000 / litresPerUsGallon;
    // Each flow period's rate is its own: six flow periods in a calculation period change nothing.
    EXPECT_THAT(get(indicatedFlowRate), WithinPpm(gallonsPerSecond * 3600 / 42, 5));
    EXPECT_THAT(get(massFlowRate), WithinPpm(50.0 * 86400 / kgPerUsTon, 5));
    EXPECT_THAT(get(periodMass), WithinPpm(3000 / kgPerLbm, 5));
    EXPECT_THAT(get(periodIndicatedVolume), WithinPpm(gallonsPerSecond * 60, 5));
}

TEST_F(SuLiquid, MeasuresTheMassOfNglEnteredAtBaseConditions)
{
    set(flowInputType, 1);
    set(vapourPressure, 150);
    enter(8, 100, 0.5070, false);
    conditions(90.0, 400.0);
    device.step(3);
    // Its flowing density is the base one times CTPL, through which the mass comes back whole.
    EXPECT_THAT(get(flowingDensity), WithinPpm(506.5011 * 0.948600 * 1.012560, 5));
    EXPECT_THAT(get(periodMass), WithinPpm(50 / kgPerLbm, 5));
}

TEST_F(SuLiquid, TakesRatesInTheUnitsOfTheirRows)
{
    enter(0, 0, 865.0, false);
    conditions(60.0, 14.7);
    set(flowInputType, 2);
    connect(3, RegAddr{});
    ASSERT_EQ(writeRegister(at(volumeRateInput), bytesOf(at(pulseSource))), sizeof(RegAddr));
    set(pulseSource, 600); // US gal a minute, row 24
    device.step(3);
    EXPECT_THAT(get(periodIndicatedVolume), WithinPpm(10.0, 2));
    EXPECT_THAT(get(indicatedFlowRate), WithinPpm(600.0 * 60 / 42, 2));

    set(flowInputType, 3);
    ASSERT_EQ(writeRegister(at(massRateInput), bytesOf(at(pulseSource))), sizeof(RegAddr));
    set(pulseSource, 3600); // lbm an hour, row 14
    device.step(3);
    EXPECT_THAT(get(periodMass), WithinPpm(1.0, 5));
}

TEST_F(SuLiquid, KeepsStandardVolumesInTheirOwnRows)
{
    enter(0, 0, 865.0, false);
    conditions(104.0, 314.7);
    set(UnitsArray::codes, SuRow::periodVolume, UnitCode::barrel);
    set(UnitsArray::codes, SuRow::rate, UnitCode::barrel); // per minute, as before
    device.step(3);
    EXPECT_NEAR(get(periodIndicatedVolume), 50, 5e-6);
    EXPECT_THAT(get(periodIndicatedStandardVolume), WithinPpm(49.07213 / 42, 2));
    EXPECT_THAT(get(indicatedStandardFlowRate), WithinPpm(4206.182, 2));
    EXPECT_THAT(get(accumulatedNetStandardVolume) + get(accumulatedSedimentAndWater),
                WithinPpm(get(accumulatedGrossStandardVolume), 1));
}

TEST_F(SuLiquid, GivesNoVolumeForAnUnsoundCorrection)
{
    enter(0, 0, 865.0, false);
    conditions(60.0, 114.7);
    device.step(3);
    const double before[] = {get(accumulatedIndicatedVolume), get(accumulatedGrossStandardVolume),
                             get(accumulatedMass)};
    ASSERT_GT(before[1], 0);

    conditions(60.0, 300000); // CPL turns negative beyond 1 / Fp
    device.step();
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
    EXPECT_EQ(get(periodIndicatedVolume), 0);
    EXPECT_EQ(get(periodGrossStandardVolume), 0);
    EXPECT_EQ(get(periodMass), 0);
    const double after[] = {get(accumulatedIndicatedVolume), get(accumulatedGrossStandardVolume), get(accumulatedMass)};
    for (size_t i = 0; i < std::size(after); ++i)
        EXPECT_EQ(after[i], before[i]) << i;
}

TEST_F(SuLiquid, ConvergesWithEitherFactorLeftOut)
{
    enter(0, 0, 850.0, true);
    conditions(95.0, 514.7);
    for (const auto& [ctl, cpl] : {std::pair{1, 0}, {0, 1}}) {
        set(ctlInCombinedFactor, ctl);
        set(cplInCombinedFactor, cpl);
        device.step(2);
        EXPECT_EQ(get(densityNotConverged), 0) << ctl << cpl;
        EXPECT_THAT(get(periodIndicatedStandardVolume),
                    WithinPpm(50 * (ctl ? get(ctlFactor) : 1) * (cpl ? get(cplFactor) : 1), 2));
    }
}

TEST_F(SuLiquid, TakesTheMeasuredSedimentAndWaterWithinItsRange)
{
    enter(0, 0, 865.0, false);
    set(sedimentAndWaterType, 0);
    ASSERT_EQ(writeRegister(at(sedimentAndWaterInput), bytesOf(periodMassLowLimit.in(slot))), sizeof(RegAddr));
    set(periodMassLowLimit, 150);
    device.step(2);
    EXPECT_EQ(get(sedimentAndWaterFactor), 0);
    EXPECT_EQ(get(periodNetStandardVolume), 0);
    EXPECT_EQ(get(periodSedimentAndWater), get(periodGrossStandardVolume));
}

} // namespace
} // namespace qd::test
