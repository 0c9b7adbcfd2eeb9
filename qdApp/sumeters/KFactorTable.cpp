/*
 * Turns a pulse frequency into a volume per pulse by a curve of up to 11 points, and controls how
 * that curve changes. Register writes fill `pending`; `commit` sorts it, records the differences
 * and copies it to `active`, from which the lookup reads. `SelectKFactor` stores each result and
 * repeats it while an edit is open. The pulses-first flag is held in the units row as well, and
 * `setPulsesFirst` and `followUnits` carry it one way or the other.
 */
#include "sumeters/KFactorTable.h"

#include "framework/Registers.h"
#include "measurement/TubeApp.h"
#include "sumeters/SuUnitFactors.h"
#include "system/SystemRegisters.h"

#include <cmath>

namespace qd {
namespace {

float InterpolateKFactor(KFactorPoint below, KFactorPoint above, float frequency)
{
    return below.kFactor +
           (above.kFactor - below.kFactor) / (above.frequency - below.frequency) * (frequency - below.frequency);
}

/// By plain exchanges, which need no strict order and so bear a frequency that is no number.
void SortKFactorTable(KFactorCurve& curve)
{
    const size_t count = curve.used().size();
    for (size_t i = 0; i < count; ++i)
        for (size_t j = i + 1; j < count; ++j)
            if (curve.points[i].frequency > curve.points[j].frequency)
                std::swap(curve.points[i], curve.points[j]);
}

/// True when there was any.
bool logDifferences(CtubeApp& run, const KFactorCurve& active, const KFactorCurve& pending)
{
    bool changed = false;
    const auto compare = [&](TubeEvent first, size_t point, auto old, auto value) {
        if (old == value)
            return;
        // The event for point i is the first one plus i, so the codes for the points must be
        // consecutive.
        run.LogRegisterChange(static_cast<TubeEvent>(static_cast<size_t>(first) + point), old, value);
        changed = true;
    };
    compare(TubeEvent::KFactorPointCount, 0, active.count, pending.count);
    // Points past the pending count are not compared, so leftovers there do not count as a change.
    for (size_t i = 0; i < pending.used().size(); ++i) {
        compare(TubeEvent::FirstTableFrequency, i, active.points[i].frequency, pending.points[i].frequency);
        compare(TubeEvent::FirstTableKFactor, i, active.points[i].kFactor, pending.points[i].kFactor);
    }
    return changed;
}

LocalSeconds systemTime(CtubeApp& run)
{
    // The run's lock is dropped until this function returns, so the caller must not rely on what
    // it read from the run before.
    const AppUnlock unlock(run);
    LocalSeconds time = 0;
    readRegister(SystemRegister::dateAndTime, writableBytesOf(time));
    return time;
}

} // namespace

float MultiKFactorTable::LookupKFactor(float frequency, float single) const
{
    const std::span<const KFactorPoint> points = active.used();
    if (points.empty())
        return single;
    // Written as a negation so that a frequency that is not a number also ends here, at the first
    // point.
    if (!(frequency > points.front().frequency))
        return points.front().kFactor;
    for (size_t i = 1; i < points.size(); ++i) {
        // The exact match comes before the interpolation: of two points at one frequency the first
        // counts, and their difference of 0 is not divided by.
        if (frequency == points[i].frequency)
            return points[i].kFactor;
        if (frequency < points[i].frequency)
            return InterpolateKFactor(points[i - 1], points[i], frequency);
    }
    return points.back().kFactor;
}

float MultiKFactorTable::SelectKFactor(float frequency, float single)
{
    if (enabled && editing)
        return lastVolumePerPulse;

    if (enabled) {
        currentKFactor = LookupKFactor(frequency, single);
        // A point of pulses per quantity that reads 0 leaves the single K factor, taken as it stands.
        if (pulsesFirst && currentKFactor == 0)
            return lastVolumePerPulse = single;
        // 50 pulses per unit of volume become 1 / 50 = 0.02 units of volume per pulse.
        return lastVolumePerPulse = pulsesFirst ? 1 / currentKFactor : currentKFactor;
    }
    return lastVolumePerPulse = pulsesFirst && single != 0 ? 1 / single : single;
}

bool MultiKFactorTable::setPointCount(u8 count)
{
    if (count <= kFactorPointLimit && count != active.count)
        pending.count = count;
    return count <= kFactorPointLimit;
}

void MultiKFactorTable::cancelEdit()
{
    pending = active;
    editing = false;
}

KFactorSection MultiKFactorTable::FillKFactorSection() const
{
    KFactorSection section{enabled, pulsesFirst, active.count, {}};
    std::ranges::copy(active.points, section.points);
    return section;
}

void MultiKFactorTable::commit(CtubeApp& run, bool accept)
{
    // Read first because it drops the lock: the sort, the comparison and the copy must see one and
    // the same pending curve.
    const LocalSeconds now = systemTime(run);
    SortKFactorTable(pending);
    // The comparison has to stand last, as it logs while it compares. A pending count of 0, or a
    // curve without a difference, leaves the active curve and its stamp alone.
    if (accept && pending.count != 0 && logDifferences(run, active, pending)) {
        run.LogRegisterChange(TubeEvent::KFactorTableStamp, std::exchange(changeStamp, now), now);
        active = pending;
    }
    editing = false;
}

void MultiKFactorTable::setPulsesFirst(CtubeApp& run, u8 on)
{
    run.EditUnitsRow(SuRow::kFactor, [on](UnitsRow& row) {
        row.flags = static_cast<u16>((row.flags & ~UnitFlag::pulsesFirst) | (on ? UnitFlag::pulsesFirst : 0));
    });
    run.SaveUnitsFile(false);
    // A write that changes nothing logs no event, though the units table has been saved either
    // way.
    if (const u8 old = std::exchange(pulsesFirst, on != 0); old != pulsesFirst)
        run.LogRegisterChange(TubeEvent::PulsesFirst, old, on);
}

void MultiKFactorTable::followUnits(CtubeApp& run)
{
    const u8 on = (run.GetUnitsRow(SuRow::kFactor).flags & UnitFlag::pulsesFirst) != 0;
    if (const u8 old = std::exchange(pulsesFirst, on); old != on)
        run.LogRegisterChange(TubeEvent::PulsesFirst, old, on);
}

bool MultiKFactorTable::followRow(const UnitsRow& before, const UnitsRow& now, float& single)
{
    constexpr u16 pulseFlags = UnitFlag::perPulse | UnitFlag::pulsesFirst;
    const bool first = now.flags & UnitFlag::pulsesFirst;
    if (classOf(now) != classOf(before) || first != bool(before.flags & UnitFlag::pulsesFirst))
        return false;
    const auto quantity = [](const UnitsRow& of) {
        return Unit{of.unitCode, static_cast<u16>(of.flags & ~pulseFlags)};
    };
    const double scale = cSuBaseApp::ConvertUnits(1, classOf(now), quantity(before), quantity(now));
    // From ft3 to m3 the scale is 0.0283168: 0.01 ft3 a pulse becomes 0.000283168 m3 a pulse,
    // while 100 pulses a ft3 become 100 / 0.0283168 = 3531.5 pulses a m3.
    const double factor = first ? 1 / scale : scale;
    if (!std::isfinite(factor) || !(factor > 0))
        return false;
    single = static_cast<float>(single * factor);
    // Both curves move together, with the slots past their counts; a later commit would otherwise
    // bring back numbers in the old unit.
    for (KFactorCurve* curve : {&active, &pending})
        for (KFactorPoint& point : curve->points)
            point.kFactor = static_cast<float>(point.kFactor * factor);
    return true;
}

void ApplyMultiKFactorRecord(CtubeApp& run, const KFactorSection& section)
{
    using namespace KFactorRegister;
    const auto write = [&](u32 array, u32 index, auto value) { run.WriteRegister(array, index, bytesOf(value)); };

    write(controls, cancel, u8{1}); // the count of an edit that was left open must not outlive it
    write(controls, enable, section.enabled);
    write(controls, pulsesFirst, section.pulsesFirst);
    write(controls, pointCount, section.count);
    for (u32 i = 0; i < kFactorPointLimit; ++i) {
        write(frequencies, i, section.points[i].frequency);
        write(kFactors, i, section.points[i].kFactor);
    }
    write(controls, commit, u8{1});
}

} // namespace qd
