/*
 * Pins the link between register addresses and the bytes of the run's configuration and data
 * blocks, so that a change of layout or of register handling shows up as a failure. A table gives
 * the block, byte offset and stored form behind each listed register; the first test plants a
 * value at that offset, reads it back through the register and then restores the bytes. The other
 * tests check how many bytes registers give and accept, and that a run's identifier follows the
 * number of runs on the device.
 */
#include "measurement/MeterRig.h"
#include "system/SystemRegisters.h"

namespace qd::test {
namespace {

using RegisterMapTest = MeterTest;

enum class Block { Config, Data };
// How a value is stored, which can differ from how it is read: a Double takes 8 bytes but is read
// as a 4-byte float, and the Bit kinds are single bits of a byte that several registers share.
enum class Kind { Byte, Word, Long, Float, Double, Bit0, Bit1, Bit5, Bit6, Address };

// The offset counts bytes from the start of the block. Moving a member in either block breaks the
// entries behind it, and with them data that is already stored.
struct Field {
    u8 array;
    u16 index;
    Block block;
    u32 offset;
    Kind kind;
};

/// Where hosts, stored files and the records' readers expect each value of the blocks.
std::vector<Field> storedFields()
{
    using enum Block;
    using enum Kind;
    // clang-format off
    std::vector<Field> fields{
        {0, 0, Config, 182, Byte},  {0, 3, Data, 15, Byte},     {0, 4, Data, 11, Byte},     {0, 5, Data, 8, Byte},
        {0, 6, Config, 478, Byte},  {0, 7, Config, 480, Byte},  {0, 8, Config, 481, Byte},  {0, 9, Config, 473, Byte},
        {0, 10, Config, 474, Byte}, {0, 11, Config, 475, Byte}, {0, 12, Config, 476, Byte}, {0, 13, Config, 181, Bit0},
        {0, 14, Data, 17, Byte},    {0, 15, Config, 483, Byte}, {0, 16, Config, 388, Byte}, {0, 17, Config, 387, Byte},
        {0, 39, Data, 1888, Byte},  {0, 40, Data, 21, Byte},    {0, 41, Config, 214, Byte}, {0, 42, Config, 180, Byte},
        {0, 43, Config, 152, Byte}, {0, 44, Data, 409, Byte},   {0, 45, Data, 408, Byte},   {0, 46, Config, 172, Byte},
        {0, 47, Data, 425, Byte},   {0, 48, Data, 424, Byte},   {0, 49, Config, 136, Byte}, {0, 52, Config, 144, Byte},
        {0, 53, Config, 164, Byte}, {0, 55, Config, 181, Bit1}, {0, 56, Config, 209, Byte}, {0, 57, Data, 40, Byte},
        {0, 58, Data, 41, Byte},    {0, 59, Data, 42, Byte},    {0, 60, Data, 43, Byte},    {0, 61, Data, 44, Byte},
        {0, 62, Data, 292, Byte},   {0, 63, Data, 293, Byte},   {0, 64, Config, 484, Byte}, {0, 66, Config, 532, Byte},
        {0, 67, Config, 533, Byte}, {0, 68, Config, 181, Bit5}, {0, 69, Config, 181, Bit6}, {0, 70, Data, 10, Byte},
        {0, 71, Config, 541, Byte}, {0, 72, Config, 542, Byte}, {0, 74, Config, 546, Byte}, {0, 75, Config, 551, Byte},

        {1, 0, Data, 302, Word},    {1, 1, Data, 296, Word},    {1, 2, Data, 298, Word},    {1, 3, Data, 300, Word},
        {1, 4, Data, 294, Word},    {1, 5, Config, 184, Word},  {1, 6, Config, 186, Word},  {1, 7, Config, 192, Word},
        {1, 8, Config, 194, Word},  {1, 9, Config, 196, Word},  {1, 10, Config, 144, Word}, {1, 11, Config, 164, Word},
        {1, 12, Data, 290, Word},   {1, 13, Config, 210, Word}, {1, 14, Config, 208, Byte}, {1, 15, Config, 212, Word},
        {1, 16, Data, 172, Word},   {1, 17, Data, 124, Word},   {1, 18, Data, 282, Word},   {1, 20, Data, 304, Word},
        {1, 21, Data, 336, Word},   {1, 23, Data, 368, Word},

        {2, 0, Config, 188, Long},  {2, 1, Data, 96, Long},     {2, 2, Data, 100, Long},    {2, 3, Data, 112, Long},
        {2, 4, Data, 76, Long},     {2, 5, Data, 80, Long},     {2, 12, Config, 536, Long},

        {3, 0, Data, 308, Float},   {3, 1, Config, 104, Float}, {3, 2, Config, 100, Float}, {3, 3, Data, 344, Float},
        {3, 4, Config, 112, Float}, {3, 5, Config, 120, Float}, {3, 6, Config, 116, Float}, {3, 7, Config, 128, Float},
        {3, 8, Config, 124, Float}, {3, 11, Config, 492, Float}, {3, 12, Config, 520, Float}, {3, 13, Config, 516, Float},
        {3, 14, Config, 524, Float}, {3, 15, Config, 528, Float}, {3, 16, Config, 488, Float}, {3, 17, Config, 336, Float},
        {3, 18, Config, 340, Float}, {3, 19, Config, 312, Float}, {3, 20, Config, 316, Float}, {3, 42, Config, 352, Float},
        {3, 43, Config, 356, Float}, {3, 44, Data, 2000, Float}, {3, 45, Data, 1996, Float}, {3, 68, Data, 2568, Double},
        {3, 69, Config, 148, Float}, {3, 70, Config, 168, Float}, {3, 71, Data, 584, Double}, {3, 72, Data, 592, Double},
        {3, 73, Data, 388, Float},  {3, 74, Data, 2496, Double}, {3, 75, Data, 2504, Double}, {3, 76, Data, 2528, Double},
        {3, 77, Data, 2536, Double}, {3, 78, Config, 96, Float}, {3, 80, Data, 2512, Double}, {3, 81, Data, 2520, Double},
        {3, 82, Data, 2544, Double}, {3, 83, Data, 2552, Double}, {3, 84, Data, 576, Double}, {3, 85, Data, 404, Float},
        {3, 86, Data, 420, Float},

        {4, 0, Config, 92, Address}, {4, 2, Config, 108, Address}, {4, 4, Config, 132, Address},
        {4, 5, Config, 140, Address}, {4, 6, Config, 153, Address}, {4, 7, Config, 160, Address},
        {4, 8, Config, 173, Address}, {4, 9, Config, 556, Address},
    };
    // clang-format on
    for (u16 item = 0; item <= 20; ++item) {
        // Each gas item has a byte and two floats, in runs of 21 that fill the gaps in the table
        // above. Item 20, the last, gives (0,38) at offset 384, (3,41) at 300 and (3,66) at 1984.
        fields.push_back({0, static_cast<u16>(18 + item), Config, 364u + item, Byte});
        fields.push_back({3, static_cast<u16>(21 + item), Config, 220u + 4 * item, Float});
        fields.push_back({3, static_cast<u16>(46 + item), Data, 1904u + 4 * item, Float});
    }
    return fields;
}

TEST_F(RegisterMapTest, EachRegisterShowsItsFieldOfTheStoredBlocks)
{
    for (const Field& field : storedFields()) {
        const RegAddr address = at(field.array, field.index);
        SCOPED_TRACE(formatDottedAddress(address));
        u8* const block = field.block == Block::Config ? reinterpret_cast<u8*>(&meter().config_)
                                                       : reinterpret_cast<u8*>(&meter().data_);
        // Offsets need not be aligned, as with the addresses at 153 and 173, so values go in
        // through a span of bytes rather than a typed pointer.
        const Bytes place(block + field.offset, field.kind == Kind::Double ? 8 : 4);
        // The whole span is saved, because storing a Word writes 4 bytes and so also changes its
        // neighbour: (1,5) at offset 184 spills over (1,6) at 186.
        const std::vector<u8> saved(place.begin(), place.end());
        // The index is part of each planted value, so a register that shows another one's field is
        // caught. The quarter in the float is exact in binary, which allows the comparisons below
        // to be exact, also after the narrowing from double.
        const auto value = static_cast<u8>(0x40 + field.index);
        const auto number = 1000.25f + field.index;

        RegValueBuffer read{};
        switch (field.kind) {
        case Kind::Byte:
            place[0] = value;
            // Array 1 gives two bytes even where the field is a single byte, as for (1,14); the
            // value is then expected in the first of them.
            EXPECT_EQ(readRegister(address, read), 1u + (field.array == 1));
            EXPECT_EQ(read[0], value);
            break;
        case Kind::Word:
        case Kind::Long:
            // The low three bytes differ from each other, so a swapped or shortened read is
            // noticed: (2,12) gets 0x5A0C4C.
            store(place, u32{0x5A00u + field.index} << 8 | value);
            EXPECT_EQ(readRegister(address, read), field.kind == Kind::Word ? 2u : 4u);
            EXPECT_TRUE(std::ranges::equal(Bytes(read).first(field.kind == Kind::Word ? 2 : 4),
                                           place.first(field.kind == Kind::Word ? 2 : 4)));
            break;
        case Kind::Float:
            store(place, number);
            EXPECT_EQ(regFloat(address), number);
            break;
        case Kind::Double:
            store(place, double{number});
            EXPECT_EQ(regFloat(address), number);
            break;
        case Kind::Address:
            store(place, RegAddr{7, 8, static_cast<u16>(900 + field.index)});
            EXPECT_EQ(readRegister(address, read), 4u);
            EXPECT_TRUE(std::ranges::equal(Bytes(read).first(4), place.first(4)));
            break;
        default: {
            const int bit = field.kind == Kind::Bit0   ? 0
                            : field.kind == Kind::Bit1 ? 1
                            : field.kind == Kind::Bit5 ? 5
                                                       : 6;
            // First only this bit is set, then every bit but this one, so neither a neighbouring
            // bit nor an unshifted result can pass. Bit 5 is tried with 0x20, which must read as 1
            // and not 32, and then with 0xDF, which must read as 0.
            place[0] = static_cast<u8>(1 << bit);
            EXPECT_EQ(regU8(address), 1);
            place[0] = static_cast<u8>(~(1 << bit));
            EXPECT_EQ(regU8(address), 0);
        }
        }
        // Later rows need the original bytes, since the run's settings share the block and some
        // fields overlap: (0,52) and (1,10) both start at configuration offset 144.
        std::ranges::copy(saved, place.begin());
    }
}

TEST_F(RegisterMapTest, CommandsCannotBeReadAndShownValuesCannotBeWritten)
{
    const struct {
        u8 array;
        u16 index;
        // Byte counts that a read returns and a write accepts, where 0 means refused. Commands
        // have 0 and a size, shown values a size and 0, addresses without a register 0 and 0, and
        // a few rows work both ways.
        u32 read, written;
    } cases[] = {
        {0, 1, 0, 1},    {0, 51, 0, 1}, {0, 65, 0, 1},  {0, 76, 0, 1}, {3, 67, 0, 4}, {0, 4, 1, 0},   {0, 71, 1, 0},
        {1, 12, 2, 0},   {1, 19, 2, 0}, {2, 18, 4, 0},  {3, 71, 4, 0}, {3, 84, 4, 0}, {5, 1, 18, 0},  {0, 79, 0, 0},
        {1, 26, 0, 0},   {2, 20, 0, 0}, {3, 9, 0, 0},   {3, 99, 0, 0}, {4, 10, 0, 0}, {70, 0, 65, 0}, {71, 0, 1, 1},
        {91, 1, 34, 34}, {40, 0, 0, 0}, {203, 0, 0, 0}, {0, 77, 1, 0}, {1, 24, 2, 0}, {1, 25, 2, 0},  {3, 91, 4, 0},
        {0, 78, 1, 1},   {2, 19, 4, 0}, {3, 98, 4, 0},  {3, 92, 0, 0}, // pulses: an orifice run counts none
    };
    for (const auto& c : cases) {
        const RegAddr address = at(c.array, c.index);
        SCOPED_TRACE(formatDottedAddress(address));
        RegValueBuffer value{};
        EXPECT_EQ(readRegister(address, value), c.read);
        // The whole buffer is offered, yet the count returned must be the register's own size. A
        // register that can be read gets back what it has just shown.
        EXPECT_EQ(writeRegister(address, value), c.written);
    }
}

// Whether a run is the only one is kept until the app table changes; a run added or taken away must still be seen.
TEST_F(RegisterMapTest, TheOnlyRunShowsTheDevicesLocationUntilASecondRunIsAdded)
{
    const RegAddr identifier = at(5, 2);
    // The two names must differ and both must be stored, or the comparisons below would prove
    // nothing; hence the assertions that stop the test.
    ASSERT_NE(writeRegString(SystemRegister::location, "North pad"), 0u);
    ASSERT_NE(writeRegString(identifier, "Run A"), 0u);
    EXPECT_EQ(regString(identifier), "North pad");

    const u8 second = addRun();
    // Run A was kept all along, although the location was shown in its place while there was one
    // run.
    EXPECT_EQ(regString(identifier), "Run A");
    device.removeApp(second);
    EXPECT_EQ(regString(identifier), "North pad");
}

} // namespace
} // namespace qd::test
