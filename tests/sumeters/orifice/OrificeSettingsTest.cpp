/*
 * Puts one orifice run on a steady reference flow and checks that its settings keep their meaning
 * when something around them changes: the units rows, the calculation method, a record sent back
 * by a host, a restart, or files in the layout without lengths. The tests work from outside: they
 * write registers, step the device so that a calculation takes the new values, and then compare
 * registers, raw configuration bytes or files. A register write that returns 0 was refused. Order
 * matters, since a change of unit or method can also rewrite the settings that depend on it.
 */
#include "framework/AppTable.h"
#include "measurement/MeterResults.h"
#include "measurement/TubeRegisters.h"
#include "qdCommon/Files.h"
#include "sumeters/differential/SuDpMeterRun.h"
#include "sumeters/orifice/SuOrificeFixture.h"
#include "units/UnitsFile.h"
#include "units/UnitsRegisters.h"

#include <optional>

namespace qd::test {
namespace {

using namespace TubeRegister;
constexpr DpSectionRegisters dpSection{};
constexpr AppRegister energyFlowRate{3, 73};           ///< f32, units row 30
constexpr AppRegister accumulatedMass{32, 8};          ///< f32, units row 13
constexpr AppRegister firstGasFactorMethod{77, 0};     ///< u8, of the first table
constexpr AppRegister accumulatedVolumeAsStored{7, 6}; ///< f32, units row 18

using testing::ElementsAre;
using testing::IsEmpty;

std::vector<u8> fileOfRun(const std::string& name)
{
    return fileReadAll("\\SUAGA3-1\\" + name).value();
}

TEST_F(SuOrifice, SettingsFollowTheirUnitsSoThatTheFlowStaysTheSame)
{
    device.step(2);
    const double rate = get(DifferentialResults::shownFlowRate);
    EXPECT_THAT(rate, WithinPpm(454.545, 5)); // MSCF a day, as with the defaults
    const double bore = get(DpRegister::orificeDiameter), pipe = get(DpRegister::pipeDiameter),
                 expansion = get(orificeExpansion);

    // Lengths in mm, pressures in kPa and temperatures in deg C; the expansion coefficients per deg C, and the
    // barometric pressure in bar, by a block of rows.
    set(UnitsArray::codes, 1, UnitCode::mm);
    set(UnitsArray::codes, 2, UnitCode::kPa);
    set(UnitsArray::codes, 5, UnitCode::degC);
    // Read only after the three single codes are written, so the block already holds mm, kPa and
    // deg C; writing back an earlier copy would undo them.
    std::vector<u8> block = bytesAt(UnitsArray::table);
    // Skips the block's header and `row` whole rows to reach the code byte. It returns a reference
    // into the block, so assigning to it edits the bytes about to be written.
    const auto codeInBlock = [&block](u32 row) -> u8& {
        return block[sizeof(UnitsBlockHeader) + row * sizeof(UnitsRow) + offsetof(UnitsRow, unitCode)];
    };
    codeInBlock(4) = UnitCode::bar;
    codeInBlock(6) = UnitCode::perDegC;
    ASSERT_NE(writeRegister(at(UnitsArray::table, 0), block), 0u);
    device.step(2);

    // The expected values start from the US figures: a coefficient per deg F grows by the factor
    // 1.8, while a temperature also loses its offset, as in (60 - 32) / 1.8 = 15.555556.
    const struct {
        u32 array, index;
        double value;
    } followed[] = {
        {7, 8, bore * 25.4},
        {7, 9, pipe * 25.4},
        {3, 14, expansion * 1.8},
        {7, 10, 14.73 * 6.894757},
        {3, 78, 100 * 6.894757},
        {3, 16, 14.73 * 0.06894757},
        {7, 11, 15.555556},
        {3, 4, 20},
        {32, 3, 20},
        {32, 4, 20},
    };
    for (const auto& [array, index, value] : followed)
        EXPECT_THAT(get(array, index), WithinPpm(value, 0.5)) << array << "." << index;
    EXPECT_THAT(get(DifferentialResults::shownFlowRate), WithinPpm(rate, 2));

    // What cannot follow is refused, and nothing changes: a code that the class lacks, a row of settings that would
    // change its class.
    EXPECT_EQ(writeRegU8(at(UnitsArray::codes, 5), 9), 0u);
    EXPECT_EQ(get(UnitsArray::codes, 5), UnitCode::degC);
    // A fresh copy leaves the wrong class of row 2 as the only difference, so this one row must be
    // enough to have the whole block refused.
    block = bytesAt(UnitsArray::table);
    block[sizeof(UnitsBlockHeader) + 2 * sizeof(UnitsRow) + offsetof(UnitsRow, unitClass)] =
        static_cast<u8>(UnitClass::Temperature);
    EXPECT_EQ(writeRegister(at(UnitsArray::table, 0), block), 0u);
    EXPECT_EQ(regString(at(UnitsArray::labels, 2)), "kPa");
    // Still 101.56 kPa: the refused writes neither converted the setting a second time nor took it
    // back to psi.
    EXPECT_THAT(get(DpRegister::basePressure), WithinPpm(14.73 * 6.894757, 0.5));
}

TEST_F(SuOrifice, DensitiesHeatingValueViscosityAndSetPointsFollowTheirUnitsToo)
{
    // Each setting is set in the unit of its row; the row then takes another unit and comes back.
    const struct {
        u32 row;
        u8 from, to;
        u32 array, index;
        double value, followed;
    } cases[] = {
        {8, UnitCode::kgPerM3, UnitCode::lbmPerFt3, 3, 89, 0.8, 0.8 / 16.018463},         // user's base density
        {8, UnitCode::kgPerM3, UnitCode::lbmPerFt3, 3, 90, 40, 40 / 16.018463},           // and flowing density
        {9, UnitCode::btuPerScf, UnitCode::mjPerM3, 3, 19, 1000, 37.258951},              // heating value
        {7, UnitCode::centipoise, UnitCode::lbmPerFtS, 7, 14, 0.0103, 0.0103 / 1488.164}, // viscosity
        {62, UnitCode::cubicFoot, UnitCode::cubicMetre, 3, 69, 10, 10 * 0.028316847},     // MCF to thousands of m3
        {62, UnitCode::cubicFoot, UnitCode::cubicMetre, 3, 70, 5, 5 * 0.028316847},
    };
    // The row takes its first unit before the value is written, because a unit change afterwards
    // would convert that value. For the volume set points only the cubic foot is converted and the
    // thousands stay: 10 becomes 0.28316847.
    for (const auto& [row, from, to, array, index, value, followed] : cases) {
        SCOPED_TRACE(testing::Message() << array << "." << index << " in row " << row);
        set(UnitsArray::codes, row, from);
        set(array, index, value);
        set(UnitsArray::codes, row, to);
        EXPECT_THAT(get(array, index), WithinPpm(followed, 2));
        set(UnitsArray::codes, row, from);
        EXPECT_THAT(get(array, index), WithinPpm(value, 1));
    }

    // A heating value by mass follows row 10, and the energy rate of the same gas stays as it was.
    set(dpSection.heatingValueByMass, 1);
    set(heatingValue, 20000);
    device.step(3);
    const double energyRate = get(energyFlowRate);
    // Without this, a run that computed no energy would pass the comparison below with zero on
    // both sides.
    EXPECT_GT(energyRate, 0);
    set(UnitsArray::codes, 10, UnitCode::mjPerKg);
    EXPECT_THAT(get(heatingValue), WithinPpm(20000 * 0.002326, 2));
    device.step(3);
    EXPECT_THAT(get(energyFlowRate), WithinPpm(energyRate, 5));
}

// A coefficient that is standard for the old method becomes the standard one of the new method, as
// 9.61 turns into 9.25 from method 9 to 2, while 9.5 stays as entered. With code 0 in row 6 the
// figures are 1.8 times as large, so 7.72 appears as 13.896 and a plain 9.61 is left alone.
TEST_F(SuOrifice, AChangeOfMethodMovesOnlyStandardCoefficients)
{
    const struct {
        int unit, from, to;
        float before, after;
    } cases[] = {{1, 9, 2, 9.61f, 9.25f},  {1, 9, 10, 9.5f, 9.5f},     {1, 10, 9, 7.95f, 7.72f},
                 {1, 2, 10, 7.72f, 7.72f}, {0, 2, 9, 14.31f, 13.896f}, {0, 9, 2, 16.002f, 16.65f},
                 {0, 9, 2, 9.61f, 9.61f}};
    // The coefficient is written last, since setting the unit or the starting method may itself
    // change it.
    for (const auto& [unit, from, to, before, after] : cases) {
        set(UnitsRegister::code.next(6), unit);
        set(calcMethod, from);
        set(orificeExpansion, before);
        // Event 111 is expected for each change of method here; 136 joins it only when the
        // coefficient moved too.
        const std::vector<int> expected = before == after ? std::vector{111} : std::vector{136, 111};
        EXPECT_EQ(eventsOf([&] { set(calcMethod, to); }), expected);
        EXPECT_EQ(get(orificeExpansion), after);
    }
    for (const int foreign : {1, 12, 16, 18, 200})
        EXPECT_EQ(writeRegDouble(at(calcMethod), foreign), 0u) << foreign;
    // The last case above ended on method 2, and the refused codes leave it there.
    EXPECT_EQ(get(calcMethod), 2);
}

/// Hosts are shown the method of 2012 as that of 1992; what they send back leaves the run's method as it was.
TEST_F(SuOrifice, ARecordOfThe2012MethodGoesBackWithoutChangingIt)
{
    set(calcMethod, 9);
    const auto record = bytesAt(TubeArray::Configuration);
    EXPECT_EQ(record[10], 2);
    // The record carries 2 while the run uses 9, so taking that byte at face value would switch
    // the run to method 2.
    EXPECT_EQ(download(downloadFrom(record, record.size() - 130)), 1u);
    EXPECT_EQ(get(calcMethod), 9);
    EXPECT_EQ(bytesAt(TubeArray::Configuration), record);
}

TEST_F(SuOrifice, ShowsEveryFieldOfItsOwnSectionsAsADownloadLeftIt)
{
    // In the download: where the class's section begins, and where the taps are, if the form has them.
    const struct {
        // The offsets leave out the two-byte length before the taps: the taps fill bytes 257 to
        // 269 and push the section from 257 to 270, and the larger record has 488 + 13 + 2 = 503
        // bytes.
        int method;
        size_t recordSize, section;
        std::optional<size_t> taps;
    } forms[] = {{2, 488, 257, std::nullopt}, {10, 503, 270, 257}};
    using S = SuDpSection;
    for (const auto& form : forms) {
        set(calcMethod, form.method);
        // Gives the run's present configuration in the layout of a download. Using it both before
        // and after the download lets what was sent and what is shown be compared byte for byte.
        const auto asSent = [&] {
            auto bytes = downloadFrom(bytesAt(TubeArray::Configuration), form.recordSize - 130);
            bytes[3] = static_cast<u8>(form.method);
            if (form.taps) // the length that the record puts before them
                bytes.erase(bytes.begin() + 257, bytes.begin() + 259);
            return bytes;
        };
        auto sent = asSent();
        const size_t at = form.section;
        for (const size_t flag : {offsetof(S, heatingValueByMass), offsetof(S, substitution.fixedPressureOnError),
                                  offsetof(S, substitution.fixedTemperatureOnError), offsetof(S, fixedDpOnError)})
            sent[at + flag] = !sent[at + flag];
        // The fixed temperature is the head's too, which the common part applies last.
        const size_t floats[] = {offsetof(S, substitution.fixedPressure),
                                 offsetof(S, substitution.errorLimits[0]),
                                 offsetof(S, substitution.errorLimits[1]),
                                 offsetof(S, substitution.errorLimits[2]),
                                 offsetof(S, substitution.errorLimits[3]),
                                 offsetof(S, fixedDp),
                                 offsetof(S, dpHighErrorLimit),
                                 offsetof(S, dpLowErrorLimit)};
        // Adding a half changes a zero as well: 0 becomes 0.5 and 100 becomes 125.5, so a field
        // that the download did not apply differs in the comparison.
        for (const size_t offset : floats)
            store(sent, load<float>(sent, at + offset) * 1.25f + 0.5f, at + offset);
        if (form.taps)
            sent[*form.taps] = sent[*form.taps] == 3 ? 1 : 3;

        ASSERT_EQ(download(sent), 1u);
        auto shown = asSent();
        if (form.taps) { // what hosts are told of the taps follows from their type
            EXPECT_EQ(shown[*form.taps], sent[*form.taps]);
            EXPECT_FLOAT_EQ(load<float>(shown, *form.taps + 9),
                            sent[*form.taps] == 3 ? 0.047f : get(DpRegister::pipeDiameter) * 25.4f);
            // The 13 bytes of the taps are taken over as shown, after the checks of their type and
            // distance above, so that the loop below judges the remaining bytes.
            std::copy_n(shown.begin() + static_cast<std::ptrdiff_t>(*form.taps), 13,
                        sent.begin() + static_cast<std::ptrdiff_t>(*form.taps));
        }
        for (size_t i = 0; i < sent.size(); ++i)
            EXPECT_EQ(shown[i], sent[i]) << "method " << form.method << ", byte " << i;
    }
}

TEST_F(SuOrifice, KeepsSettingsAndTotalsOverARestartAndSettingsOverAColdRestore)
{
    set(UnitsRegister::code.next(8), 1);
    set(3, 89, 0.05);
    set(orificeExpansion, 8.89);
    set(calcMethod, 10);
    set(31, 1, 2);
    set(DpRegister::orificeReferenceTemperature, 75);
    // Gives the run time to build up totals, so that the restart has something to lose.
    device.step(30);
    const auto settings = bytesAt(TubeArray::Configuration);
    const auto totals = [&] {
        return std::array{get(accumulatedVolumeAsStored), get(7, 7), get(accumulatedMass), get(32, 9), get(32, 24)};
    };
    const auto before = totals();
    const double rate = get(DifferentialResults::flowRate);
    set(0, 40, 1); // no calculation until the next start
    // Has to come before the run's folder is deleted below: the settings must then return without
    // their files, while the totals start again from zero.
    ASSERT_TRUE(saveConfig(slot + 1));

    device.shutDown();
    // In each file the first block starts at byte 7 and 7 more bytes stand before the second,
    // which gives 106, 742 and 1014 bytes in all.
    EXPECT_EQ(fileOfRun("SUAGA3.CFG").size(), 3 + 4 + 32 + 7 + 60u);
    EXPECT_EQ(fileOfRun("SUAGA3.DAT").size(), 3 + 4 + 128 + 7 + 600u);
    EXPECT_EQ(fileOfRun("SUAGA3.VOL").size(), 3 + 4 + 536 + 7 + 464u);
    device.boot();
    EXPECT_EQ(bytesAt(TubeArray::Configuration), settings);
    EXPECT_EQ(totals(), before);

    device.shutDown();
    ASSERT_TRUE(deleteTree("\\SUAGA3-1"));
    device.boot();
    EXPECT_EQ(bytesAt(TubeArray::Configuration), settings);
    EXPECT_EQ(get(accumulatedVolumeAsStored), 0);
    // The flow rate can be compared only once the run measures again; with the same settings and
    // inputs it must then be exactly equal.
    awaitMeasurement();
    device.step();
    EXPECT_EQ(get(DifferentialResults::flowRate), rate);
}

TEST_F(SuOrifice, KeepsTheGasFactorMethodOfItsFirstTableOverARestart)
{
    // The test has written nothing to this register, so 5 is what a new run starts with, and the
    // restart must not replace it.
    EXPECT_EQ(get(firstGasFactorMethod), 5);
    device.restart();
    EXPECT_EQ(get(firstGasFactorMethod), 5);
}

TEST_F(SuOrifice, ReadsFilesOfTheLayoutWithoutLengths)
{
    set(DpRegister::dpZeroCutoff, 0.5);
    set(dpSection.firstErrorLimit, 1500);
    // Shutting down first puts both settings into the file read next and leaves no running app to
    // write over the replaced files.
    device.shutDown();

    const auto cfg = fileOfRun("SUAGA3.CFG");
    // After three header bytes come only the first 24 bytes of the first block, which starts at
    // byte 7 of the present file, and then the whole second block, its last 60 bytes.
    std::vector<u8> oldCfg{20, 2, 0};
    oldCfg.insert(oldCfg.end(), &cfg[7], &cfg[7 + 24]);
    oldCfg.insert(oldCfg.end(), cfg.end() - 60, cfg.end());
    // One data file holds four blocks here, starting at bytes 3, 131, 635 and 939 of 1403. Apart
    // from the header and four marked floats it stays zero, so each value read back points to one
    // offset.
    std::vector<u8> oldData(3 + 128 + 504 + 304 + 464);
    constexpr size_t calcBlock = 3 + 128, accumulators = calcBlock + 504, results = accumulators + 304;
    store(oldData, CfgHeader3{AppType::OrificeRun, 2});
    store(oldData, 0.61f, calcBlock + 436);
    store(oldData, 12.5f, accumulators + 24);
    store(oldData, 3.25f, accumulators + 296);
    store(oldData, 1e5f, results + 24);
    ASSERT_TRUE(fileReplace("\\SUAGA3-1\\SUAGA3.CFG", oldCfg) && fileReplace("\\SUAGA3-1\\SUAGA3.DAT", oldData));

    device.boot();
    EXPECT_EQ(get(DpRegister::dpZeroCutoff), 0.5);
    EXPECT_EQ(get(dpSection.firstErrorLimit), 1500);
    // 0.61 has no exact binary form, so it is compared as a float; the other values are exact and
    // can be compared with double literals.
    EXPECT_EQ(get(7, 42), 0.61f);
    EXPECT_EQ(get(accumulatedMass), 12.5);
    EXPECT_EQ(get(32, 26), 3.25);
    EXPECT_EQ(get(32, 18), 1e5);
}

} // namespace
} // namespace qd::test
