/*
 * Exercises tables that map numbered arrays and indexes onto the fields of an owner object, and
 * the codes given to described registers. The fixture builds one map over Meter and passes raw
 * bytes through it, so a test can check the returned count, the stored field and the journal that
 * the owner's callbacks fill. Gauges serves a run of registers in one call instead.
 */
#include "framework/RegisterTable.h"
#include "framework/DescribedRegisters.h"

#include <cmath>
#include <gmock/gmock.h>

namespace qd {
namespace {

using testing::ElementsAre;

enum class Option : u8 { Gauge = 0x02, Mode = 0x30 };

struct [[gnu::packed]] Settings {
    Flags<Option> options;
    float bore;
    double total;
    u16 limits[3];
    FixedText<6> tag;
};

struct Meter : RegisterOwner {
    // Loads one byte of each value, which is enough because the rows that log, Hour and Reset, sit
    // in the u8 array.
    void OnLoggedChange(const RegisterChange& change) override
    {
        journal.push_back("event " + std::to_string(change.event) + ": " + std::to_string(load<u8>(change.oldValue)) +
                          " to " + std::to_string(load<u8>(change.newValue)));
    }
    void OnSettingWritten() override { journal.push_back("save"); }
    void Recalculate() { journal.push_back("recalculate"); }

    Settings settings{};
    u8 hour = 0;
    std::vector<Settings> devices;
    std::vector<std::string> journal;
};

struct RegisterTables : testing::Test {
    static RegisterMap build()
    {
        const auto settings = place(&Meter::settings);
        // clang-format off
        return RegisterMap({
            registerArray<u8>(0, "Bytes", {
                reg(0, "Hour", place(&Meter::hour)).within(0, 23).logs(5).onChange(&Meter::Recalculate),
                reg(1, "Mode", settings[&Settings::options]).bits(Option::Mode).saves(false),
                reg(2, "Reset").runs(&Meter::Recalculate).logsAlways(6),
            }).saves(),
            registerArray<float>(1, "Floats", {
                reg(0, "Bore", settings[&Settings::bore]).within(0, INFINITY),
                reg(1, "Total", settings[&Settings::total]).readOnly(),
                regs(4, 3, "Limit", settings[&Settings::limits].each()).clampedTo(1, 100),
            }),
            registerColumn<RegText>(2, reg(0, "Tag", settings[&Settings::tag])),
            registerColumn<u16>(3, anyReg("Device limit", place(&Meter::devices).each()[&Settings::limits].each())),
        });
        // clang-format on
    }

    // Gives the bytes stored, or 0 for a refusal. Name T where a bare literal would make it an
    // int.
    template <class T>
    u32 write(u32 array, u32 index, T value)
    {
        return map.write(meter, array, index, bytesOf(value));
    }
    template <class T>
    std::optional<T> read(u32 array, u32 index)
    {
        T value{};
        return map.read(meter, array, index, writableBytesOf(value)) ? std::optional(value) : std::nullopt;
    }

    RegisterMap map = build();
    Meter meter;
};

TEST_F(RegisterTables, AWriteChecksStoresLogsActsAndSavesInThatOrder)
{
    EXPECT_EQ(write<u8>(0, 0, 24), 0u);
    EXPECT_EQ(write<u8>(0, 0, 9), 1u);
    EXPECT_EQ(write<u8>(0, 0, 9), 1u);
    EXPECT_EQ(write<u8>(0, 2, 1), 1u);
    // The refused 24 leaves no entry. The second 9 changes nothing, so it skips the event and the
    // recalculation but still saves. Reset runs its action before its event, which gives 0 as the
    // old value.
    EXPECT_THAT(meter.journal, ElementsAre("event 5: 0 to 9", "recalculate", "save", "save", //
                                           "recalculate", "event 6: 0 to 1", "save"));
    EXPECT_EQ(read<u8>(0, 2), std::nullopt);
}

TEST_F(RegisterTables, FieldsOfOtherTypesAndAlignmentsAreConverted)
{
    meter.settings.options = Option::Gauge;
    meter.settings.total = 2.5;
    // Mode covers mask 0x30, so 0xFF is cut to 0x30 and joins the Gauge bit 0x02 to make 0x32. A
    // read shifts the field down: 0x30 >> 4 = 3.
    write<u8>(0, 1, 0xFF);
    EXPECT_EQ(+meter.settings.options.word, 0x32);
    EXPECT_EQ(read<u8>(0, 1), 3);
    EXPECT_EQ(read<float>(1, 1), 2.5f);
    EXPECT_EQ(write(1, 1, 1.0f), 0u);

    write(1, 0, 2.0f);
    // An upper bound of INFINITY still refuses infinity itself.
    for (const float refused : {NAN, INFINITY, -1.0f})
        EXPECT_EQ(write(1, 0, refused), 0u) << refused;
    EXPECT_EQ(read<float>(1, 0), 2.0f);
    write(1, 6, 1e9f);
    // Index 6 is 6 - 4 = 2 within Limit. Unary plus makes a copy, as EXPECT_EQ takes references
    // and a packed field cannot be bound to one.
    EXPECT_EQ(+meter.settings.limits[2], 100);

    write(2, 0, RegText("longer than the field"));
    EXPECT_EQ(read<RegText>(2, 0).value().view(), "longe");
}

TEST_F(RegisterTables, NothingMovesThatDoesNotFitOrExist)
{
    meter.settings.tag = "abcde";
    EXPECT_EQ(read<u16>(1, 0), std::nullopt);
    EXPECT_EQ(read<u32>(2, 0), std::nullopt);
    EXPECT_EQ(write<u16>(1, 0, 1), 0u);
    EXPECT_EQ(read<float>(1, 2), std::nullopt);
    EXPECT_EQ(read<float>(1, 7), std::nullopt);
    EXPECT_EQ(read<float>(300, 0), std::nullopt);

    meter.devices.resize(2);
    // Two devices of three limits make six registers: 5 is device 5 / 3 = 1, limit 5 % 3 = 2, and
    // 6 is past the end. The map was built before the resize, so the size counts at the time of
    // access.
    EXPECT_EQ(write<u16>(3, 5, 7), 2u);
    EXPECT_EQ(+meter.devices[1].limits[2], 7);
    EXPECT_EQ(write<u16>(3, 6, 7), 0u);
}

TEST_F(RegisterTables, ADerivedArrayHidesOrExtendsTheBaseClasses)
{
    const auto constant = [] { return reg(1, "Constant").reads([](Meter&) { return 42; }); };
    // Without extending() the new array 0 replaces the base's, so Hour is gone. With it, array 1
    // keeps Bore and Limit while Constant takes the place of Total.
    map = RegisterMap(map, {registerColumn<u8>(0, constant()), registerColumn<float>(1, constant()).extending()});
    EXPECT_EQ(read<u8>(0, 0), std::nullopt);
    EXPECT_EQ(read<float>(1, 0), 0.0f);
    EXPECT_EQ(read<float>(1, 1), 42.0f);
    EXPECT_EQ(map.find(1)->rows().size(), 3u);
    EXPECT_THROW(registerArray<u8>(0, "Overlapping", {regs(0, 2, "First"), reg(1, "Second")}), std::logic_error);
}

struct Gauges : RegisterOwner {
    std::vector<u16> levels{11, 12, 13, 14};
    u16 spare = 15;
    u32 runs = 0;

