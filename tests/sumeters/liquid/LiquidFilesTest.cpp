/*
 * Exercises the liquid run's stored files, totalizer rollover, unit labels and current data record
 * on the fixture's simulated device. The file tests shut the device down before reading its files
 * and boot it again to go on from them. A setting without a register is patched into the settings
 * file between those two calls. The other tests write registers, then read back at once or after
 * stepping the clock.
 */
#include "framework/CfgHeaders.h"
#include "qdCommon/Files.h"
#include "sumeters/liquid/SuLiquidFixture.h"

namespace qd::test {
namespace {

using namespace TubeRegister;
constexpr AppRegister meterFactor{36, 32}; ///< f32

using testing::ElementsAre;

std::vector<u8> fileOfRun(const std::string& name)
{
    // A file that can't be read becomes an empty vector, so the callers must assert the size
    // before they load from it.
    return fileReadAll("\\SUAPILIQ-1\\" + name).value_or(std::vector<u8>{});
}

std::string textAt(const std::vector<u8>& bytes)
{
    // Text without a terminating zero is taken whole.
    return {bytes.begin(), std::find(bytes.begin(), bytes.end(), u8{0})};
}

TEST_F(SuLiquid, WritesItsFilesUnderItsOwnHeads)
{
    device.step(2);
    device.shutDown();
    // Head, the linear block behind its length, then the liquid block behind its own head.
    const struct {
        const char* name;
        u16 version;
        u32 linearBlock, liquidBlock;
        size_t size;
    } files[] = {{"SUAPILIQ.CFG", 3, 24, 592, 3 + 4 + 24 + 7 + 592},
                 {"SUAPILIQ.DAT", 1, 152, 1888, 3 + 4 + 152 + 7 + 1888},
                 {"SUAPILIQ.VOL", 1, 384, 744, 3 + 4 + 384 + 7 + 744 + 2 * (20 + 312) + 4 + 32}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const std::vector<u8> bytes = fileOfRun(file.name);
        ASSERT_EQ(bytes.size(), file.size);
        const auto head = load<CfgHeader3>(bytes);
        EXPECT_EQ(head.type, AppType::LiquidRun);
        EXPECT_EQ(head.version, file.version);
        EXPECT_EQ(load<u32>(bytes, 3), file.linearBlock);
        // The first block begins at 7, behind a 3 byte head and a 4 byte length; with its 24 bytes
        // in SUAPILIQ.CFG, the second head is at 31.
        const auto second = load<CfgHeader7>(bytes, 7 + file.linearBlock);
        EXPECT_EQ(second.type, AppType::LiquidRun);
        EXPECT_EQ(second.version, 1);
        EXPECT_EQ(second.length, file.liquidBlock);
    }
    device.boot();
    EXPECT_EQ(get(meterFactor), 1);
}

/// Stored rollover values of 2 bbl of indicated volume and 0.3 USton of mass, which no register sets.
TEST_F(SuLiquid, RollsItsTotalizersOverWithAnEvent)
{
    enter(0, 0, 865.0, false);
    conditions(104.0, 314.7);
    set(meterFactor, 1.0025);
    device.step(2);
    device.shutDown();
    std::vector<u8> settings = fileOfRun("SUAPILIQ.CFG");
    ASSERT_EQ(settings.size(), 630u);
    // 3 + 4 + 24 + 7 bytes come before it, and the two floats patched below end at byte 591 of its
    // 592.
    constexpr size_t liquidBlock = 38;
    store(settings, 2.0f, liquidBlock + 583);
    store(settings, 0.3f, liquidBlock + 587);
    ASSERT_TRUE(fileReplace("\\SUAPILIQ-1\\SUAPILIQ.CFG", settings));
    device.boot();
    awaitMeasurement();

    // 50 US gal a second is 50/42 bbl, and the mass 15,341.45 USton a day; each rolls over once in two seconds.
    std::vector<TubeEventRecord> rolls;
    // Both totals may roll over in the same second or in different ones, so the records are
    // gathered step by step, for four seconds at most.
    for (int second = 0; second < 4 && rolls.size() < 2; ++second) {
        const std::vector<int> codes = eventsOf([&] { device.step(); });
        for (size_t age = 0; age < codes.size(); ++age)
            if (const TubeEventRecord record = event(static_cast<u32>(age));
                record.code == TubeEvent{793} || record.code == TubeEvent{794})
                rolls.push_back(record);
    }
    ASSERT_EQ(rolls.size(), 2u);
    for (const TubeEventRecord& roll : rolls) {
        const bool indicated = roll.code == TubeEvent{793};
        SCOPED_TRACE(indicated ? "indicated" : "mass");
        const float rollover = indicated ? 2.0f : 0.3f;
        EXPECT_EQ(roll.oldValue.as<float>(), rollover);
        // The excess is carried on, not dropped: from zero, two seconds give 2.38 bbl and leave
        // 0.38.
        const float left = roll.newValue.as<float>();
        EXPECT_GE(left, 0);
        EXPECT_LT(left, rollover);
    }
}

TEST_F(SuLiquid, TurnsEveryPulseRowToPulsesFirstAtOnce)
{
    const auto label = [&](u32 row) { return textAt(bytesAt(11, row)); };
    const std::string volumePerPulse = label(58);
    ASSERT_EQ(label(51), volumePerPulse);
    set(30, 0, 1);
    // Without this, the equalities below would also hold if no label had changed.
    EXPECT_NE(label(58), volumePerPulse);
    for (const u32 row : {51u, 52u})
        EXPECT_EQ(label(row), label(58)) << row;
}

/// Yesterday's energy of the base run, as the host reads it after the day's mass.
TEST_F(SuLiquid, ReportsYesterdaysEnergyInItsCurrentData)
{
    enter(0, 0, 865.0, false);
    conditions(60.0, 14.7);
    set(heatingValue, 140000); // Btu/USgal
    set(contractHour, static_cast<double>((nowSeconds() / 3600 + 1) % 24));
    // The contract hour is the next full hour, 0 when it is past 23:00, so the contract day ends
    // with this hour.
    stepToEndOf(3600);
    device.step(3);
    const double yesterday = get(3, 72);
    // A zero here would let the comparison below pass without any energy measured.
    ASSERT_GT(yesterday, 0);
    const std::vector<u8> record = bytesAt(TubeArray::CurrentData);
    ASSERT_EQ(record.size(), 397u);
    EXPECT_EQ(load<float>(record, 238), static_cast<float>(yesterday));
}

} // namespace
} // namespace qd::test
