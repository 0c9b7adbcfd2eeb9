/*
 * Checks how PumpWriteMap turns a write to a pump register into words for the drive. build() lays
 * out words and entries for one drive type, write() encodes a value and marks its word pending,
 * takePending() hands out pending words as runs, and takeRow() gives a whole row at once. A later
 * build() replaces the layout, so entries are looked up again after it. Registers plays the pump's
 * memory, from which the other fields of a shared word are read.
 */
#include "devices/pump/PumpCodec.h"
#include "devices/pump/PumpRegisters.h"

#include <gtest/gtest.h>

#include <map>

namespace qd::pump {
namespace {

/// A pump's registers as the write map reads them for the other fields of a word.
struct Registers {
    std::map<std::pair<u8, u16>, PumpValue> values;
    PumpWriteMap::Reader reader()
    {
        // An unset register reads as zero, because operator[] creates it. The lambda holds this,
        // so the Registers object has to outlive the reader.
        return [this](u8 array, u16 index) { return values[{array, index}]; };
    }
};

constexpr ScaleFactors unitFactors{1, 1, 1, 1, 1};

PumpValue integer(s64 v)
{
    return {v, static_cast<float>(v)};
}
PumpValue real(float v)
{
    // The integer half stays 0, so a float field encoded from the wrong half would show up as 0.
    return {0, v};
}

TEST(PumpWriteMap, DriveRegistersFollowTheAnswerWords)
{
    PumpWriteMap map;
    map.build(driveTables(0));
    // Row 1 takes one word at drive register 100; row 2 (not drive-writable) eighteen; row 3 starts at 230, and the
    // type's registers are byte-wide, two to a word.
    const PumpWriteMapEntry* command = map.find(PumpArray::bytes, 303);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->wordPosition, 0);
    EXPECT_EQ(map.words()[0].driveRegister, 100);
    const PumpWriteMapEntry* first = map.find(PumpArray::floats, 200);
    const PumpWriteMapEntry* second = map.find(PumpArray::floats, 201);
    ASSERT_TRUE(first && second);
    // The read-only row still takes up positions: 1 word of row 1 and 18 of row 2 put row 3 at 19.
    // The answer position is counted separately and is 18.
    EXPECT_EQ(first->wordPosition, 19);
    EXPECT_EQ(first->answerWord, 18);
    EXPECT_EQ(map.words()[19].driveRegister, 230);
    EXPECT_EQ(map.words()[20].driveRegister, 232);
    EXPECT_EQ(map.find(PumpArray::floats, 112), nullptr) << "row 2 is read only";

    const auto entries = map.entries();
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.array != b.array ? a.array < b.array : a.index < b.index;
    }));
    // Building again must replace the entries; appending would double this count.
    const size_t once = entries.size();
    map.build(driveTables(0));
    EXPECT_EQ(map.entries().size(), once);
    for (u8 type = 0; type <= highestDriveType; ++type) {
        map.build(driveTables(type));
        EXPECT_LE(map.entries().size(), writeMapLimit) << int{type};
    }
}

TEST(PumpWriteMap, AFieldOfASharedWordSendsTheWholeWord)
{
    PumpWriteMap map;
    map.build(driveTables(0));
    Registers registers;
    registers.values[{102, 208}] = integer(1); // bit 7 of the same word
    // The new 0x15 is joined with bit 7, which the reader returns as 1: 0x80 | 0x15 = 0x95.
    // Without that read, the write would clear the neighbouring flag on the drive. The result is 2
    // with state LowByteNext, against 1 with Send for the command register below.
    EXPECT_EQ(map.write(PumpArray::words, 200, integer(0x15), registers.reader(), unitFactors), 2u);
    const PumpWriteMapEntry* entry = map.find(PumpArray::words, 200);
    const PumpWriteWord& word = map.words()[entry->wordPosition];
    EXPECT_EQ(word.value, 0x95);
    EXPECT_EQ(word.state, PumpWriteWord::LowByteNext);

    // The command register of the drive takes the whole word.
    EXPECT_EQ(map.write(PumpArray::bytes, 303, integer(170), registers.reader(), unitFactors), 1u);
    EXPECT_EQ(map.words()[0].value, 170);
    EXPECT_EQ(map.words()[0].state, PumpWriteWord::Send);
    EXPECT_EQ(map.write(PumpArray::floats, 112, real(1), registers.reader(), unitFactors), 0u);
}

