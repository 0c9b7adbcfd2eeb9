/*
 * Checks the table that tells other apps in which register each kind of meter run keeps its
 * results. One test asks for the places of all 256 type codes and compares them with a list
 * written by hand; the other starts an orifice and a linear run and looks the same places up in
 * their own register maps. The list serves both, so a place must agree with the lookup and also
 * carry the expected name in the map.
 */
#include "measurement/MeterResults.h"
#include "framework/AppTable.h"
#include "framework/RegisterTable.h"
#include "sumeters/linear/SuAga7App.h"
#include "sumeters/orifice/SuAga3App.h"
#include "support/TestDevice.h"

#include <gmock/gmock.h>

namespace qd::test {
namespace {

// Where the control apps and the meter classes' own maps say each result is, written here by hand.

using Field = std::optional<AppRegister> (*)(const MeterResults&);

// An empty register means that this class of run has no such result, and the lookup must then be
// empty too. The name also selects the flow rate's exception below.
struct Result {
    const char* name;
    Field field;
    std::optional<AppRegister> differential, linear;
    /// Words of the row's name in the differential and in the linear class's map.
    const char *differentialRow, *linearRow;
};

// Turns a pointer to a member into a plain function, one for each member, so that the table can
// hold them all as `Field`.
template <auto member>
std::optional<AppRegister> take(const MeterResults& results)
{
    return results.*member;
}

// clang-format off
const Result results[] = {
    {"differential pressure", take<&MeterResults::differentialPressure>, AppRegister{7, 0}, {}, "Differential pressure", ""},
    {"pulses", take<&MeterResults::pulses>, {}, AppRegister{7, 0}, "", "Pulse Count"},
    {"flow period volume", take<&MeterResults::flowPeriodVolume>, {}, AppRegister{7, 20}, "", "last flow period"},
    {"flow rate", take<&MeterResults::flowRate>, AppRegister{7, 4}, AppRegister{7, 23}, "Flow rate", "Flow rate, as stored"},
    {"shown flow rate", take<&MeterResults::shownFlowRate>, AppRegister{7, 19}, AppRegister{7, 6}, "Flow rate, as displayed", "Flow"},
    {"meter factor", take<&MeterResults::meterFactor>, AppRegister{7, 15}, AppRegister{7, 19}, "C'", "C Prime"},
    {"pressure sum", take<&MeterResults::pressureSum>, AppRegister{7, 16}, AppRegister{7, 21}, "static pressures", "static pressures"},
    {"pressure count", take<&MeterResults::pressureCount>, AppRegister{7, 17}, AppRegister{7, 22}, "Seconds", "Seconds"},
    {"accumulated volume", take<&MeterResults::accumulatedVolume>, AppRegister{7, 21}, AppRegister{7, 8}, "Accumulated volume", "Accumulated Volume"},
    {"volume today", take<&MeterResults::volumeToday>, AppRegister{7, 22}, AppRegister{7, 7}, "Today's volume", "Today's Volume"},
    {"volume yesterday", take<&MeterResults::volumeYesterday>, AppRegister{7, 23}, AppRegister{7, 9}, "Yesterday's volume", "Yesterday's Volume"},
    {"compressibility", take<&MeterResults::compressibility>, AppRegister{7, 31}, AppRegister{7, 39}, "Fpv", "Super Compress"},
};
// clang-format on

const u8 linearCodes[] = {5, 21, 22, 24, 28, 30, 34, 35, 55, 107};
/// The liquid run by differential pressure in fixed units keeps its rate at 7.17; the NIST14 liquid run, on the
/// orifice run's registers, keeps it at 7.4.
const u8 differentialLiquidCodes[] = {6};

TEST(MeterResults, EachKindOfRunKeepsItsResultsWhereTheAppsReadThem)
{
    // The counter is wider than the code it holds, because an 8-bit one would wrap from 255 to 0
    // and the loop would not end.
    for (u32 code = 0; code <= 0xFF; ++code) {
        const auto type = static_cast<AppType>(code);
        const MeterResults* found = meterResultsOf(type);
        if (!isInCategory(type, AppCategory::Measurement)) {
            EXPECT_EQ(found, nullptr) << code;
            continue;
        }
        ASSERT_NE(found, nullptr) << code;
        // A measurement type missing from the linear list is expected to use the differential
        // places, so a new linear type has to be added there.
        const bool isLinear = std::ranges::count(linearCodes, code) > 0;
        for (const Result& result : results) {
            std::optional<AppRegister> expected = isLinear ? result.linear : result.differential;
            // The whole name is compared, so "shown flow rate" keeps its usual place; for code 6
            // only the stored rate moves, from 7.4 to 7.17.
            if (std::string_view(result.name) == "flow rate" && std::ranges::count(differentialLiquidCodes, code) > 0)
                expected = AppRegister{7, 17};
            EXPECT_EQ(result.field(*found), expected) << "type " << code << ", " << result.name;
        }
    }
}

/// Each result names a float register of the class's own map, with the meaning that the map gives it.
void expectRowsOf(AppType type, bool isLinear)
{
    // Needs a device with a started run of this type. A failed ASSERT leaves only this helper, and
    // the calling test goes on.
    const AppRef run = getApp(findAppOfType(type));
    ASSERT_TRUE(run);
    for (const Result& result : results) {
        const std::optional<AppRegister> place = result.field(*meterResultsOf(type));
        if (!place)
            continue;
        SCOPED_TRACE(result.name);
        const RegisterArray* const array = run->Registers().find(place->array);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->type(), RegTypeFLOAT);
        const auto rows = array->rows();
        // A row can span several registers: one that starts at 21 with a count of 3 covers 21 to
        // 23.
        const auto row = std::ranges::find_if(rows, [&](const RegisterRow* some) {
            return place->index >= some->first() && place->index < some->first() + some->count();
        });
        ASSERT_NE(row, rows.end()) << place->index;
        // Empty words would match any name, but they stand only where the class has no register,
        // and those results were skipped above.
        EXPECT_THAT((*row)->name(), testing::HasSubstr(isLinear ? result.linearRow : result.differentialRow));
    }
}

TEST(MeterResults, NameRowsOfTheMeterClassesOwnMaps)
{
    TestDevice device{{addOrificeApps, addLinearApps}};
    device.addApp(AppType::OrificeRun);
    device.addApp(AppType::LinearRun);
    device.step(5);
    expectRowsOf(AppType::OrificeRun, false);
    expectRowsOf(AppType::LinearRun, true);
}

} // namespace
} // namespace qd::test
