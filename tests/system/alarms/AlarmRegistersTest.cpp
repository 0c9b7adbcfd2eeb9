/*
 * Pins the register interface of the alarm app: type and size of its arrays, which settings can be
 * read or written, and which values are refused. The answers are byte counts, with 0 for a
 * refusal. The sizes rest on what the fixture sets up, a log of ten records and no alarm raised.
 */
#include "AlarmFixture.h"

namespace qd {
namespace {

using AlarmRegisters = test::AlarmFixture;

TEST_F(AlarmRegisters, EveryArrayHasItsTypeAndSize)
{
    constexpr u32 reportSize = 97;
    constexpr u32 listHeadSize = 28;
    // Some sizes are sums: 998 for array 105 is 28 + 10 * 97 and follows the log size, 24762 for
    // 104 is 27 + 255 * 97, and 6630 for 130 is 255 * 26. The lists 127 and 134 show the bare head
    // here because no alarm stands; each alarm adds a report. 99 and 142 mark the two ends.
    const struct {
        u32 array;
        RegType type;
        u32 size;
    } rows[] = {
        {99, RegTypeInvalid, 0},
        {100, RegTypeRECORD, 26},
        {101, RegTypeRECORD, 25},
        {102, RegTypeFLOAT, 4},
        {103, RegTypeUCHAR, 1},
        {104, RegTypeRECORD, 24762},
        {105, RegTypeRECORD, 10 * reportSize + listHeadSize},
        {106, RegTypeRECORD, reportSize},
        {107, RegTypeUCHAR, 1},
        {108, RegTypeUINT, 2},
        {109, RegTypeUCHAR, 1},
        {110, RegTypeREGISTER, 4},
        {111, RegTypeREGISTER, 4},
        {112, RegTypeREGISTER, 4},
        {113, RegTypeUCHAR, 1},
        {114, RegTypeREGISTER, 4},
        {115, RegTypeUCHAR, 1},
        {116, RegTypeUCHAR, 1},
        {117, RegTypeFLOAT, 4},
        {118, RegTypeUCHAR, 1},
        {119, RegTypeUCHAR, 1},
        {120, RegTypeULONG, 4},
        {121, RegTypeSTRING, 65},
        {122, RegTypeUCHAR, 1},
        {123, RegTypeUCHAR, 1},
        {124, RegTypeUINT, 2},
        {125, RegTypeUCHAR, 1},
        {126, RegTypeFLOAT, 4},
        {127, RegTypeRECORD, listHeadSize},
        {128, RegTypeSINT, 2},
        {129, RegTypeSTRING, 65},
        {130, RegTypeRECORD, 6630},
        {131, RegTypeUINT, 2},
        {132, RegTypeUCHAR, 1},
        {133, RegTypeRECORD, reportSize},
        {134, RegTypeRECORD, listHeadSize},
        {135, RegTypeUCHAR, 1},
        {136, RegTypeRECORD, 62},
        {137, RegTypeUCHAR, 1},
        {141, RegTypeUCHAR, 1},
        {142, RegTypeInvalid, 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(getRegisterType(slot, row.array), row.type) << row.array;
        EXPECT_EQ(getRegisterSize(slot, row.array), row.size) << row.array;
    }
}

TEST_F(AlarmRegisters, SettingsAndCommandsMoveTheirOneByteOrNone)
{
    constexpr u32 beyondTheLast = 26;
    // Commands such as 3 can be written but not read, and states such as 21 read but not written.
    // A new index belongs in neither list only if it allows both.
    constexpr u32 notRead[] = {3, 9, 20, beyondTheLast};
    constexpr u32 notWritten[] = {0, 1, 2, 5, 7, 21, 22, beyondTheLast};
    for (u32 index = 0; index <= beyondTheLast; ++index) {
        RegValueBuffer value{};
        EXPECT_EQ(readRegister(slot, 103, index, value), std::ranges::count(notRead, index) ? 0u : 1u) << index;
        // The zeros written here do take effect. Writing 0 to index 14 still leaves one
        // definition, so the insertion at 17 and the deletion at 18 find the definition 0 they
        // name.
        EXPECT_EQ(writeRegister(slot, 103, index, value), std::ranges::count(notWritten, index) ? 0u : 1u) << index;
    }
    const RegAddr readOnly[] = {{slot, 120, 0}, {slot, 120, 4}, {slot, 120, 5}, {slot, 122, 0},
                                {slot, 124, 2}, {slot, 128, 0}, {slot, 131, 0}};
    for (const RegAddr address : readOnly)
        EXPECT_EQ(writeRegisterV(address.app, address.array, address.index, u32{0}), 0u) << address.array;
    RegValueBuffer value{};
    EXPECT_EQ(readRegister(slot, 135, 0, value), 0u) << "write only";
}

TEST_F(AlarmRegisters, WritesThatCannotTakeEffectAreRefused)
{
    // Two definitions, 0 and 1, so index 2 is the first one past the end.
    writeRegU8({slot, 103, 14}, 2);
    writeRegFloat({slot, 117, 0}, 3);
    writeRegFloat({slot, 126, 0}, 750);
    // A delay or a constant has to be finite. The values set before must survive the refused
    // writes.
    for (const float value : {NAN, INFINITY, -INFINITY}) {
        EXPECT_EQ(writeRegFloat({slot, 117, 0}, value), 0u) << "delay " << value;
        EXPECT_EQ(writeRegFloat({slot, 126, 0}, value), 0u) << "constant " << value;
    }
    EXPECT_EQ(regFloat({slot, 117, 0}), 3);
    EXPECT_EQ(regFloat({slot, 126, 0}), 750);

    // There is no definition at 2 to insert before or to delete.
    EXPECT_EQ(writeRegU8({slot, 103, 17}, 2), 0u);
    EXPECT_EQ(writeRegU8({slot, 103, 18}, 2), 0u);
    EXPECT_EQ(regU8({slot, 103, 14}), 2);
    // Inserting before the last definition is allowed and brings the count from 2 to 3.
    EXPECT_EQ(writeRegU8({slot, 103, 17}, 1), 1u);
    EXPECT_EQ(regU8({slot, 103, 14}), 3);
}

TEST_F(AlarmRegisters, TheWholeLogGivesItsSizeInOneByte)
{
    // A new size leaves the log empty, yet the list still has a report for each of the 300 places.
    writeRegU32({slot, 120, 1}, 300);
    const auto list = readBlock(105);
    ASSERT_EQ(list.size(), 28u + 300 * 97);
    // 300 - 256 = 44 is all that the head tells, and the next byte stays 0. Take the number of
    // reports from the length of the block; the lists of standing alarms, by contrast, have a
    // count of two bytes here.
    EXPECT_EQ(list[26], 300 % 256);
    EXPECT_EQ(list[27], 0);
}

} // namespace
} // namespace qd
