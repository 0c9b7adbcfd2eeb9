#include "measurement/GasAnalysis.h"
#include "measurement/TestMeter.h"
#include "measurement/TubeRegisters.h"
#include "sumeters/orifice/SuOrificeFixture.h"

namespace qd::test {
namespace {

constexpr AppRegister analyserStream{0, 41};     ///< u8, 0 none, 1 to 4
constexpr AppRegister analyserSlot{0, 66};       ///< u8
constexpr AppRegister analysisPeriod{1, 5};      ///< u16, s
constexpr AppRegister analyserIdentifier{1, 14}; ///< u16
constexpr AppRegister onAnalysisError{1, 15};    ///< u16, 0 the last good analysis, 1 the fixed one
constexpr AppRegister heatingValueInUse{7, 34};  ///< f32
constexpr AppRegister periodEnergy{7, 62};       ///< f32, of the last period
constexpr AppRegister unitsRowText{14, 0};       ///< text, a units row to write: row, class, code and flags
constexpr AppRegister saveUnitsAndReset{25, 0};  ///< u8, a write saves the units and starts the data afresh

using Gas = GasComponentCode;

struct AnalyserValues {
    StandInApp::Values values;
};

/// An orifice run in its default units that takes its gas from a chromatograph on its first stream.
class ChromatographFed : public AnalyserValues, public OrificeFixture {
protected:
    // A pipeline gas of ten components in mole percent, its heating value in Btu/SCF and its relative density.
    static constexpr std::pair<u8, float> gas[] = {
        {Gas::C1, 96.5222f}, {Gas::N2, 0.2595f},  {Gas::CO2, 0.5956f}, {Gas::C2, 1.8186f},  {Gas::C3, 0.4596f},
        {Gas::iC4, 0.0977f}, {Gas::nC4, 0.1007f}, {Gas::iC5, 0.0473f}, {Gas::nC5, 0.0324f}, {Gas::nC6, 0.0664f}};
    static constexpr float btuPerScf = 1020.5f;

    ChromatographFed()
        : OrificeFixture([this](AppCatalog& catalog) {
              addOrificeApps(catalog);
              catalog.makers[AppType::ThermsMaster] = [this](const AppSetup& setup) {
                  return std::make_unique<StandInApp>(setup, AppType::ThermsMaster, values);
              };
          }),
          analyser(device.addApp(AppType::ThermsMaster))
    {
        startReferenceFlow();
        set(analyserSlot, analyser);
        set(analyserIdentifier, 1);
        set(analyserStream, 1);
    }

    /// A new analysis of `gas`, scaled by `share`, on stream 1.
    void offer(u32 identifier, float share = 1)
    {
        for (const auto& [item, percent] : gas)
            writeRegFloat({analyser, 110, item}, percent * share);
        writeRegFloat({analyser, 110, AnalysisItem::HeatingValue}, btuPerScf);
        writeRegFloat({analyser, 110, AnalysisItem::RelativeDensity}, 0.5812f);
        writeRegFloat({analyser, 110, 42}, 1);
        writeRegU32({analyser, StandInApp::identifiers, 0}, identifier);
    }

    const u8 analyser;
};

TEST_F(ChromatographFed, AMetricRunTakesTheHeatingValueInItsOwnUnit)
{
    for (const char* line : {"9,7,0,0", "26,11,0,0"}) // MJ/m3, MJ
        ASSERT_NE(writeRegString(at(unitsRowText), line), 0u) << line;
    writeRegU8(at(saveUnitsAndReset), 1);
    offer(77);
    device.step(3);

    // 1 Btu = 1055.05585262 J and 1 ft3 = 0.028316846592 m3, exactly.
    const double mjPerM3 = btuPerScf * 1055.05585262e-6 / 0.028316846592;
    EXPECT_THAT(get(heatingValueInUse), WithinPpm(mjPerM3, 1));
    EXPECT_THAT(get(periodEnergy), WithinPpm(get(OrificeRegister::periodVolume) * 0.028316846592 * mjPerM3, 1));
}

TEST_F(ChromatographFed, RecordsSayTheAnalysisFailedOnlyWhileItWasNotUsed)
{
    set(TubeRegister::fpvMethod, 12); // AGA-8 detail, which uses every component
    set(TubeRegister::logPeriod, 600);
    for (u32 k = 0; k < 18; ++k) { // three hours, a new analysis every ten minutes
        offer(100 + k, 0.9935f);
        stepToEndOf(600);
    }
    device.step();
    for (u32 age = 0; age < 12; ++age) {
        SCOPED_TRACE(age);
        EXPECT_FALSE(logRecord(age).alarms.alarms().has(TubeAlarm::AnalysisError));
    }
}

// An hour in which the chromatograph delivered nothing is an analysis error: its record says so, and a run told to
// (1.15 = 1) bills its fixed values meanwhile. The next analysis ends the error, and the run bills it at once.
TEST_F(ChromatographFed, AnAnalysisErrorLastsUntilTheNextAnalysisArrives)
{
    constexpr float fixedBtuPerScf = 1000;
    set(TubeRegister::fpvMethod, 12);
    set(TubeRegister::heatingValue, fixedBtuPerScf);
    set(onAnalysisError, 1);
    offer(100, 0.9935f);
    stepToEndOf(3600);
    device.step();
    EXPECT_FALSE(logRecord(0).alarms.alarms().has(TubeAlarm::AnalysisError));
    EXPECT_FLOAT_EQ(get(heatingValueInUse), btuPerScf);

    stepToEndOf(3600); // an hour without a new analysis
    device.step(2);
    EXPECT_TRUE(logRecord(0).alarms.alarms().has(TubeAlarm::AnalysisError));
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::AnalysisError));
    EXPECT_FLOAT_EQ(get(heatingValueInUse), fixedBtuPerScf);

    offer(101, 0.9935f);
    device.step(2);
    EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::AnalysisError));
    EXPECT_FLOAT_EQ(get(heatingValueInUse), btuPerScf);
}

TEST_F(ChromatographFed, ALiveAnalysisFarFrom100PercentIsNormalisedAndTold)
{
    set(TubeRegister::fpvMethod, 12);
    offer(77);
    device.step(2);
    const double rate = get(OrificeRegister::periodVolumeRate);
    EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::AnalysisTotal));

    set(analysisPeriod, 0); // the averages follow each analysis
    offer(78, 0.5f);
    device.step(2);
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::AnalysisTotal));
    EXPECT_FLOAT_EQ(event().newValue.as<float>(), 50);
    EXPECT_THAT(get(OrificeRegister::periodVolumeRate), WithinPpm(rate, 1));
}

} // namespace
} // namespace qd::test
