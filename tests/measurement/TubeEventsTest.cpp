/*
 * Writes to a meter's registers and checks which events it logs, in what order and with which
 * values. eventsOf yields the codes logged while its callable runs, oldest first, whereas event
 * counts by age, with 0 as the newest record. Several tests build on the state that their earlier
 * writes left, so the order of the writes matters. Later tests follow an event further, to other
 * runs on the same input, to interface apps, and through downloads that set many registers at
 * once.
 */
#include "measurement/MeterRig.h"

#include <set>

namespace qd::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using EventsTest = MeterTest;

// The test writes the raw bytes of value, so the type of the literal must be that of the register:
// u8{9} for a byte, 900u for a 32-bit number.
struct Setting {
    u8 array;
    u16 index;
    EventValue value;
    int code;
};

// Each value must differ from what its register holds when its turn comes, since a write that
// changes nothing logs nothing.
std::vector<Setting> loggedSettings()
{
    const u8 on = 1;
    const RegAddr source{9, 8, 7};
    // clang-format off
    std::vector<Setting> settings{
        {0, 0, u8{9}, 5},       {0, 3, on, 165},        {0, 9, u8{1}, 111},     {0, 12, u8{12}, 108},   {0, 13, on, 164},
        {0, 14, u8{2}, 142},    {0, 15, on, 172},       {0, 49, u8{2}, 347},    {0, 55, on, 349},       {0, 64, on, 360},
        {0, 66, u8{9}, 607},    {0, 68, on, 600},       {0, 69, on, 643},       {0, 74, u8{2}, 723},    {0, 75, u8{3}, 724},
        {1, 5, u16{900}, 189},  {1, 6, u16{60}, 117},   {1, 7, u16{90}, 167},   {1, 8, u16{999}, 168},  {1, 9, u16{500}, 166},
        {2, 0, 900u, 118},      {2, 14, 3u, 666},       {2, 16, 1u, 667},
        {3, 4, 55.f, 79},       {3, 11, 200.f, 60},     {3, 12, .61f, 112},     {3, 13, .999f, 115},    {3, 14, 8.f, 136},
        {3, 15, 7.f, 137},      {3, 16, 13.f, 138},     {3, 17, 1.1f, 83},      {3, 18, 1.2f, 84},      {3, 19, 1050.f, 85},
        {3, 20, .65f, 63},      {3, 42, 3.f, 173},      {3, 43, 4.f, 174},      {3, 78, 99.f, 49},      {3, 89, .04f, 725},
        {3, 90, 2.f, 726},
        {4, 0, source, 341},    {4, 2, source, 343},    {4, 4, source, 344},    {4, 5, source, 345},    {4, 6, source, 345},
        {4, 7, source, 345},    {4, 8, source, 345},    {4, 9, source, 709},
    };
    // The codes belong to registers (3, 21) to (3, 41) in this order, which is not that of the
    // numbers: index 21 logs 69 and index 22 logs 68. The values run from 0.5 to 20.5.
    const int componentCodes[] = {69, 68, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 145, 144};
    // clang-format on
    for (u16 i = 0; i < std::size(componentCodes); ++i)
        settings.push_back({3, static_cast<u16>(21 + i), 0.5f + i, componentCodes[i]});
    return settings;
}

TEST_F(EventsTest, EveryLoggedSettingRecordsItsOldAndNewValueOnce)
{
    meter().config_.calc.calculateFb = 0;
    std::set<std::pair<u32, u32>> covered{{0, 6}, {0, 7}, {0, 8}}; // bit by bit, below
    for (const Setting& setting : loggedSettings()) {
        const RegAddr address = at(setting.array, setting.index);
        SCOPED_TRACE(formatDottedAddress(address));
        covered.insert({setting.array, setting.index});
        // Starts zeroed because a narrow register fills only the first bytes, while the comparison
        // below takes all four.
        EventValue old{};
        ASSERT_GT(readRegister(address, old.bytes), 0u);

        const auto write = [&] { EXPECT_GT(writeRegister(address, setting.value.bytes), 0u); };
        ASSERT_THAT(eventsOf(write), ElementsAre(setting.code));
        const TubeEventRecord record = event(0);
        EXPECT_EQ(record.oldValue.as<u32>(), old.as<u32>());
        EXPECT_EQ(record.newValue.as<u32>(), setting.value.as<u32>());
        EXPECT_EQ(LocalSeconds{record.time}, nowSeconds());
        EXPECT_EQ(record.flags.word, setting.code == 5 ? 8 : 0);
        EXPECT_TRUE(isIntact(record));
        // The second write of the same value must leave no event.
        EXPECT_THAT(eventsOf(write), IsEmpty());
    }
    // The check in the other direction: a row of arrays 0 to 5 that carries an event but has no
    // entry in loggedSettings fails here by name.
    for (u32 array = 0; array <= 5; ++array)
        for (const RegisterRow* row : meter().Registers().find(array)->rows())
            EXPECT_TRUE(!row->event() || covered.contains({array, row->first()})) << row->name();
}

