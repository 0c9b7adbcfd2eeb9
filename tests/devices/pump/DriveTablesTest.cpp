/*
 * Checks the tables that describe each drive type's requests, and the decoder that turns answer
 * words into values. driveTables picks a type's names, requests and value rows, and valuesOf gives
 * the value rows that belong to one request. decodeValue reads the words by a row's kind, scale,
 * factor and bit field, and wordsTaken tells how many words such a row uses up.
 */
#include "devices/pump/PumpCodec.h"

#include <gtest/gtest.h>

namespace qd::pump {
namespace {

TEST(DriveTables, NamesRowsAndTheTypesWithoutTables)
{
    EXPECT_EQ(driveTables(5).names[8], "BG1-Evtptr");
    // Rows count from 1 and names from 0, so five rows come with six names.
    EXPECT_EQ(driveTables(0).names.size(), 6u);
    EXPECT_EQ(driveTables(8).names.size(), 6u);
    ASSERT_EQ(driveTables(4).names.size(), 2u);
    EXPECT_EQ(driveTables(4).names[1], "Write");
    // A name does not imply a request: type 4 has a name at 1 but no row there.
    EXPECT_EQ(driveTables(4).request(1), nullptr);
    // A type above the highest acts as the unpolled type 4 and reaches no table.
    EXPECT_EQ(&driveTables(9), &driveTables(4));
    EXPECT_EQ(&driveTables(255), &driveTables(4));

    // Types 0 and 8 stop at row 5 of the table they share with type 5.
    EXPECT_EQ(driveTables(0).request(6), nullptr);
    ASSERT_NE(driveTables(5).request(7), nullptr);
    EXPECT_EQ(driveTables(5).request(7)->start, 555);

    const PumpRequestEntry* speed = driveTables(6).request(11);
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->start, 5300);
    EXPECT_EQ(driveTables(6).valuesOf(*speed)[0].index, 330);
    // Modbus function 8 is a diagnostic request, used here as a loopback whose echo fills 102.17.
    const PumpRequestEntry* loopback = driveTables(2).request(9);
    ASSERT_NE(loopback, nullptr);
    EXPECT_EQ(loopback->function, 8);
    EXPECT_EQ(driveTables(2).valuesOf(*loopback)[0].array, 102);
    EXPECT_EQ(driveTables(2).valuesOf(*loopback)[0].index, 17);
    // Types 1 and 2 share their value table: type 2's current row is type 1's eighth.
    EXPECT_EQ(driveTables(2).valuesOf(*driveTables(2).request(6))[0].index, 313);
    EXPECT_EQ(driveTables(1).valuesOf(*driveTables(1).request(8))[0].index, 313);
}

// Every row's value rows lie in its own table, and each fits the one byte that the write map keeps of it.
TEST(DriveTables, EveryRowStaysInsideItsTables)
{
    for (u8 type = 0; type <= highestDriveType; ++type) {
        const DriveTables& tables = driveTables(type);
        // rowCount may be smaller than the table, as for types 0 and 8, which use only the first
        // five rows of a shared one.
        EXPECT_LE(tables.schedule.rowCount, tables.requests.size()) << int{type};
        EXPECT_LE(tables.values.size(), 256u) << int{type};
        EXPECT_EQ(tables.names.size() >= tables.schedule.rowCount + 1u, true) << int{type};
        // This walks the whole request table, including rows beyond the type's own rowCount. The
        // end of a row's values is exclusive, so it may equal the table size.
        for (const PumpRequestEntry& row : tables.requests)
            EXPECT_LE(row.firstValue + row.valueCount, tables.values.size()) << int{type};
    }
}

// One row with the answer words it reads. expected has an entry for each result, so a skip row has
// none and a three-bit row has three.
struct DecodeCase {
    const char* what;
    PumpDecodeEntry row;
    std::vector<u16> words;
    std::vector<float> expected;
};

TEST(PumpDecode, KindsScalesFactorsAndTimeCodes)
{
    const ScaleFactors factors{2.5f, 0.0f, 0.569f, 1.0f, 1.0f};
    // Figures worked by hand from the word layouts.
    const std::vector<DecodeCase> cases = {
        {"unsigned word", {102, 0, 300, 0x0001}, {1234}, {1234}},
        {"signed word", {101, 0, 300, 0x0002}, {0xFFFE}, {-2}},
        {"32 bits, high first", {103, 0, 300, 0x0003}, {0x0001, 0x0002}, {65538}},
        {"signed word as a float, tenths", {104, 0, 300, 0x0098}, {0xFF9C}, {-10.0f}},
        {"times scale factor 1", {104, 0, 300, 0x0108}, {40}, {100.0f}},
        {"times scale factor 3", {101, 0, 300, 0x0301}, {1000}, {569.0f}},
        {"high byte field", {100, 0, 300, 0x0006, 0, 8, 0xFF}, {0x1234}, {0x12}},
        {"low byte field", {100, 0, 300, 0x0006, 0, 0, 0xFF}, {0x1234}, {0x34}},
        {"time code 5, tenths", {104, 0, 300, 0x4096, 0, 8, 0xFF}, {0x0500}, {0.02f}},
        {"time code 11", {104, 0, 300, 0x4006, 0, 0, 0xFF}, {11}, {4.0f}},
        {"time code 20", {104, 0, 300, 0x4006, 0, 0, 0xFF}, {20}, {10.0f}},
        {"time code 100", {104, 0, 300, 0x4006, 0, 0, 0xFF}, {100}, {0.1f}},
        {"time code 210", {104, 0, 300, 0x4006, 0, 0, 0xFF}, {210}, {2.5f}},
        {"time code 0", {104, 0, 300, 0x4006, 0, 0, 0xFF}, {0}, {1.0f}},
        {"signed 32, low first", {104, 0, 300, 0x0009}, {0x86A0, 0x0001}, {100000.0f}},
        {"signed 32, minus one", {104, 0, 300, 0x0009}, {0xFFFF, 0xFFFF}, {-1.0f}},
        {"float, low half first", {104, 0, 300, 0x000A}, {0x0000, 0x3FC0}, {1.5f}},
        {"three bits downward from bit 2", {100, 0, 317, 0x0004, 0, -3, 0x4}, {0b101}, {1, 0, 1}},
        {"words as flags", {100, 0, 301, 0x0005, 0, 3}, {0, 7, 0}, {0, 1, 0}},
        {"times 100 kept to 16 bits", {102, 0, 332, 0x0031}, {700}, {4464}},
        {"zero", {103, 0, 302, 0x000C}, {5, 6, 7}, {0}},
        {"skip", {0, 0, 0, 0x0000, 0, 6}, {1, 2, 3, 4, 5, 6}, {}},
    };
    for (const DecodeCase& c : cases) {
        const auto results = decodeValue(c.row, c.words, factors);
        ASSERT_TRUE(results) << c.what;
        ASSERT_EQ(results->size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_FLOAT_EQ((*results)[i].real, c.expected[i]) << c.what;
            // Array 104 holds floats, whose results may be fractions such as 0.02, so the integer
            // member is compared for the other arrays only.
            if (c.row.array != 104) {
                EXPECT_EQ((*results)[i].integer, static_cast<s64>(c.expected[i])) << c.what;
            }
        }
    }
}

// A scale factor left at its default 0 and divided by gives no value to store.
TEST(PumpDecode, ADivisionByAZeroScaleFactorGivesNothing)
{
    const ScaleFactors zeros{};
    EXPECT_FALSE(decodeValue({104, 0, 300, 0x0808}, std::vector<u16>{40}, zeros));
    // Multiplying by the same zero factor is still a result: 40 x 0 gives 0, which can be stored.
    EXPECT_TRUE(decodeValue({104, 0, 300, 0x0108}, std::vector<u16>{40}, zeros));
}

TEST(PumpDecode, WordsTakenByEachKind)
{
    EXPECT_EQ(wordsTaken({0, 0, 0, 0x0000, 0, 6}), 6u);
    EXPECT_EQ(wordsTaken({0, 0, 0, 0x000B, 0, 5}), 2u); // bytes, halved toward zero
    // A positive count takes a word for each flag, here 16. The negative count in the last check
    // takes its three bits from a single word.
    EXPECT_EQ(wordsTaken({100, 0, 0, 0x0005, 0, 16}), 16u);
    EXPECT_EQ(wordsTaken({104, 0, 0, 0x0009}), 2u);
    EXPECT_EQ(wordsTaken({104, 0, 0, 0x000C}), 3u);
    EXPECT_EQ(wordsTaken({100, 0, 0, 0x0004, 0, -3, 4}), 1u);
}

} // namespace
} // namespace qd::pump