    // Returns the number of elements copied; 0 makes the caller fetch them one by one. first must
    // not exceed the number of levels, or the unsigned difference wraps. With first 1, 4 - 1 = 3
    // levels remain, starting at byte 2.
    u32 readLevels(u32 first, u32 count, u32 width, Bytes to)
    {
        ++runs;
        if (width != sizeof(u16))
            return 0;
        count = std::min<u32>(count, static_cast<u32>(levels.size()) - first);
        const ConstBytes all(reinterpret_cast<const u8*>(levels.data()), levels.size() * sizeof(u16));
        return copyBytes(to, all.subspan(first * width, count * width)) / width;
    }
};

TEST(RegisterRuns, ARowThatKnowsHowCopiesItsPartInOneGoAndTheOthersGoOneByOne)
{
    const RegisterArray array =
        registerArray<u16>(0, "Levels",
                           {
                               regs(0, 4, "Level", place(&Gauges::levels).each()).readsRun(&Gauges::readLevels),
                               reg(4, "Spare", place(&Gauges::spare)),
                               reg(6, "Beyond a hole", place(&Gauges::spare)),
                           });
    Gauges gauges;
    std::array<u16, 8> values{};
    // Indexes 1 to 3 come from the single readLevels call and 4 from Spare; the run ends at the
    // hole at 5.
    EXPECT_EQ(array.readRun(gauges, 1, 8, sizeof(u16), writableBytesOf(values)), 4u);
    EXPECT_THAT(values, ElementsAre(12, 13, 14, 15, 0, 0, 0, 0));
    EXPECT_EQ(gauges.runs, 1u);

    // A width that the row cannot serve, and a span too small for the count.
    std::array<u32, 3> wide{};
    EXPECT_EQ(array.readRun(gauges, 2, 8, sizeof(u32), writableBytesOf(wide)), 3u);
    EXPECT_THAT(wide, ElementsAre(13, 14, 15));
    EXPECT_EQ(array.readRun(gauges, 5, 2, sizeof(u16), writableBytesOf(values)), 0u);
}

TEST(DescribedRegisters, TakeTheCodesOfTheirPlacesInOrderOfArrayAndIndex)
{
    constexpr EventCodeShift shifts[] = {{3, 4, 1}};
    // Codes count up by array, then index, whatever the listing order: A 0, B 1, E 2, F 3, G 4.
    // The shift lowers 3 and 4 by one, so F shares code 2 with E.
    const std::vector<RegisterArray> arrays = describedInOrder(
        {
            registerArray<float>(2, "Later", {reg(0, "E").described(), regs(1, 2, "F, G").described()}),
            registerArray<u8>(1, "First", {reg(5, "B").described(), reg(0, "A").described(), reg(3, "Not described")}),
        },
        shifts);
    const auto codeOf = [&](u32 array, u32 index) {
        for (const RegisterArray& each : arrays)
            for (const RegisterRow* row : each.rows())
                if (each.number() == array && index >= row->first() && index < row->first() + row->count())
                    return row->event(index - row->first());
        return std::optional<u32>();
    };
    EXPECT_EQ(codeOf(1, 0), 0u);
    EXPECT_EQ(codeOf(1, 5), 1u);
    EXPECT_EQ(codeOf(1, 3), std::nullopt);
    EXPECT_EQ(codeOf(2, 0), 2u);
    EXPECT_EQ(codeOf(2, 1), 2u) << "shifted";
    EXPECT_EQ(codeOf(2, 2), 3u);

    const auto split = [] {
        // This shift touches code 1 alone, so B would fall to 0 beside A and the row's codes would
        // no longer be consecutive.
        constexpr EventCodeShift inside[] = {{1, 1, 1}};
        describedInOrder({registerArray<u8>(1, "Range", {regs(0, 2, "A, B").described()})}, inside);
    };
    EXPECT_THROW(split(), std::logic_error);
}

} // namespace
} // namespace qd
