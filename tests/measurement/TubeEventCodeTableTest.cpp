/*
 * Compares the event code table with a second copy that is written out here in another
 * arrangement. documentedRows turns two listings, codes by value kind and flag bits by register,
 * into one map keyed by code. The test then walks through the codes and compares register id, kind
 * and mask, so a missing row fails just as a surplus one does.
 */
#include "measurement/TubeEventCodes.h"

#include <gmock/gmock.h>

#include <map>
#include <vector>

namespace qd::test {
namespace {

/// Every row of the table, written out from the event documents as a technician reads them: the codes of each value
/// kind, and each flag register's bits with the code of each.
std::map<unsigned, TubeEventCodeRow> documentedRows()
{
    using enum EventValueKind;
    const std::map<EventValueKind, std::vector<unsigned>> codesOfKind = {
        {Byte, {5, 15, 102, 108, 111, 139, 140, 141, 142, 150}},
        {RevisionCode, {116}},
        {Integer, {117, 118, 149}},
        {Word, {8}},
        {Float, {49,  50,  51,  57,  58,  60,  61,  62,  63,  64,  65,  66,  67,  68,  69,  70,  71,
                 72,  73,  74,  75,  76,  77,  78,  79,  80,  81,  82,  83,  84,  85,  96,  97,  98,
                 99,  100, 101, 103, 104, 105, 106, 107, 112, 115, 119, 120, 121, 122, 123, 124, 125,
                 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 144, 145}},
        {NoValue, {1, 10, 11, 12, 13, 14, 59, 147, 148, 151}},
        {CalibrationCheck, {86, 87}},
    };
    struct Bit {
        u8 id, mask;
        unsigned code;
    };
    const Bit bits[] = {
        {41, 0x01, 29},   {41, 0x02, 28},   {41, 0x04, 31},   {41, 0x08, 25},   {41, 0x10, 43},   {41, 0x20, 109},
        {42, 0x01, 30},   {42, 0x02, 27},   {42, 0x04, 26},   {42, 0x08, 33},   {42, 0x10, 32},   {42, 0x20, 42},
        {42, 0x40, 110},  {43, 0x01, 20},   {43, 0x02, 21},   {43, 0x04, 22},   {43, 0x08, 23},   {43, 0x10, 24},
        {43, 0x20, 16},   {43, 0x40, 9},    {43, 0x80, 19},   {44, 0x01, 34},   {44, 0x02, 35},   {44, 0x04, 36},
        {44, 0x08, 37},   {44, 0x10, 38},   {44, 0x20, 39},   {44, 0x40, 40},   {44, 0x80, 41},   {51, 0x01, 44},
        {51, 0x02, 45},   {51, 0x04, 46},   {51, 0x08, 47},   {51, 0x10, 48},   {52, 0x01, 52},   {52, 0x02, 53},
        {52, 0x04, 54},   {52, 0x08, 55},   {52, 0x10, 56},   {53, 0x01, 88},   {53, 0x02, 89},   {53, 0x04, 90},
        {53, 0x08, 91},   {53, 0x10, 92},   {53, 0x20, 93},   {53, 0x40, 94},   {53, 0x80, 95},   {101, 0x08, 143},
        {101, 0x10, 157}, {101, 0x20, 158}, {102, 0x02, 159}, {102, 0x10, 160}, {102, 0x20, 161},
    };

    std::map<unsigned, TubeEventCodeRow> rows;
    // A code that logs a whole value has neither a register id nor a mask, so both are 0.
    for (const auto& [kind, codes] : codesOfKind)
        for (const unsigned code : codes)
            rows[code] = {0, kind, 0};
    // Turns the listing round: {41, 0x04, 31} becomes row 31 with id 41 and mask 0x04. A code in
    // both listings would keep only the row set here, so the two must stay disjoint.
    for (const Bit& bit : bits)
        rows[bit.code] = {bit.id, Byte, bit.mask};
    return rows;
}

TEST(TubeEventCodeTable, HoldsEveryDocumentedRowAndNoOther)
{
    const auto documented = documentedRows();
    // Goes ten codes past the end, because a lookup out of range must also give an empty row.
    for (unsigned code = 0; code < TubeEventCodeTable::size + 10; ++code) {
        const auto found = documented.find(code);
        // A gap in the numbering, such as code 2 or 146, is expected to hold a default row.
        const TubeEventCodeRow expected = found == documented.end() ? TubeEventCodeRow{} : found->second;
        const TubeEventCodeRow row = TubeEventCodeTable::row(static_cast<TubeEvent>(code));
        EXPECT_EQ(row.registerId, expected.registerId) << "code " << code;
        EXPECT_EQ(row.kind, expected.kind) << "code " << code;
        EXPECT_EQ(row.mask, expected.mask) << "code " << code;
    }
    // The highest documented code is 161. The loop above takes its bound from the table itself, so
    // the size is pinned here separately.
    EXPECT_EQ(TubeEventCodeTable::size, 162u);
}

} // namespace
} // namespace qd::test
