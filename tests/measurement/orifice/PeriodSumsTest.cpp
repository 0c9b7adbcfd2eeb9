#include "measurement/orifice/Aga3App.h"
#include "measurement/orifice/OrificeFixture.h"
#include "qdCommon/Files.h"
#include "support/Csv.h"

#include <cmath>
#include <functional>
#include <map>
#include <numbers>

/// The averages and integral values of the records against sums of every second in double precision, at inputs that
/// are not binary numbers, and the volume of a long calculation period against the integral value times the
/// integral multiplier worked out by hand.

namespace qd::test {
namespace {

struct PlainOrifice : Caga3App {
    explicit PlainOrifice(const AppSetup& setup) : Caga3App(setup, AppType::OrificeRun, fileVersion, "AGA3") {}
};

struct Inputs {
    double dp;
    double psia;
    double degF;
};

/// The inputs of the second that starts `second` seconds into the hour.
using Profile = std::function<Inputs(u32 second)>;

constexpr double dpCutoff = 0.5;

/// What a record of the hour should hold, from the inputs as the run holds them (floats), summed in double.
struct Reference {
    bool roots;
    double flowSeconds = 0;
    double dp = 0, psia = 0, degF = 0, extension = 0;
    double allPsia = 0, allDegF = 0;

    static double root(double value) { return std::sqrt(value); }

    void add(Inputs in)
    {
        const double dp32 = static_cast<float>(in.dp), psia32 = static_cast<float>(in.psia);
        const double degF32 = static_cast<float>(in.degF);
        allPsia += roots ? root(psia32) : psia32;
        allDegF += roots ? root(degF32) : degF32;
        if (dp32 < dpCutoff)
            return;
        ++flowSeconds;
        dp += roots ? root(dp32) : dp32;
        psia += roots ? root(psia32) : psia32;
        degF += roots ? root(degF32) : degF32;
        extension += std::sqrt(psia32 * dp32 / (degF32 + 459.67));
    }
    double average(double sum) const
    {
        const double mean = sum / flowSeconds;
        return roots ? mean * mean : mean;
    }
};

struct PeriodSums : OrificeFixture {
    PeriodSums() : OrificeFixture([](AppCatalog& catalog) { catalog.add<PlainOrifice>(AppType::OrificeRun); })
    {
        startReferenceFlow();
        set(DpRegister::dpZeroCutoff, dpCutoff);
        set(TubeRegister::logPeriod, secondsPerHour); // the log period
    }

    void setInputs(Inputs in)
    {
        set(OrificeRegister::fixedDp, in.dp);
        set(TubeRegister::fixedPressure, in.psia);
        set(TubeRegister::fixedTemperature, in.degF);
    }