TEST(PumpWriteMap, EncodingsOfFloatsFlagsAndMomentaryWords)
{
    Registers registers;
    PumpWriteMap map;
    map.build(driveTables(6));
    // Tenths, rounded half away from zero.
    const PumpWriteMapEntry* speed = map.find(PumpArray::floats, 300);
    ASSERT_NE(speed, nullptr);
    ASSERT_EQ(map.write(PumpArray::floats, 300, real(12.34f), registers.reader(), unitFactors), 1u);
    EXPECT_EQ(map.words()[speed->wordPosition].value, 123);
    // -12.35 is -123.5 tenths, which rounds to -124 and is sent as two's complement: 65536 - 124 =
    // 0xFF84.
    ASSERT_EQ(map.write(PumpArray::floats, 300, real(-12.35f), registers.reader(), unitFactors), 1u);
    EXPECT_EQ(map.words()[speed->wordPosition].value, 0xFF84);
    // Coils: one word each, at consecutive drive registers.
    const PumpWriteMapEntry* coil = map.find(PumpArray::bytes, 305);
    ASSERT_NE(coil, nullptr);
    EXPECT_EQ(map.words()[coil->wordPosition].driveRegister, 4);
    // A coil is on or off, so the nonzero 9 is sent as 1.
    ASSERT_EQ(map.write(PumpArray::bytes, 305, integer(9), registers.reader(), unitFactors), 1u);
    EXPECT_EQ(map.words()[coil->wordPosition].value, 1);
    EXPECT_EQ(map.words()[coil->wordPosition].state, PumpWriteWord::Send);

    map.build(driveTables(3));
    const PumpWriteMapEntry* reset = map.find(PumpArray::bytes, 301);
    ASSERT_NE(reset, nullptr);
    ASSERT_EQ(map.write(PumpArray::bytes, 301, integer(1), registers.reader(), unitFactors), 1u);
    EXPECT_EQ(map.words()[reset->wordPosition].state, PumpWriteWord::Momentary);
    // Hundredths over two words, low word first: 123456.
    const PumpWriteMapEntry* frequency = map.find(PumpArray::floats, 200);
    ASSERT_NE(frequency, nullptr);
    // 1234.56 * 100 = 123456 = 0x1E240, split into 0xE240 and 0x0001 in adjacent words. The result
    // is 1 although two words are filled.
    ASSERT_EQ(map.write(PumpArray::floats, 200, real(1234.56f), registers.reader(), unitFactors), 1u);
    EXPECT_EQ(map.words()[frequency->wordPosition].value, 0xE240);
    EXPECT_EQ(map.words()[frequency->wordPosition + 1].value, 0x0001);
}

// A value divided by a scale factor of 0 on its way to the drive queues nothing.
TEST(PumpWriteMap, ANonFiniteValueQueuesNothing)
{
    Registers registers;
    PumpWriteMap map;
    map.build(driveTables(7));
    const PumpWriteMapEntry* reference = map.find(PumpArray::floats, 11);
    ASSERT_NE(reference, nullptr);
    const ScaleFactors zeros{};
    // 60 / 0 is infinite and has no integer form, so write() returns 0 and the word's state stays
    // None. The same write with factors of 1 then succeeds, which shows that the entry itself is
    // writable.
    EXPECT_EQ(map.write(PumpArray::floats, 11, real(60.0f), registers.reader(), zeros), 0u);
    EXPECT_EQ(map.words()[reference->wordPosition].state, PumpWriteWord::None);
    EXPECT_EQ(map.write(PumpArray::floats, 11, real(60.0f), registers.reader(), unitFactors), 1u);
    EXPECT_EQ(map.words()[reference->wordPosition].value, 60);
}

} // namespace
} // namespace qd::pump

namespace qd::pump {
namespace {

TEST(PumpWriteMap, PendingWordsGoOutAsRunsOfDriveRegisters)
{
    Registers registers;
    PumpWriteMap map;
    map.build(driveTables(6));
    // Two coils of one row at drive registers 4 and 5 go out together; the one at 9 waits for the next block.
    for (u16 index : {305, 306, 310})
        map.write(100, index, integer(1), registers.reader(), unitFactors);
    u8 resume = 0;
    // resume carries the search position between calls: registers 4 and 5 leave as one run, the
    // gap ends it, and the next call goes on to 9. Setting it back to 0 searches from the start,
    // which then finds nothing because taken words are no longer pending.
    auto run = map.takePending(resume, false, registers.reader(), unitFactors);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->firstRegister, 4);
    EXPECT_EQ(run->words, (std::vector<u16>{1, 1}));
    run = map.takePending(resume, false, registers.reader(), unitFactors);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->firstRegister, 9);
    EXPECT_EQ(run->words, (std::vector<u16>{1}));
    resume = 0;
    EXPECT_FALSE(map.takePending(resume, false, registers.reader(), unitFactors));

    // Byte-wide drives take one register a block; a momentary 1 is followed by a 0.
    map.build(driveTables(3));
    map.write(PumpArray::bytes, 301, integer(1), registers.reader(), unitFactors);
    resume = 0;
    run = map.takePending(resume, true, registers.reader(), unitFactors);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->words, (std::vector<u16>{1}));
    // Searching from the start reaches the same word again, now holding the 0 that ends the pulse.
    // The third search finds nothing, so one momentary write makes exactly two blocks.
    resume = 0;
    run = map.takePending(resume, true, registers.reader(), unitFactors);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->words, (std::vector<u16>{0}));
    resume = 0;
    EXPECT_FALSE(map.takePending(resume, true, registers.reader(), unitFactors));
}

TEST(PumpWriteMap, ATableWriteSendsTheRowsCurrentValues)
{
    Registers registers;
    registers.values[{101, 317}] = integer(0x1234);
    PumpWriteMap map;
    map.build(driveTables(7));
    const PumpRequestEntry& command = *driveTables(7).request(1);
    // No write() came first: the word is encoded from what the reader returns at this moment,
    // 0x1234. An empty optional would compare unequal to the vector, so this also proves that the
    // row is mapped.
    EXPECT_EQ(map.takeRow(command, command.count, registers.reader(), unitFactors), (std::vector<u16>{0x1234}));
    u8 resume = 0;
    EXPECT_FALSE(map.takePending(resume, false, registers.reader(), unitFactors)) << "the words went out";
    const PumpRequestEntry& enter = *driveTables(7).request(10);
    EXPECT_FALSE(map.takeRow(enter, enter.count, registers.reader(), unitFactors)) << "constant data, not mapped";
}

} // namespace
} // namespace qd::pump
