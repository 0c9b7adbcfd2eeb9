/*
 * Checks how app types are classified, against tables typed out by hand: the listed rows with name
 * and revision, the codes that have no row, the codes of each category and the families of meter
 * runs. The category and family tests ask about all byte values from 0 to 255, so a code that
 * wrongly joins a group fails as surely as one that is left out. Results are compared as whole
 * ascending lists, which is why expected lists are sorted first. A new app type needs its code in
 * the rows or in the list without rows, and in the groups it belongs to.
 */
#include "framework/AppTypes.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <vector>

namespace qd::test {
namespace {

// The type codes as the product's documents give them, written here by hand so that a code or a group typed wrong
// in the program, or a type left out of a group, fails.

struct NamedType {
    u8 code;
    std::string_view name;
    u8 revision;
};

/// The rows that hosts list, in their order.
constexpr NamedType productRows[] = {
    {0, "System", 10},
    {3, "Communications", 4},
    {1, "I/O Interface", 5},
    {12, "Jmt Interface", 7},
    {61, "Kro Client", 1},
    {11, "Therms Master", 3},
    {14, "Therms Slave", 1},
    {49, "Analysis Trend File", 1},
    {20, "suAGA-3 Measurement", 5},
    {21, "SU AGA-7 Measurement", 5},
    {9, "Valve Control", 6},
    {7, "Trend System", 1},
    {8, "Alarm System", 5},
    {32, "Pulse Accumulator", 2},
    {63, "PID Control", 3},
    {59, "Shutdown", 5},
    {65, "PlungerSU", 3},
    {62, "Pad Controller", 3},
    {16, "Pump Interface", 8},
    {37, "Oil Transfer", 2},
    {15, "DepthKeeper", 3},
    {18, "Operations", 3},
    {10, "Holding Registers", 1},
    {26, "Units Conversion", 2},
    {19, "Host Interface", 1},
    {13, "IEC Interface", 3},
    {2, "Display", 2},
    {88, "VURav Ezovuv", 1},
    {53, "SuVCone Measurement", 5},
    {55, "SU Coriolis Measurement", 5},
    {58, "Coriolis Interface", 2},
    {105, "ENRON Interface", 1},
    {106, "suNozzle Measurement", 3},
    {67, "IP Multiplexer", 1},
    {68, "Gas Lift", 8},
    {107, "SU API Liquid Measurement", 3},
    {69, "SU-NIST14 Gas", 2},
    {70, "SU-NIST14 Liquid", 2},
    {72, "Wedge Gas SU", 2},
    {108, "Facility Management App", 1},
};

/// Codes that the groups, the I/O points, the valve, the plunger and the system app name beside those rows.
const std::vector<u8> codesWithoutRow = {4,  5,  6,  22, 23, 24, 27, 28, 30, 31, 33, 34, 35,
                                         36, 41, 42, 47, 50, 54, 56, 57, 60, 98, 99, 100};

// Three expectations rest on this list: the measurement group itself, the trend-capable group,
// which adds three codes to it, and the non-linear group, which takes the linear ones away.
const std::vector<u8> measurement = {4,  5,  6,  20, 21, 22, 23, 24, 27, 28,  30,
                                     31, 33, 34, 35, 53, 55, 69, 70, 72, 106, 107};
// All ten codes also stand in the measurement list, so taking them out of its 22 leaves the 12
// non-linear meters.
const std::vector<u8> linear = {5, 21, 22, 24, 28, 30, 34, 35, 55, 107};

// Removes no duplicates, so the two lists must share no code: one that stood in both would be
// expected twice, while the sweep finds it once.
std::vector<u8> joined(std::vector<u8> some, const std::vector<u8>& more)
{
    some.insert(some.end(), more.begin(), more.end());
    return some;
}

// Keeps the order of the first list; a code of the second that the first lacks has no effect.
std::vector<u8> without(const std::vector<u8>& some, const std::vector<u8>& less)
{
    std::vector<u8> rest;
    std::ranges::copy_if(some, std::back_inserter(rest), [&](u8 code) { return std::ranges::count(less, code) == 0; });
    return rest;
}

struct Group {
    AppCategory category;
    const char* name;
    std::vector<u8> codes;
};

// The lists may stand in whatever order reads best, since the test sorts its copy, but a code may
// appear only once in a list.
std::vector<Group> groups()
{
    using enum AppCategory;
    return {
        {Measurement, "measurement", measurement},
        {Communication, "communication", {3, 11, 12, 14, 15, 16, 42, 47, 57, 58, 60, 61, 98, 99, 105}},
        {Alarm, "alarm", {8, 41}},
        {ValveControl, "valve control", {9, 36}},
        {TrendCapable, "trend-capable", joined({7, 41, 49}, measurement)},
        {SelectableUnits, "selectable units", {20, 21, 30, 31, 33, 34, 35, 50, 53, 55, 69, 70, 72, 106, 107}},
        {Linear, "linear meter", linear},
        {OrificeLike, "non-linear meter", without(measurement, linear)},
        {Liquid, "liquid meter", {6, 70, 107}},
        {ModuleIo, "I/O app with modules", {1, 100}},
        {TransmitterInputs, "parameters in array 209", {12, 57, 98}},
        {IoInputs, "I/O app register", {1, 12, 100}},
        {ValveSource, "valve flow source", {4, 5, 20, 21, 23, 53, 55, 69, 70, 72, 106, 107}},
        {ValveResults, "valve flow source with results", {4, 23, 53, 72, 20, 69, 70, 5, 107, 21}},
        {ValveShownRate, "valve rate as shown", {20, 69, 70, 21}},
        {ValveTurbine, "valve turbine", {5, 21}},
        {LiftSource, "plunger and gas lift results", {5, 21, 28, 34, 35, 4, 20, 27, 31, 33, 69, 70, 72}},
        {EnronMeter, "Enron meter run", {4, 5, 6, 20, 21, 23, 24, 27, 28, 30, 31, 33, 34, 35, 53, 55, 69, 70, 72}},
        {EnronMeterType, "Enron meter type", {4,  5,  6,  20, 21, 23, 24, 27, 28, 30, 31,
                                              33, 34, 35, 50, 53, 54, 55, 69, 70, 72}},
    };
}

// Accepts codes that no enumerator names, which lets the sweeps ask about unused values too.
AppType typeOf(u32 code)
{
    return static_cast<AppType>(code);
}

TEST(AppTypes, HostsListTheFortyProductRowsInTheirOrder)
{
    const auto rows = appTypeRows();
    // Must be fatal: the loop below takes its bound from the program's rows and would run past the
    // end of the hand-written ones if there were more.
    ASSERT_EQ(rows.size(), std::size(productRows));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(static_cast<u8>(rows[i].type), productRows[i].code);
        EXPECT_EQ(rows[i].name, productRows[i].name);
        EXPECT_EQ(rows[i].revision, productRows[i].revision);
        EXPECT_EQ(getAppTypeName(rows[i].type), productRows[i].name);
    }
    // An empty slot has a name of its own, distinct from the "Unknown" of a code without a row.
    EXPECT_EQ(getAppTypeName(AppType::None), "Spare");
    for (const u8 code : codesWithoutRow)
        EXPECT_EQ(getAppTypeName(typeOf(code)), "Unknown") << int{code};
}

TEST(AppTypes, EveryNamedCodeIsKnownAndNoOther)
{
    std::vector<u8> expected = codesWithoutRow;
    for (const NamedType& row : productRows)
        expected.push_back(row.code);
    // The program's list is not sorted here, so it must already ascend and hold no code twice: 40
    // rows and 25 codes without one make 65 entries.
    std::ranges::sort(expected);

    std::vector<u8> known;
    for (const AppType type : knownAppTypes())
        known.push_back(static_cast<u8>(type));
    EXPECT_EQ(known, expected);
}

TEST(AppTypes, EachGroupHoldsExactlyItsCodes)
{
    for (const Group& group : groups()) {
        SCOPED_TRACE(group.name);
        std::vector<u8> expected = group.codes;
        std::ranges::sort(expected);
        std::vector<u8> found;
        // The counter is wider than a byte because a u8 could never pass 0xFF and the loop would
        // not end.
        for (u32 code = 0; code <= 0xFF; ++code)
            if (isInCategory(typeOf(code), group.category))
                found.push_back(static_cast<u8>(code));
        EXPECT_EQ(found, expected);
    }
}

// The three lists share no code and together make up the 19 codes of the Enron meter run group.
// Codes 50 and 54 are Enron meter types only, so they belong to no family here.
TEST(AppTypes, TheEnronInterfaceServesThreeFamiliesOfMeterRuns)
{
    const std::vector<u8> families[] = {
        {4, 20, 23, 27, 31, 33, 53, 69, 72},
        {6, 70},
        {5, 21, 24, 28, 30, 34, 35, 55},
    };
    for (u32 code = 0; code <= 0xFF; ++code) {
        // Stays 0 for a code in none of the lists. Families are numbered from 1, so code 70, found
        // in the second list, expects 2.
        u8 expected = 0;
        for (u8 family = 1; family <= std::size(families); ++family)
            if (std::ranges::count(families[family - 1], code) > 0)
                expected = family;
        EXPECT_EQ(enronMeterFamily(typeOf(code)), expected) << code;
    }
}

} // namespace
} // namespace qd::test
