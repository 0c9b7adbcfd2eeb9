/*
 * Checks how trends convert, condense, select and store samples, mostly by running a simulated
 * device second by second and reading the results back through registers. A test builds a
 * definition, start() downloads it and leaves one record of 0 on a full minute, and feed() then
 * gives one sample a second. In the trend's registers, array 0 holds record times and array n the
 * n-th item; index 0 is the record still being built and 1 the newest finished one. Arrays from
 * 240 up describe the app and its first trend. Expected values therefore depend on the number of
 * steps as well as on the samples.
 */
#include "TrendFixture.h"
#include "framework/AppLifecycle.h"
#include "framework/AppTable.h"

namespace qd {
namespace {

using testing::ElementsAre;
using Trends = test::TrendFixture;

// Values travel as raw 32-bit patterns whose meaning comes from the type beside them, so the float
// cases go in and out as bits.
TEST(TrendValues, ConvertBetweenTypes)
{
    using enum TrendType;
    const auto real = [](float value) { return std::bit_cast<u32>(value); };
    // 0xFF is -1 as S8 and widens to 0xFFFFFFFF, but stays 255 as U8. Narrowing keeps the low
    // bits, and floats are cut towards zero: -2.9 becomes -2, which is 0xFE. 3e9 exceeds a signed
    // 32-bit integer yet must survive as Time. Bit asks whether the whole value is nonzero, so 0.5
    // and 0x100 both give 1. An unknown type on either side gives 0.
    const struct {
        u32 value;
        TrendType from, to;
        u32 expected;
    } cases[] = {
        {0xFF, S8, S32, 0xFFFFFFFF},        {0xFF, U8, S32, 255},          {0x12345, U32, U16, 0x2345},
        {0xFFFE, S16, Float, real(-2)},     {real(-2.9f), Real, S8, 0xFE}, {real(3e9f), Float, Time, 3000000000},
        {real(0.5f), Float, Bit, 1},        {0x100, U16, Bit, 1},          {7, TrendType{99}, U32, 0},
        {real(7), Float, TrendType{99}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trendConvert({c.value}, c.from, c.to).bits, c.expected) << c.value;
    // The same bits order differently by type: 0x80 is -128 as S8, below 1, and 128 as U8, above
    // it.
    EXPECT_EQ(trendCompare({0x80}, {1}, S8), -1);
    EXPECT_EQ(trendCompare({0x80}, {1}, U8), 1);
}

TEST_F(Trends, EachStatisticReducesThePeriodsSamples)
{
    using enum TrendStatistic;
    // For samples 4, 1, 16, 9 and operand 4. RootAverage squares the mean of the roots: (2 + 1 + 4
    // + 3) / 4 = 2.5, giving 6.25. StandardDeviation divides by n - 1: sqrt(129 / 3). Two samples
    // of four lie above 4 and one below it. WeightedAverage takes its weights from the operand,
    // here the input itself: (16 + 1 + 256 + 81) / 30.
    const std::pair<TrendStatistic, float> cases[] = {
        {Last, 9},
        {Total, 30},
        {Average, 7.5f},
        {RootAverage, 6.25f},
        {Minimum, 1},
        {Maximum, 16},
        {StandardDeviation, 6.557439f},
        {Range, 15},
        {PercentAbove, 50},
        {PercentBelow, 25},
        {AverageOrCurrent, 7.5f},
        {WeightedAverage, 354 / 30.0f},
    };
    std::vector<TrendItemSettings> items;
    for (const auto& [statistic, expected] : cases)
        items.push_back(item(statistic, TrendCondition::Always, statistic == WeightedAverage ? input() : constant(4)));
    // A record is due every fourth second. The zeros sampled during start() belong to an earlier
    // record, or Minimum would be 0 here.
    start(define(items, 4));
    feed({4, 1, 16});
    // Index 0 shows the running period before it is finished: 4 + 1 + 16.
    EXPECT_EQ(regFloat({slot, 2, 0}), 21) << "the total so far";
    feed({9});
    EXPECT_EQ(regU32({slot, 0, 1}), nowSeconds());
    for (u32 i = 0; i < std::size(cases); ++i)
        EXPECT_FLOAT_EQ(regFloat({slot, i + 1, 1}), cases[i].second) << i;
}

TEST_F(Trends, ConditionsChooseTheSamplesThatCount)
{
    using enum TrendCondition;
    // Of 1, 2, 2, 10, 100, 2.
    const std::pair<TrendCondition, float> cases[] = {
        {Always, 117},  {Interval, 14}, {Equal, 6},     {NotEqual, 111},           {Changed, 115},
        {ChangedTo, 4}, {Less, 1},      {Greater, 110}, {ChangedOtherThanTo, 111}, {TrendCondition{77}, 0},
    };
    std::vector<TrendItemSettings> items;
    for (const auto& [condition, expected] : cases)
        items.push_back(item(TrendStatistic::Total, condition, constant(2)));
    start(define(items, 6));
    feed({1, 2, 2, 10, 100, 2});
    for (u32 i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(regFloat({slot, i + 1, 1}), cases[i].second) << i;
}

TEST_F(Trends, ColumnsHaveTheirItemsTypesAndSources)
{
    using Kind = TrendSource::Kind;
    // The last two sources lie in the trend itself: the first item's value, and register 241,
    // which holds a text.
    start(define({{input(), TrendType::S16},
                  {input(), TrendType::Bit},
                  {{Kind::RecordsWritten}, TrendType::U8},
                  {{Kind::Item, 0}, TrendType::Real},
                  {TrendSource::ofRegister({slot, 241, 0}), TrendType::U32}}));
    feed({-3.7f, 8});
    // Array 0 is the time. The seventh entry lies past the last item and reports the same type and
    // size as a Bit column.
    const std::pair<RegType, u32> columns[] = {{RegTypeULONG, 4}, {RegTypeSINT, 2},  {RegTypeBOOL, 0},
                                               {RegTypeUCHAR, 1}, {RegTypeFLOAT, 4}, {RegTypeULONG, 4},
                                               {RegTypeBOOL, 0}};
    for (u32 array = 0; array < std::size(columns); ++array)
        EXPECT_EQ(std::pair(getRegisterType(slot, array), getRegisterSize(slot, array)), columns[array]) << array;
    EXPECT_THAT(logged(1), ElementsAre(0, -3, 8));
    // The count is taken before the record being built is added, so the first record holds 0.
    EXPECT_THAT(logged(3), ElementsAre(0, 1, 2));
    // An item that refers to another sees its value of the record before, already converted: -3,
    // not -3.7.
    EXPECT_THAT(logged(4), ElementsAre(0, 0, -3));
    EXPECT_THAT(logged(5), ElementsAre(0, 0, 0)) << "a text is not sampled";
    EXPECT_EQ(readRegisterAs<u32>({slot, 0, 6}), std::nullopt);
    EXPECT_EQ(regString({slot, 241, 0}), "Well");
    EXPECT_EQ(regString({slot, 242, 0}), "Casing");
    EXPECT_EQ(regU8({slot, 243, 0}), 5);
}

// Sampling every second second sees 2, 11 and 12, then 3, 4 and 5. Nothing is recorded before 11
// exceeds the limit, 3 and 4 still follow the last match, and 5 does not.
TEST_F(Trends, ATriggerRecordsWhileItHoldsAndThenSomeMore)
{
    auto definition = define({item(TrendStatistic::Last, TrendCondition::Greater, constant(10))}, 2, TrendMode::Armed);
    definition.settings.postTriggerRecords = 1;
    definition.settings.sampleInterval = 2;
    start(definition);
    feed({1, 2, 0, 11, 0, 12});
    EXPECT_THAT(logged(), ElementsAre(11, 12));
    // One read checks two neighbouring bytes, 200 at 45 and 5 at 46.
    EXPECT_EQ(load<u16>(*fileReadAll("\\Trend\\Well"), 45), 200 + 5 * 256);
    feed({0, 3, 0, 4, 0, 5});
    device.restart();
    EXPECT_THAT(logged(), ElementsAre(11, 12, 3, 4));
}

// Records fall due at seconds 3, 6 and 9. The 12 arrives at second 4 and is gone by second 6, yet
// that record is still written, with 12 as its last matching sample. Nothing matches after that,
// so second 9 writes none.
TEST_F(Trends, AConditionIsRememberedUntilTheRecordIsDue)
{
    start(define({item(TrendStatistic::Last, TrendCondition::Greater, constant(10))}, 3, TrendMode::WhileCondition));
    feed({1, 1, 11, 12, 1, 1, 1, 1, 1});
    EXPECT_THAT(logged(), ElementsAre(11, 12));
}

// In this mode the record interval is a second of the day: 8 * 3600 + 90 is 08:01:30. The 120
// steps have to cover that moment, so the test relies on the device's clock standing shortly
// before it.
TEST_F(Trends, ADailyTrendRecordsAtItsTime)
{
    start(define({item()}, 8 * 3600 + 90, TrendMode::TimeOfDay));
    device.step(120);
    EXPECT_EQ(logged().size(), 1u);
    EXPECT_EQ(regU32({slot, 0, 1}) % secondsPerDay, 8u * 3600 + 90);
}

TEST_F(Trends, AStoppedTrendKeepsItsRecordsOverAPowerCut)
{
    auto definition = define({item()});
    definition.settings.stateSource = input(1);
    // The mode is read from this register, where 1 runs the trend and 0 stops it, so it must be
    // set before start().
    writeRegFloat({values, 0, 1}, 1);
    start(definition);
    feed({1, 2, 3, 4, 5, 6});
    writeRegFloat({values, 0, 1}, 0);
    // Had the trend kept recording, these 15 seconds would have filled the ring of five with
    // copies of the 6.
    device.step(15);
    device.cutPower();
    device.boot();
    EXPECT_THAT(logged(), ElementsAre(2, 3, 4, 5, 6));

    // Deleting the definition is enough: the next pass drops the trend together with its log and
    // its working file.
    fileDelete("\\Trend\\Well");
    device.step();
    EXPECT_EQ(regU8({slot, 240, 0}), 0);
    EXPECT_EQ(countFiles("\\Trend\\log") + countFiles("\\Trend\\ws"), 0u);
}

TEST_F(Trends, SourcesFollowTheAppInTheirSlotAndADownloadThatMovesThem)
{
    const TrendSource ownByte = TrendSource::ofRegister({slot, 254, 0});
    writeRegU8({slot, 254, 0}, static_cast<u8>(TrendMode::Interval));
    auto definition = define({item()});
    // Large enough that the seconds without the source app do not push the first records out of
    // the ring.
    definition.settings.capacity = 30;
    definition.settings.stateSource = ownByte;
    start(definition);
    feed({1, 2});
    device.removeApp(values);
    device.step();
    // The definition names its source by slot, so the new app must land in the same one. Its
    // registers start afresh and need their set-up again.
    ASSERT_EQ(device.addApp(AppType::HoldingRegisters), values);
    writeRegU16({values, 255, 255}, 1);
    writeRegU16({values, 255, 0}, 10);
    feed({7});

    // The records stay, and the state now comes from a register that stops the trend.
    definition.settings.stateSource = input(1);
    ASSERT_EQ(download(definition), TransferResult::Done);
    feed({8, 9});
    // Repeats are folded because the number of zeros recorded during the gap does not matter. The
    // 0 between 2 and 7 is the time without the source, and 8 and 9 are absent because the new
    // state register reads 0.
    std::vector<float> found = logged();
    found.erase(std::ranges::unique(found).begin(), found.end());
    EXPECT_THAT(found, ElementsAre(0, 1, 2, 0, 7));
}

// A register of a type that no item can hold is not read at all: the map's rows are texts, and a read of one makes
// the map when it is missing; its current records are records, whose read samples their trend's sources. The
// trend's own columns, whose type its items set, are read: each second the fourth item takes the first one's value
// of the record before.
TEST_F(Trends, SourcesOfTypesThatNoItemHoldsGiveZeroUnread)
{
    auto definition = define({item(), item(), item(), item()});
    definition.items[1].source = TrendSource::ofRegister({slot, 246, 0});
    definition.items[2].source = TrendSource::ofRegister({slot, 245, 0});
    definition.items[3].source = TrendSource::ofRegister({slot, 1, 0});
    start(definition);
    feed({3, 4});
    EXPECT_THAT(logged(1), ElementsAre(0, 3, 4));
    EXPECT_THAT(logged(2), ElementsAre(0, 0, 0));
    EXPECT_THAT(logged(3), ElementsAre(0, 0, 0));
    EXPECT_THAT(logged(4), ElementsAre(0, 0, 3));
    EXPECT_FALSE(fileExists("\\Trend\\Cfg\\TrendMap.cfg"));
}

TEST_F(Trends, TheRecordCountWrapsWhereTheRingDoes)
{
    auto definition = define({item()});
    definition.settings.capacity = 4;
    start(definition);
    device.shutDown();
    // Written while the device is off, so that the running app cannot overwrite it. Counting on
    // from 4294967281, the eleven seconds that follow reach only 4294967292 by plain addition, so
    // a count below 10 shows a wrap ahead of the u32 overflow.
    fileWriteTo("\\Trend\\ws\\Well", bytesOf(u32{4294967291 - 10}), 140);
    device.boot();
    device.step(4);
    feed({1, 2, 3, 4, 5, 6, 7});
    EXPECT_LT(load<u32>(*fileReadAll("\\Trend\\ws\\Well"), 140), 10u);
    EXPECT_THAT(logged(), ElementsAre(4, 5, 6, 7));
}

TEST_F(Trends, ADefinitionReplacedBetweenTwoPassesStartsAnew)
{
    start(define({item()}));
    // Bypasses the download, so the app has to notice the changed file by itself on its next pass.
    fileReplace("\\Trend\\Well", fileOf(define({item(), item()})));
    device.step();
    EXPECT_EQ(regU8({slot, 243, 0}), 2);
}

TEST_F(Trends, ImpossibleFilesAreRefusedOrStopped)
{
    auto manyItems = define({item()});
    // Far more items than the single one that the file has room for.
    manyItems.settings.itemCount = 0x40000000;
    auto huge = define({item()});
    // With records of 8 bytes, the log would need 0x100000008 bytes, which is just 8 when cut to
    // 32 bits.
    huge.settings.capacity = 0x20000001;
    auto empty = define({item()});
    empty.settings.capacity = empty.settings.recordSize = 0;
    std::vector<u8> foreign = fileOf(define({item()}));
    foreign[0] = 3;
    fileReplace("\\Trend\\Many", fileOf(manyItems));
    fileReplace("\\Trend\\ws\\Many", std::vector<u8>(200, 0xFF));
    fileReplace("\\Trend\\Huge", fileOf(huge));
    fileReplace("\\Trend\\Empty", fileOf(empty));
    fileReplace("\\Trend\\Foreign", foreign);
    device.step(3);
    // Two of the four files count as trends, and none of them has produced a record by now.
    EXPECT_EQ(regU8({slot, 240, 0}), 2);
    EXPECT_EQ(fileReadAll("\\Trend\\Huge")->at(46), 0);
    EXPECT_EQ(readRegisterAs<u32>({slot, 0, 1}), std::nullopt);
}

TEST_F(Trends, EachKindOfAppExistsOnceAndKeepsItsNameUntilItIsRemoved)
{
    const u8 analysis = device.addApp(AppType::AnalysisTrend);
    setAppName(slot + 1, "Pressures");
    setAppName(analysis + 1, "Gas");
    // A second app of either kind is not created, so the count below stays at 2.
    createAppInSlot(20, AppType::Trend, "");
    createAppInSlot(21, AppType::AnalysisTrend, "");
    EXPECT_EQ(countAppsIn(AppCategory::TrendCapable), 2u);
    EXPECT_EQ(download(define({item()}), "\\Analysis\\Gas", analysis), TransferResult::Done);
    writeRegString({slot, 246, 0}, regString({analysis, 246, 0}));
    writeRegString({slot, 246, 1}, "Gas");

    device.restart();
    EXPECT_EQ(getAppNameString(slot + 1), "Pressures");
    EXPECT_EQ(getAppNameString(analysis + 1), "Gas");
    EXPECT_EQ(regU8({analysis, 240, 0}), 1);
    EXPECT_EQ(regU8({slot, 240, 0}), 0);
    EXPECT_EQ(regString({analysis, 246, 1}), "Gas");
    // Each kind keeps a settings file of its own; removing one app must leave the other's in
    // place.
    device.removeApp(analysis);
    EXPECT_FALSE(fileExists("aiu.cfg"));
    EXPECT_TRUE(fileExists("Trend.cfg"));
}

} // namespace
} // namespace qd