    /// Runs an hour of the profile, aligned with the log period, and returns its reference.
    Reference runHour(const Profile& profile, bool roots)
    {
        set(TubeRegister::squareRootAverages, roots);
        setInputs(profile(0));
        stepToEndOf(secondsPerHour);
        Reference reference{roots};
        for (u32 second = 0; second < secondsPerHour; ++second) {
            const Inputs in = profile(second);
            setInputs(in);
            reference.add(in);
            device.step();
        }
        return reference;
    }
};

Inputs steady(u32)
{
    return {63.417, 572.062, 144.672};
}

/// Hours of inputs that change every second, as a field's transmitters read them: a differential ramp through the
/// cutoff, a sine of the static pressure, a step of the temperature, five minutes below the differential's cutoff,
/// and all of them at once.
std::map<std::string, Profile, std::less<>> fieldProfiles()
{
    constexpr double pi = std::numbers::pi;
    const auto ramp = [](u32 s) { return 200.0 * s / secondsPerHour; };
    const auto sine = [](u32 s) { return 572.062 + 80.3 * std::sin(2 * pi * s / 900); };
    const auto step = [](u32 s) { return s < 1800 ? 40.0 : 100.0; };
    const auto cut = [](u32 s) { return s >= 1200 && s < 1500; };
    const Inputs in = steady(0);
    return {{"steady", steady},
            {"dp ramp",
             [=](u32 s) {
                 return Inputs{ramp(s), in.psia, in.degF};
             }},
            {"pressure sine",
             [=](u32 s) {
                 return Inputs{in.dp, sine(s), in.degF};
             }},
            {"temperature step",
             [=](u32 s) {
                 return Inputs{in.dp, in.psia, step(s)};
             }},
            {"flow cut",
             [=](u32 s) {
                 return Inputs{cut(s) ? 0.3 : in.dp, in.psia, in.degF};
             }},
            {"all at once", [=](u32 s) {
                 return Inputs{cut(s) ? 0.3 : ramp(s), sine(s), step(s)};
             }}};
}

TEST_F(PeriodSums, EveryAverageAndIntegralOfAnHourIsThatOfItsSecondsInDouble)
{
    const auto profiles = fieldProfiles();
    for (const bool roots : {false, true})
        for (const auto& [name, profile] : profiles) {
            SCOPED_TRACE(testing::Message() << name << (roots ? ", square-root averages" : ""));
            const Reference reference = runHour(profile, roots);
            const TubeLogRecord record = logRecord(0);
            ASSERT_EQ(record.periodSeconds, secondsPerHour);
            EXPECT_EQ(record.flowSeconds, reference.flowSeconds);
            EXPECT_THAT(record.meterAverage, WithinPpm(reference.average(reference.dp), 1));
            EXPECT_THAT(record.pressure, WithinPpm(reference.average(reference.psia), 1));
            EXPECT_THAT(record.temperature, WithinPpm(reference.average(reference.degF), 1));
            EXPECT_THAT(record.meterValue, WithinPpm(reference.extension / secondsPerHour, 1));
        }
}

TEST_F(PeriodSums, ADayKeepsItsSumsInDoubleThroughACut)
{
    constexpr u32 secondsPerDay = 24 * secondsPerHour;
    setInputs(steady(0));
    const u32 contractHour = static_cast<u32>(get(TubeRegister::contractHour)) * secondsPerHour;
    device.step((contractHour + secondsPerDay - nowSeconds() % secondsPerDay) % secondsPerDay);
    device.step(secondsPerDay / 2 + 1234);
    // The sums come back from where the cut cannot reach them.
    device.cutPower();
    device.boot();
    device.step(secondsPerDay / 2 - 1234);
    const TubeDailyRecord day = dailyRecord(1);
    ASSERT_GT(day.periodSeconds, secondsPerDay - 60); // less the seconds of the start
    const Inputs in = steady(0);
    const double dp = static_cast<float>(in.dp), psia = static_cast<float>(in.psia);
    const double degF = static_cast<float>(in.degF);
    EXPECT_THAT(day.pressure.average, WithinPpm(psia, 1));
    EXPECT_THAT(day.temperature.average, WithinPpm(degF, 1));
    EXPECT_THAT(day.meter.average, WithinPpm(dp, 1));
    const double hours = day.flowSeconds / double{secondsPerHour};
    EXPECT_THAT(day.meterValue, WithinPpm(hours * std::sqrt(psia * dp / (degF + 459.67)), 1));
}

/// The gas of each hour against that worked out apart from the program for each of its seconds (AGA Report No. 3 of
/// 1992 with flange taps and AGA-8 detail compressibilities, in double precision: tests/e2e/reference_flow.py, kept
/// in profile_hours.csv), on the sample site's orifice run at inputs that change every second.
TEST_F(PeriodSums, TheVolumeAndEnergyOfAnHourAreThoseOfItsSecondsWorkedOutApart)
{
    constexpr double heatingValue = 1036.05; // Btu/SCF
    const std::pair<std::pair<int, int>, double> settings[] = {
        {{7, 8}, 2.0},     {{7, 9}, 4.026},   {{0, 12}, 12},      {{3, 19}, heatingValue}, {{3, 20}, 0.581078},
        {{3, 21}, 0.2595}, {{3, 22}, 0.5956}, {{3, 26}, 96.5222}, {{3, 27}, 1.8186},       {{3, 28}, 0.4596},
        {{3, 29}, 0.1007}, {{3, 30}, 0.0977}, {{3, 31}, 0.0324},  {{3, 32}, 0.0473},       {{3, 33}, 0.0664}};
    for (const auto& [address, value] : settings)
        set(address.first, address.second, value);
    set(TubeRegister::factors1992, 0x12); // Y and Fpv in use

    const std::map<std::string, Profile, std::less<>> profiles = fieldProfiles();
    for (const CsvRow& row : readReferenceTable("orifice/profile_hours.csv")) {
        SCOPED_TRACE(row.text("profile"));
        runHour(profiles.at(row.text("profile")), false);
        const TubeLogRecord record = logRecord(0);
        ASSERT_EQ(record.periodSeconds, secondsPerHour);
        EXPECT_EQ(record.flowSeconds, row.number("flow_seconds"));
        const double thousands = row.number("scf") / 1000;
        EXPECT_THAT(record.volume, WithinPpm(thousands, 5));
        EXPECT_THAT(record.energy, WithinPpm(heatingValue * thousands / 1000, 5)); // MMBtu
    }
}

/// The double sums are kept after the volume state of Tube.VOL. A file without them (from a program that summed in
/// float) or with sums that Tube.DAT does not hold (a copy of another moment put back) continues from Tube.DAT.
TEST_F(PeriodSums, TheDataFileHoldsWhereTheVolumeFileDoesNot)
{
    setInputs(steady(0));
    stepToEndOf(secondsPerHour);
    const std::string volumeFile = getAppAs<CtubeApp>(slot)->AppDir() + "\\Tube.VOL";
    const auto stopAndChange = [&](u32 seconds, const std::function<void(std::vector<u8>&)>& change) {
        device.step(seconds);
        device.shutDown();
        std::vector<u8> bytes = fileReadAll(volumeFile).value();
        change(bytes);
        ASSERT_TRUE(fileReplace(volumeFile, bytes));
        device.boot();
    };
    std::vector<u8> early;
    stopAndChange(600, [&](std::vector<u8>& bytes) { early = bytes; });
    stopAndChange(1200, [&](std::vector<u8>& bytes) { bytes = early; });
    stopAndChange(600, [&](std::vector<u8>& bytes) {
        // The layout before the sums: the block's length, then the state alone.
        const size_t length = bytes.size() - sizeof(TubeVolumeFile) - sizeof(u32);
        ASSERT_EQ(load<u32>(bytes, length), sizeof(TubeVolumeFile));
        store(bytes, u32{sizeof(TubeVolumeState)}, length);
        bytes.resize(bytes.size() - sizeof(PeriodSumsBlock));
    });
    device.step(secondsPerHour - nowSeconds() % secondsPerHour);
    const TubeLogRecord record = logRecord(0);
    ASSERT_GT(record.periodSeconds, secondsPerHour - 60); // less the seconds of the starts
    EXPECT_THAT(record.pressure, WithinPpm(static_cast<float>(steady(0).psia), 1));
    EXPECT_THAT(record.temperature, WithinPpm(static_cast<float>(steady(0).degF), 1));
}

TEST_F(PeriodSums, ALongCalculationPeriodBillsTheIntegralValueTimesTheMultiplierOfItsAverages)
{
    set(TubeRegister::calcPeriod, 300);
    // A gas known by its relative density, whose flow term takes the integrated extension, and one of a fixed flowing
    // density, whose flow term takes the averaged differential.
    for (const double source : {0, 2}) {
        SCOPED_TRACE(source);
        set(OrificeRegister::flowingDensitySource, source);
        set(3, 90, 0.3525);
        set(OrificeRegister::fixedDp, 50);
        stepToEndOf(300);
        device.step(300);
        const double steady = get(OrificeRegister::periodVolume); // at the averages of the next period
        EXPECT_THAT(steady, WithinPpm(get(OrificeRegister::periodVolumeRate) * 300 / secondsPerHour, 1));

        // Half the period at 20 inH2O and half at 80: the averages are 50 inH2O, 100 psia and 68 deg F again, and
        // the extension integrates the roots of the two differentials.
        for (const double dp : {20.0, 80.0}) {
            set(OrificeRegister::fixedDp, dp);
            device.step(150);
        }
        EXPECT_FLOAT_EQ(get(OrificeRegister::periodDp), 50);
        const double multiplier = steady / (std::sqrt(50.0) * 300);
        const double integral = (std::sqrt(20.0) + std::sqrt(80.0)) * 150;
        EXPECT_THAT(get(OrificeRegister::periodVolume), WithinPpm(multiplier * integral, 10));
    }
}

} // namespace
} // namespace qd::test
