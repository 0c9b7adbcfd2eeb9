#include "framework/AppTable.h"
#include "measurement/TubeRegisters.h"
#include "qdCommon/Files.h"
#include "sumeters/SuRecords.h"
#include "sumeters/SuUnitFactors.h"
#include "sumeters/nozzle/SuNozzleFixture.h"
#include "units/UnitsRegisters.h"

namespace qd::test {
namespace {

using namespace TubeRegister;
constexpr AppRegister volumeAtBase{31, 3};   ///< u8, 1 base, 0 flowing conditions
constexpr AppRegister waterViscosity{31, 7}; ///< u8, calculated

/// A minute of flow, a log period a minute.
struct SuNozzleLogs : SuNozzle {
    SuNozzleLogs()
    {
        set(logPeriod, 60);
        stepToEndOf(60);
        device.step(125);
    }
};

TEST_F(SuNozzleLogs, KeepTheirClosedPeriodsOverARestart)
{
    const auto closed = [&] {
        return std::array{get(210, 0), get(210, 1), get(211, 0), get(212, 0), get(213, 0), get(230, 0), get(230, 1)};
    };
    const auto before = closed();
    constexpr double poundsPerTon = 2000;
    EXPECT_THAT(before[1], WithinPpm(18320.16 / 60 / poundsPerTon, 50)); // the worked figure's minute
    device.shutDown();
    device.boot();
    EXPECT_EQ(closed(), before);
}

/// The end of the nozzle's DAT file, where the other runs keep the masses of this month and the last, stays empty.
TEST_F(SuNozzleLogs, AreFiledWithoutMonthMasses)
{
    const std::string files = getApp(slot)->AppDir() + "\\SUNOZZLE.";
    device.shutDown();
    const auto bytes = fileReadAll(files + "DAT");
    ASSERT_TRUE(bytes && bytes->size() > sizeof(MonthTotal) * 2);
    EXPECT_THAT(std::vector(bytes->end() - 2 * sizeof(MonthTotal), bytes->end()), testing::Each(0));
}

TEST_F(SuNozzle, AColdCopyBringsBackItsSettingsWithTheirUnits)
{
    set(UnitsRegister::code.next(SuRow::length), UnitCode::mm);
    set(DpRegister::pipeDiameter, 102.26);
    set(volumeAtBase, 0);
    set(waterViscosity, 1);
    const auto record = bytesAt(TubeArray::Configuration);
    restartFromColdCopy([&] {
        set(UnitsRegister::code.next(SuRow::length), UnitCode::inch);
        set(DpRegister::pipeDiameter, 6);
        set(volumeAtBase, 1);
        set(waterViscosity, 0);
    });
    EXPECT_EQ(get(UnitsRegister::code.next(SuRow::length)), UnitCode::mm);
    EXPECT_FLOAT_EQ(get(DpRegister::pipeDiameter), 102.26f);
    EXPECT_EQ(get(volumeAtBase), 0);
    EXPECT_EQ(get(waterViscosity), 1);
    EXPECT_EQ(bytesAt(TubeArray::Configuration), record);
}

} // namespace
} // namespace qd::test