TEST_F(EventsTest, AnAgeBeyondTheRingNamesNoRecordRatherThanANewerOne)
{
    constexpr u16 kept = 5;
    writeRegisterV(run, 1, 9, kept);
    // Ten different values go through a ring of five, so the older half is overwritten.
    for (int change = 0; change < 2 * kept; ++change)
        writeRegisterV(run, 3, 4, 50.f + static_cast<float>(change));
    // Steps back through the sequence numbers with their wrap-around, which a plain subtraction
    // from newest would miss just after a wrap.
    const SequenceSpace numbers(kept);
    const u16 newest = regU16(at(1, 18));

    EXPECT_EQ(event(0).sequence, newest);
    EXPECT_EQ(event(kept - 1).sequence, numbers.back(newest, kept - 1));
    std::array<u8, 256> buffer{};
    // Ages 5 and 15 are multiples of the capacity. Reduced modulo 5 they would land on the newest
    // record.
    for (const u32 age : {u32{kept}, u32{kept} + 1, 3u * kept})
        EXPECT_EQ(readRegister(run, TubeArray::EventsByAge, age, buffer), 0u) << age;
    // A field of a log record by age goes the same way: the running record stands in the ring beside the closed ones.
    writeRegisterV(run, 1, 8, kept);
    // The running record takes one of the five places, so closed records have ages 0 to 3 at most
    // and age 4 finds none.
    EXPECT_EQ(readRegister(run, TubeArray::LogPressureByAge, kept - 1, buffer), 0u);
}

TEST_F(EventsTest, FlagRegistersRecordEachBitInTheOrderOfTheCodes)
{
    writeRegU8(at(0, 6), 0);
    EXPECT_THAT(eventsOf([&] { writeRegU8(at(0, 6), 0x05); }), ElementsAre(26, 30));
    // The high byte is the whole register with 0x80 added, the low byte the bit's own state. The
    // bits are applied one after another: code 26 takes the register from 0x80 to 0x84, and code
    // 30 starts from there and ends at 0x85.
    EXPECT_EQ(std::vector({event(1).oldValue.as<u32>(), event(1).newValue.as<u32>(), event(0).oldValue.as<u32>(),
                           event(0).newValue.as<u32>()}),
              std::vector({0x8000u, 0x8401u, 0x8400u, 0x8501u}));
    // 0x39 also contains bit 0x01, which has no code and so leaves no event.
    EXPECT_THAT(eventsOf([&] { writeRegU8(at(0, 7), 0x39); }), ElementsAre(143, 157, 158));
    EXPECT_THAT(eventsOf([&] { writeRegU8(at(0, 8), 0x32); }), ElementsAre(159, 160, 161));
    // Only bits that change are logged. Codes 43 and 109 are masks 0x10 and 0x20, so the write
    // clears the first and sets the second, and the four low bits were set already.
    EXPECT_THAT(eventsOf([&] { writeRegU8(at(6, 0), 0x2F); }), ElementsAre(43, 109));
    EXPECT_THAT(eventsOf([&] { writeRegU8(at(6, 1), 0x02); }), ElementsAre(20, 21));
    // One entry reaches two flag registers: 0x20 of 0x21 is logged as code 16 and 0x01 as code 52.
    const TubeEventEntry linear{TubeEvent::LinearOptions, 0, 0u, 0x21u};
    EXPECT_THAT(eventsOf([&] { writeRegisterV(run, 41, 0, linear); }), ElementsAre(16, 52));
}

