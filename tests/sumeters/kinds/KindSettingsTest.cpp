/*
 * Runs the same settings tests over several kinds of meter run: defaults, events, restarts, unit
 * conversion and files. Each kind supplies tables of registers and values, and the tests walk them
 * in order on one run, so an entry starts from what the entries before it left. Registers are read
 * before and after each action, because most expectations are about what changed or stayed.
 */
#include "framework/AppTable.h"
#include "framework/CfgHeaders.h"
#include "qdCommon/Files.h"
#include "sumeters/kinds/Nist14Rows.h"
#include "sumeters/kinds/NozzleRow.h"
#include "sumeters/kinds/OrificeRow.h"
#include "sumeters/kinds/WedgeRow.h"

namespace qd::test::kinds {
namespace {

using testing::IsEmpty;

QD_KIND_SUITE(StartsAs, Nozzle, Wedge, Nist14Gas);

TYPED_TEST(StartsAs, TheDefaultsOfItsKind)
{
    for (const auto& [reg, value] : TypeParam::defaults())
        EXPECT_THAT(this->get(reg), value) << where(reg);
    // Only a kind that lists the calculation types it offers is asked for them, and it must then
    // name its new calculation type too.
    if constexpr (requires { TypeParam::offered; }) {
        EXPECT_EQ(this->offeredValues(), TypeParam::offered);
        EXPECT_EQ(this->bytesAt(calculationType.array)[calculationType.index], TypeParam::newCalculationType)
            << "the calculation type";
    }
}

QD_KIND_SUITE(LogsItsSettings, Nozzle, Wedge, Orifice, Nist14Gas);

/// Each under its code, with the value that it had and the one written; a write that changes no setting, or that is
/// refused, under none.
TYPED_TEST(LogsItsSettings, UnderTheirCodes)
{
    this->prepareToLog();
    for (const auto& [reg, value, codes] : TypeParam::logged()) {
        SCOPED_TRACE(testing::Message() << where(reg) << " = " << value);
        // Read before the write, since afterwards the register shows the new value.
        const double old = this->get(reg);
        EXPECT_EQ(this->eventsOf([&] { this->set(reg, value); }), codes);
        // Old and new values are compared only where a setting gives a single event; with none or
        // several, the codes alone are checked.
        if (codes.size() != 1)
            continue;
        // Settings of array 31 are logged as a byte, the others as a float.
        const auto number = [&](EventValue logged) {
            return reg.array == 31 ? logged.as<u8>() : static_cast<double>(logged.as<float>());
        };
        EXPECT_EQ(number(this->event().oldValue), old);
        // The log holds a float, so the expected value is narrowed the same way: 0.1 would come
        // back as 0.100000001, not as the double 0.1.
        EXPECT_EQ(number(this->event().newValue), static_cast<double>(static_cast<float>(value)));
    }
    for (const auto& [reg, value] : TypeParam::unlogged())
        EXPECT_THAT(this->eventsOf([&] { this->set(reg, value); }), IsEmpty()) << where(reg);
    for (const auto& [reg, value] : TypeParam::refused()) {
        const double before = this->get(reg);
        // A refused write has to answer 0, log nothing and leave the register as it was.
        EXPECT_THAT(this->eventsOf([&] { EXPECT_EQ(writeRegDouble(this->at(reg), value), 0u); }), IsEmpty());
        EXPECT_EQ(this->get(reg), before) << where(reg);
    }
}

QD_KIND_SUITE(OfADifferential, Nozzle, Wedge);

TYPED_TEST(OfADifferential, TheDayShowsItsRange)
{
    const DailyStatistics dp = this->differentialOfANewDay();
    EXPECT_EQ(dp.min, 100);
    EXPECT_EQ(dp.max, 120);
}

/// Its settings, what follows from them, its configuration record and its results; the accumulated volume runs on.
TYPED_TEST(OfADifferential, KeepsSettingsAndTotalsOverARestart)
{
    this->prepareRestart();
    for (const auto& [reg, value] : TypeParam::restartSettings())
        this->set(reg, value);
    this->device.step(TypeParam::secondsBeforeRestart);
    // Everything is captured after the last step and just before the restart, so no later
    // measurement can alter the values to be kept.
    const auto record = this->bytesAt(TubeArray::Configuration);
    const auto results = this->valuesOf(TypeParam::keptResults());
    const double accumulated = this->get(accumulatedVolumeAsStored);

    this->device.restart();
    this->awaitMeasurement();
    // Compared exactly, so a setting listed here needs a value that its register can hold without
    // rounding, such as 0.5.
    for (const auto& [reg, value] : TypeParam::restartSettings())
        EXPECT_EQ(this->get(reg), value) << where(reg);
    for (const auto& [reg, value] : TypeParam::followingSettings())
        EXPECT_THAT(this->get(reg), value) << where(reg);
    EXPECT_EQ(this->bytesAt(TubeArray::Configuration), record);
    EXPECT_EQ(this->valuesOf(TypeParam::keptResults()), results);
    // The run measures again while the test waits, so the total may have grown but must not have
    // dropped.
    EXPECT_GE(this->get(accumulatedVolumeAsStored), accumulated);
}

TYPED_TEST(OfADifferential, ARecordOfRatesInCubicMetresGoesBackUnchanged)
{
    using UnitsRegister::code;
    // The units are set before the limits, so that 1234.5 and 12.5 are entered in cubic metres and
    // the record has to carry them through the conversion both ways.
    this->set(code.next(SuRow::rate), UnitCode::cubicMetre);
    this->set(code.next(SuRow::shownRate), UnitCode::cubicMetre);
    this->set(AppRegister{UnitsArray::prefixOn, SuRow::shownRate}, 0);
    this->set(AppRegister{UnitsArray::timeBaseCode, SuRow::shownRate}, 3);
    this->set(rateHighLimit, 1234.5);
    this->set(rateLowLimit, 12.5);
    this->prepareRecord();
    const auto record = this->bytesAt(TubeArray::Configuration);
    const auto before = this->recordSettings();

    EXPECT_EQ(this->download(TypeParam::sentBack(record)), 1u);
    EXPECT_EQ(this->bytesAt(TubeArray::Configuration), record);
    EXPECT_EQ(this->recordSettings(), before);
    EXPECT_FLOAT_EQ(this->get(rateHighLimit), 1234.5f);
}

/// Of its first version, under the head of its own type.
TYPED_TEST(OfADifferential, FilesItsOwnLayout)
{
    this->device.step(2);
    // The path is built while the app still runs, as it comes from the app itself. The extensions
    // below have no dot, so the kind's file name must end with its own.
    const std::string files = getApp(this->slot)->AppDir() + "\\" + TypeParam::files;
    this->device.shutDown();
    for (const char* extension : {"CFG", "DAT", "VOL"}) {
        const auto head = fileReadAll(files + extension);
        // Guards the loads of the head and also demands that something follows it in the file.
        ASSERT_TRUE(head && head->size() > sizeof(CfgHeader3)) << extension;
        EXPECT_EQ(load<CfgHeader3>(*head).type, TypeParam::type) << extension;
        EXPECT_EQ(load<CfgHeader3>(*head).version, 1) << extension;
    }
}

} // namespace
} // namespace qd::test::kinds
