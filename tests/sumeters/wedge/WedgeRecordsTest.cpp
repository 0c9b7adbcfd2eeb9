/*
 * Checks what a wedge run hands to hosts and what it keeps: the bytes of its descriptor and
 * records, the KD2 averaged over an hour and most of a day, and settings restored from a cold
 * copy. The first two use the plain wedge fixture, while the last adds the system app, whose
 * registers trigger the save and the restart. That test has to save first, alter the live settings
 * next and restart last, or the comparison proves nothing.
 */
#include "measurement/TubeRegisters.h"
#include "sumeters/SuRecords.h"
#include "sumeters/SuUnitFactors.h"
#include "sumeters/wedge/SuWedgeFixture.h"
#include "support/Glossary.h"
#include "system/SystemApps.h"
#include "units/UnitsRegisters.h"

namespace qd::test {
namespace {

using namespace TubeRegister;
constexpr AppRegister tableLength{31, 3};  ///< u8, 0 to 16
constexpr AppRegister heightRatio{32, 57}; ///< f32, H/D

TEST_F(SuWedge, DescribesItsRecordsInTheLayoutOfTheWedge)
{
    set(UnitsRegister::code.next(SuRow::periodMass), UnitCode::kg);
    const auto bytes = bytesAt(TubeArray::ArchiveDescriptor);
    ASSERT_EQ(bytes.size(), 509u);
    EXPECT_EQ(bytes[0], 'P');
    EXPECT_EQ(bytes[117], 2) << "hosts know the wedge's method as 2";
    EXPECT_EQ(bytes[171], 1);
    EXPECT_EQ(load<u32>(bytes, 15), 0x89000000u);
    const u32 features = load<u32>(bytes, 19);
    // Bits 6 and 27 have to be set and bits 28 to 30 clear; the remaining feature bits are left
    // unchecked.
    EXPECT_EQ(features & (1u << 6 | 1u << 27), 1u << 6 | 1u << 27);
    EXPECT_EQ(features & (7u << 28), 0u);

    // Unit rows take five bytes each from byte 189, with the row number first and its unit code
    // two bytes on.
    const size_t massRow = 189 + 5 * SuRow::periodMass;
    EXPECT_EQ(bytes[massRow], SuRow::periodMass);
    EXPECT_EQ(bytes[massRow + 2], UnitCode::kg);

    for (const u8 array : {TubeArray::CurrentData, TubeArray::DescribedCurrentData, TubeArray::Configuration,
                           TubeArray::DescribedConfiguration}) {
        const auto format = load<TubeRecordFormatDescriptor>(bytesAt(TubeArray::RecordFormat, array));
        EXPECT_EQ(format.format, 64) << int{array};
        EXPECT_EQ(format.recordSize,
                  array == TubeArray::CurrentData || array == TubeArray::DescribedCurrentData ? 257 : 628)
            << int{array};
    }
    EXPECT_EQ(load<u16>(bytesAt(TubeArray::CurrentData), 1), 1);
    EXPECT_EQ(load<u16>(bytesAt(TubeArray::Configuration), 1), 2);
    EXPECT_EQ(bytesAt(TubeArray::Configuration)[10], 2) << "the method as hosts know the wedge's";

    // A return of 0 means that no byte was accepted, so the method must still read 12.
    EXPECT_EQ(writeRegDouble(at(calcMethod), 10), 0u);
    EXPECT_EQ(get(calcMethod), 12) << "the wedge measures by no other method";
}

TEST_F(SuWedge, TheKd2OfAHourAndADayIsThatOfEverySecond)
{
    // A float sum of 3.56 a second rounds each second to its step once the day's sum passes a few thousand.
    constexpr u32 secondsPerDay = 24 * secondsPerHour;
    set(logPeriod, secondsPerHour);
    const u32 contractHour = static_cast<u32>(get(TubeRegister::contractHour)) * secondsPerHour;
    // Runs to the next contract hour. Adding a day first keeps the unsigned subtraction from
    // wrapping, and the outer remainder gives 0 when the hour is now: for contract hour 7 at
    // 10:00, (25200 + 86400 - 36000) % 86400 = 75600 s, or 21 hours.
    device.step((contractHour + secondsPerDay - nowSeconds() % secondsPerDay) % secondsPerDay);
    device.step(secondsPerDay - secondsPerHour);
    const double kd2 = static_cast<float>(3.56);
    EXPECT_THAT(get(214, 0), WithinPpm(kd2, 1)); // of the last hour
    EXPECT_THAT(get(234, 0), WithinPpm(kd2, 1)); // of the day's 23 hours
}

/// A wedge beside the system app, which keeps the cold copies of every app's settings.
struct SuWedgeOnASystem : SuWedge {
    SuWedgeOnASystem()
        : SuWedge([](AppCatalog& catalog) {
              addSystemApps(catalog);
              addWedgeApps(catalog);
          })
    {
    }

    void saveToColdStorage()
    {
        using glossary::systemApp::coldUpdate;
        // The register takes one byte and reads 0 again once the save is done, so the wait ends on
        // that.
        ASSERT_EQ(writeRegU8(coldUpdate, 1), 1u);
        ASSERT_TRUE(device.stepUntil([] { return regU8(coldUpdate) == 0; }, 10));
    }
    void restartFromColdCopy()
    {
        using glossary::systemApp::restartApp;
        // The index is offset by the slot of the run, so that this app alone is asked to restart.
        ASSERT_EQ(writeRegU32({restartApp.app, restartApp.array, restartApp.index + slot + 0u}, 1), 4u);
        awaitMeasurement();
    }
};

TEST_F(SuWedgeOnASystem, AColdCopyBringsBackItsSettingsWithTheirUnits)
{
    set(UnitsRegister::code.next(SuRow::length), UnitCode::mm);
    set(DpRegister::pipeDiameter, 102.26);
    set(heightRatio, 0.4);
    setTable();
    const auto record = bytesAt(TubeArray::Configuration);
    saveToColdStorage();

    set(UnitsRegister::code.next(SuRow::length), UnitCode::inch);
    set(DpRegister::pipeDiameter, 6);
    set(heightRatio, 0.3);
    set(tableLength, 1);
    // Every value set since the save differs from the saved one, so a restart that kept the live
    // settings would fail below.
    restartFromColdCopy();
    EXPECT_EQ(get(UnitsRegister::code.next(SuRow::length)), UnitCode::mm);
    EXPECT_FLOAT_EQ(get(DpRegister::pipeDiameter), 102.26f);
    EXPECT_FLOAT_EQ(get(DpRegister::orificeDiameter), 102.26f * 0.4f);
    EXPECT_EQ(get(tableLength), 3);
    EXPECT_EQ(bytesAt(TubeArray::Configuration), record);
}

} // namespace
} // namespace qd::test