TEST_F(EventsTest, WritesAreLimitedRefusedOrIgnored)
{
    // result is the number of bytes taken, 0 for a refusal, and reads is what the register holds
    // afterwards. The rows depend on their order: 4000 is limited to 3600 in (1, 6), and the
    // refused 0 in the next row must leave that 3600 standing. In (1, 14) only the low byte
    // counts, so 300 reads as 44.
    const struct {
        u8 array, index;
        double written;
        u32 result;
        double reads;
    } cases[] = {
        {0, 0, 24, 0, 0},    {0, 10, 4, 0, 0},      {0, 9, 10, 0, 2},         {0, 13, 2, 1, 1},
        {0, 70, 1, 0, 0},    {1, 6, 4000, 2, 3600}, {1, 6, 0, 0, 3600},       {1, 7, 0, 0, 50},
        {1, 14, 300, 2, 44}, {2, 0, 30, 4, 60},     {2, 0, 100000, 4, 86400}, {3, 2, -1, 0, 0},
        {3, 2, NAN, 0, 0},   {3, 11, 5, 0, 0},      {3, 9, 1, 0, 0},          {3, 68, 2.5, 4, 2.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(formatDottedAddress(at(c.array, c.index)));
        EXPECT_EQ(writeRegDouble(at(c.array, c.index), c.written), c.result);
        EXPECT_EQ(regDouble(at(c.array, c.index)), c.reads);
    }
    EXPECT_EQ(regU8(at(0, 56)), 7);

    // This write changes (0, 12) as well, hence the 108 ahead of its own 723. From then on (0, 12)
    // refuses 11 and stays at 12.
    EXPECT_THAT(eventsOf([&] { writeRegU8(at(0, 74), 1); }), ElementsAre(108, 723));
    EXPECT_EQ(writeRegU8(at(0, 12), 11), 0u);
    EXPECT_EQ(regU8(at(0, 12)), 12);
}

TEST_F(EventsTest, ChecksAndHoldsReachTheOtherRuns)
{
    const u8 second = addRun(), third = addRun();
    // Takes the third run off the shared pressure input, so the pressure check below must pass it
    // by. It still shares the temperature input.
    writeRegisterV(third, 4, 0, temperatureInput);
    writeRegFloat({second, 3, 16}, 12);
    setAnalog(pressureInput, 99.5f, 0x8001);
    device.step();

    writeRegFloat(at(3, 0), 100);
    // The check is written as gauge pressure but recorded with each run's own barometer: 99.5
    // becomes 114.23 in the first run and 111.5 in the second.
    for (const auto& [slot, barometer] : {std::pair{run, 14.73f}, {second, 12.f}}) {
        EXPECT_EQ(event(0, slot).code, TubeEvent::PressureCheck);
        EXPECT_EQ(event(0, slot).oldValue.as<float>(), 99.5f + barometer);
        EXPECT_EQ(event(0, slot).newValue.as<float>(), 100 + barometer);
    }
    // Its newest event is still the change of input made at the start.
    EXPECT_EQ(event(0, third).code, TubeEvent::PressureInput);

    CalibrationChecksRequest checks;
    checks.kind = CalibrationChecksRequest::Kind::Temperature;
    checks.pairs = {{5, 6}};
    EXPECT_EQ(requestRegister(run, 199, 0, checks), 12u);
    EXPECT_EQ(event(0, third).oldValue.as<float>(), 6);
    EXPECT_EQ(writeRegisterV(run, 199, 0, 0), 0u);

    writeRegU8(at(0, 54), 1);
    writeRegU32(at(2, 12), 90);
    // The hold does not arrive as a plain copy: 1 written to the first run reads as 3 in the
    // third, while the 90 in (2, 12) arrives unchanged.
    EXPECT_EQ(regU8({third, 0, 54}), 3);
    EXPECT_EQ(regU32({third, 2, 12}), 90u);
    EXPECT_EQ(regString({third, 5, 0}), "TEST-3    ");
}

TEST_F(EventsTest, ACalibrationRecordsItsPoints)
{
    using Bit = InputCalibration::Bit;
    InputCalibrationChange change;
    // Refers to change, so each call sends what the test has set up by then.
    const auto calibrate = [&] { requestRegister(run, 40, 0, change); };
    change.previous.state = Bit::Factory;
    change.current = {{Bit::Points, Bit::Bias}, 0.5f, {1, 2, 3, 4, 5}};
    change.input = temperatureInput;
    EXPECT_THAT(eventsOf(calibrate), ElementsAre(680, 350, 354, 353, 352, 351, 80));
    // The last event but one is code 351, which carries the second of the five points.
    EXPECT_EQ(event(1).newValue.as<float>(), 2);

    change.previous.state = change.current.state = Bit::Point1;
    change.input = pressureInput;
    EXPECT_THAT(eventsOf(calibrate), ElementsAre(70, 50));
    // The rate input is neither the pressure nor the temperature of this run, so its calibration
    // is not logged here.
    change.input = rateInput;
    EXPECT_THAT(eventsOf(calibrate), IsEmpty());
}

TEST_F(EventsTest, InterfaceAppsAreToldOfEachEventOutsideTheRunsLock)
{
    std::vector<int> told;
    getAppAs<StandInApp>(device.addApp(AppType::EnronInterface))->onWrite = [&](ConstBytes value) {
        // Asked inside the handler, that is, at the moment the interface app is being told.
        EXPECT_FALSE(meter().HoldsLock());
        EXPECT_EQ(value[0], run);
        told.push_back(static_cast<int>(load<TubeEventNotice>(value).record.code));
    };
    writeRegU8(at(0, 74), 1);
    EXPECT_THAT(told, ElementsAre(108, 723));
    writeRegU8(at(0, 2), 1);
    device.step();
    // told is never emptied, so the first two codes are still in front.
    EXPECT_THAT(told, ElementsAre(108, 723, 162));
}

TEST_F(EventsTest, DownloadedRecordsGoThroughTheRegisters)
{
    TubeCommandRecord commands{.version = 1, .resetLog = 1, .eventsCollected = 1, .method = CalcMethod::Aga3_1985};
    // The step belongs inside the callable, so that events logged by the next pass are collected
    // too.
    EXPECT_THAT(eventsOf([&] { writeRegisterV(run, 89, 0, commands), device.step(); }), ElementsAre(148, 111, 162));
    commands.version = 0;
    EXPECT_EQ(writeRegisterV(run, 89, 0, commands), 0u);

    // The values line up with the registers from (3, 19) on: 0.7 goes to (3, 20) as code 63, 1 to
    // (3, 21) as 69 and 99 to (3, 26) as 122. The 1000 and the zeros match what is there and log
    // nothing.
    const TubeAnalysisDownload analysis{.values = {1000, 0.7f, 1, 0, 0, 0, 0, 99}};
    EXPECT_THAT(eventsOf([&] { writeRegisterV(run, 88, 0, analysis); }), ElementsAre(63, 69, 122));

    std::array<u8, 232> record{};
    // The second number is a byte offset into the record. Offsets such as 103 are not aligned for
    // a float, so the values go in through store and not through a cast pointer.
    store(record, 900u, 7);
    store(record, 13.5f, 52);
    store(record, 250.f, 103);
    store(record, 2.5f, 120 + 4 * 22);
    store(record, 7.5f, 107 + 7);
    record[13] = 8;
    record[109] = record[113] = record[215] = record[227] = 1;
    ConfigDownloadRequest download(record);
    EXPECT_EQ(requestRegister(run, 90, 0, download), 232u);
    // Values may be converted on the way: the 250 stored at offset 103 reads as 500 in (3, 7).
    EXPECT_EQ(std::vector({regFloat(at(2, 0)), regFloat(at(0, 0)), regFloat(at(3, 16)), regFloat(at(3, 7)),
                           regFloat(at(3, 41)), regFloat(at(1, 10)), regFloat(at(1, 11))}),
              std::vector<float>({900, 8, 13.5f, 500, 2.5f, 0x884, 0x40}));
    EXPECT_EQ(regFloat(at(3, 69)), 7.5f);

    // What the registers would refuse, a download leaves as it was too.
    store(record, NAN, 103);
    store(record, -1.0f, 107 + 7);
    store(record, NAN, 120 + 4 * 22);
    // The count stays at the full 232, so a value that is passed over does not fail the rest of
    // the record.
    EXPECT_EQ(requestRegister(run, 90, 0, download), 232u);
    EXPECT_EQ(std::vector({regFloat(at(3, 7)), regFloat(at(3, 69)), regFloat(at(3, 41))}),
              std::vector<float>({500, 7.5f, 2.5f}));
}

} // namespace
} // namespace qd::test
