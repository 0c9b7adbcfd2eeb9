/*
 * Builds the four register arrays through which a run's K-factor table is read and edited. Writes
 * of points and of their number go to the pending curve, and the commit register then lets the
 * table decide whether that curve becomes the active one. The table and the single K factor are
 * given as places and looked up in the run at each access, so different run classes can share
 * these arrays. The lambdas copy what they capture, because they outlive the call that builds
 * them.
 */
#include "sumeters/KFactorRegisters.h"

#include "measurement/TubeRegisterRows.h"

namespace qd {
namespace {

using Table = MultiKFactorTable;

RegisterArray controls(const Place<Table>& table, PulsesFirstFollower follow)
{
    using namespace KFactorRegister;
    // clang-format off
    return registerArray<u8>(KFactorRegister::controls, "K-factor table controls", {
        reg(pulsesFirst, "K factors are pulses per volume", table[&Table::pulsesFirst])
            .writes([table, follow](CtubeApp& run, u8 on) {
                // The units row and the table both carry the new setting before the follower runs,
                // so it can work from either.
                valueAt(table, run).setPulsesFirst(run, on);
                if (follow)
                    follow(run);
            }),
        reg(spareSetting, "Spare setting", table[&Table::spareSetting]).logs(TubeEvent::KFactorTableSpare),
        reg(pointCount, "Number of points")
            .reads([table](CtubeApp& run) { return valueAt(table, run).shown().count; })
            .writes([table](CtubeApp& run, u8 count) { return valueAt(table, run).setPointCount(count); }),
        reg(cancel, "Cancel the edit").reads([](CtubeApp&) { return u8{0}; })
            .writes([table](CtubeApp& run, u8 value) { if (value) valueAt(table, run).cancelEdit(); }),
        reg(enable, "Use the table", table[&Table::enabled]).logs(TubeEvent::KFactorTableEnabled),
        reg(commit, "1 commits the edit").reads([](CtubeApp&) { return u8{0}; })
            .writes([table](CtubeApp& run, u8 value) { valueAt(table, run).commit(run, value == 1); }),
        reg(6, "The run has a K-factor table").reads([](CtubeApp&) { return u8{1}; }),
        reg(7, "An edit is open", table[&Table::editing]).readOnly(),
    });
    // clang-format on
}

RegisterArray values(const Place<Table>& table, const Place<float>& single, const std::string& unit)
{
    // Registers 2 and 3 both read through this and so agree; a table without points gives the
    // single K factor.
    const auto tested = [table, single](CtubeApp& run) {
        return valueAt(table, run).LookupKFactor(valueAt(table, run).testFrequency, valueAt(single, run));
    };
    // The frequency has to be stored first, since `tested` reads it back from the table. The event
    // carries the pair of frequency and K factor, not an old and a new value.
    const auto recordTest = [table, tested](CtubeApp& run, float frequency) {
        valueAt(table, run).testFrequency = frequency;
        run.LogRegisterChange(TubeEvent::KFactorTest, frequency, tested(run));
    };
    // clang-format off
    return registerArray<float>(KFactorRegister::values, "K-factor table values", {
        reg(0, "K factor from the table in the last second", table[&Table::currentKFactor]).readOnly().unit(unit),
        reg(1, "Test frequency", table[&Table::testFrequency]).unit("Hz"),
        reg(2, "K factor at the test frequency").reads(tested).unit(unit),
        reg(3, "The same; a write sets the test frequency and records both").reads(tested).writes(recordTest),
    });
    // clang-format on
}

// One column serves either field of a point: offset 0 picks the frequency and 4 the K factor. The
// packed points are read and written as bytes, so no reference to an unaligned float arises.
RegisterArray points(u32 array, std::string name, std::string unit, const Place<Table>& table, size_t offset)
{
    const auto read = [table, offset](CtubeApp& run, u32 point) {
        return load<float>(bytesOf(valueAt(table, run).shown().points[point]), offset);
    };
    // Goes to the pending copy whichever curve the read shows, and opens the edit, so that an
    // enabled table holds its last factor until a commit or a cancel.
    const auto write = [table, offset](CtubeApp& run, u32 point, float value) {
        store(writableBytesOf(valueAt(table, run).pending.points[point]), value, offset);
        valueAt(table, run).editing = true;
    };
    return registerColumn<float>(
        array, regs(0, kFactorPointLimit, std::move(name)).unit(std::move(unit)).reads(read).writes(write));
}

} // namespace

std::vector<RegisterArray> kFactorArrays(const Place<Table>& table, const Place<float>& single,
                                         PulsesFirstFollower follow, std::string_view unit)
{
    return {
        controls(table, follow), values(table, single, std::string(unit)),
        points(KFactorRegister::frequencies, "Frequency of a point", "Hz", table, offsetof(KFactorPoint, frequency)),
        points(KFactorRegister::kFactors, "K factor of a point", std::string(unit), table,
               offsetof(KFactorPoint, kFactor))};
}

} // namespace qd
