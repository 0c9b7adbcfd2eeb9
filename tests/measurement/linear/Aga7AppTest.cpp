#include "measurement/linear/Aga7App.h"

#include "measurement/linear/LinearFixture.h"

namespace qd::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class FixedUnitsLinear : public Caga7App {
public:
    explicit FixedUnitsLinear(const AppSetup& setup) : Caga7App(setup, AppType::LinearRun, 5, "AGA7") {}
};

/// The fixed Cd, for which a linear meter has no use, stands in for the pulse counter.
struct Linear : LinearFixture {
    Linear() : LinearFixture([](AppCatalog& catalog) { catalog.add<FixedUnitsLinear>(AppType::LinearRun); }, 3, 12) {}
};

TEST_F(Linear, CorrectsByTheFactorsThatAreOn)
{
    set(3, 4, 100);
    set(7, 17, 1.02);
    const double ft = 519.67 / 559.67;
    for (const auto& [factors, cPrime] : {std::pair{0, 1.0}, {1, 10.0}, {2, ft}, {8, 1.02}, {11, 10.2 * ft}}) {
        set(6, 0, factors);
        device.step(2);
        EXPECT_THAT(get(7, 19), WithinPpm(cPrime, 1)) << factors;
        EXPECT_THAT(get(7, 33), WithinPpm(10 * cPrime, 1));
        EXPECT_THAT(get(7, 6), WithinPpm(36000 * cPrime, 1));
    }

    set(6, 0, 5);
    device.step(2);
    EXPECT_NEAR(get(7, 39), 1.017, 0.003); // NX-19
    EXPECT_THAT(get(7, 19), WithinPpm(10 * get(7, 39), 1));
    EXPECT_THAT(get(7, 53), WithinPpm(get(7, 33) * 0.0459173, 20));
}

TEST_F(Linear, GathersPulsesIntoFlowPeriods)
{
    set(1, 6, 10);
    set(7, 4, 5);
    set(7, 3, 2);
    set(7, 1, 99);
    device.step(20);
    EXPECT_EQ(get(7, 0), 50);
    EXPECT_EQ(get(7, 35), 100);
    EXPECT_EQ(get(7, 34), 200);
    EXPECT_EQ(get(1, 19), 2);
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::MeterHigh));

    EXPECT_THAT(eventsOf([&] { set(6, 6, 1); }), ElementsAre(374));
    device.step(10);
    EXPECT_EQ(get(7, 35), 25);

    setPulses(0);
    device.step(20);
    EXPECT_EQ(get(1, 19), 8);
    EXPECT_EQ(get(7, 6), 0);
    EXPECT_EQ(get(7, 33), 0);
}

TEST_F(Linear, KeepsTheFlowPeriodADivisorOfTheCalculationPeriod)
{
    const struct {
        u32 array, index;
        double value, flowPeriod;
    } steps[] = {{1, 6, 60, 1},  {7, 4, 7, 1}, {7, 4, 0.5, 1}, {7, 4, 65536, 1}, {7, 4, NAN, 1}, {7, 4, 30, 30},
                 {1, 6, 40, 20}, {1, 6, 5, 5}, {1, 6, 7, 7},   {1, 6, 0, 7},     {7, 4, 3, 7}};
    for (const auto& step : steps) {
        set(step.array, step.index, step.value);
        EXPECT_EQ(get(7, 4), step.flowPeriod) << step.array << '.' << step.index << " = " << step.value;
    }
}

TEST_F(Linear, GoesOnAtTheLastFlowWhileHeld)
{
    device.step(2);
    set(0, 3, 1);
    setPulses(0);
    set(3, 78, 20);
    device.step(3);
    EXPECT_EQ(get(7, 0), 0);
    EXPECT_EQ(get(7, 47), 10);
    EXPECT_THAT(get(7, 33), WithinPpm(100.0, 1));
}

TEST_F(Linear, ShowsValuesInTheChosenMultiples)
{
    device.step(5);
    set(6, 2, 2);
    set(6, 3, 3);
    set(6, 4, 1);
    EXPECT_THAT(get(7, 6), WithinPpm(8640.0, 1));
    EXPECT_THAT(get(7, 10), WithinPpm(8640.0, 1));
    EXPECT_THAT(get(7, 7), WithinPpm(0.5, 1));
    EXPECT_THAT(get(7, 8), WithinPpm(0.5, 1));
    EXPECT_EQ(regString(at(8, 0)), "MSCF/Day");
    EXPECT_EQ(bytesAt(8, 0).size(), 8u);
    EXPECT_EQ(bytesAt(8, 4).size(), 0u);
    set(7, 31, 2.4);
    EXPECT_THAT(get(3, 7), WithinPpm(100.0, 1));
}

TEST_F(Linear, LogsPulsesAndRollsTheUncorrectedTotalOver)
{
    set(2, 0, 60);
    stepToEndOf(60);
    set(7, 14, 1e9 - 100);
    EXPECT_THAT(eventsOf([&] { device.step(60); }), ElementsAre(57, 59));
    EXPECT_EQ(get(7, 12), 0);

    const TubeLogRecord log = logRecord(0);
    EXPECT_EQ(log.meterAverage, 600);
    EXPECT_THAT(log.meterValue, WithinPpm(0.6, 1));
    EXPECT_THAT(log.volume, WithinPpm(6.0, 1));
    EXPECT_THAT(log.pressure, WithinPpm(147.3, 2));
}

TEST_F(Linear, TakesBackItsOwnConfigurationRecord)
{
    set(7, 31, 12345.678);
    set(1, 10, 0x00A);
    const std::vector<u8> record = bytesAt(TubeArray::Configuration);
    ASSERT_EQ(record.size(), 402u);
    EXPECT_THAT(std::span(record).subspan(141, 6), ElementsAre(0, 1, 0, 1, 0, 0));
    EXPECT_EQ(bytesAt(TubeArray::CurrentData).size(), 257u);

    std::vector<u8> sent = downloadFrom(record, 272);
    EXPECT_THAT(eventsOf([&] { EXPECT_EQ(download(sent), 231u); }), IsEmpty());
    EXPECT_EQ(bytesAt(TubeArray::Configuration), record);

    store(sent, 2.5f, 68);
    sent[107] = sent[109] = 0;
    EXPECT_EQ(download(std::span(sent).first(230)), 0u);
    EXPECT_THAT(eventsOf([&] { download(sent); }), ElementsAre(101));
    EXPECT_EQ(get(1, 10), 0x002);
}

} // namespace
} // namespace qd::test
