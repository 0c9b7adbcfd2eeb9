#pragma once

#include "platform/Clock.h"

#include <array>

namespace qd {

class CtubeApp;
struct UnitsRow;

constexpr u8 kFactorPointLimit = 11;

struct [[gnu::packed]] KFactorPoint {
    float frequency; ///< pulses per second
    float kFactor;
};

struct KFactorCurve {
    u8 count;
    u8 spare1[3];
    KFactorPoint points[kFactorPointLimit];

    /// Never more than there are, whatever a file says.
    std::span<const KFactorPoint> used() const { return {points, std::min(count, kFactorPointLimit)}; }
};

/// In a configuration record and a download.
struct [[gnu::packed]] KFactorSection {
    u8 enabled;
    u8 pulsesFirst;
    u8 count;
    KFactorPoint points[kFactorPointLimit];
};
static_assert(sizeof(KFactorSection) == 91);

/// A pulse meter's K factor as a function of the frequency. It is edited in a pending copy, which a commit sorts and
/// makes the active one, so that a half-entered curve never measures gas.
struct MultiKFactorTable {
    u8 enabled;
    u8 pulsesFirst; ///< K factors are pulses per volume; mirrors that bit of units row 58
    u8 spareSetting;
    u8 editing;
    u32 spare4;
    float currentKFactor; ///< as the curve gave it in the last second
    float testFrequency;
    KFactorCurve active;
    LocalSeconds changeStamp;
    float lastVolumePerPulse;
    KFactorCurve pending;

    /// Linear between the points and level beyond the ends; `single` when there is no point.
    float LookupKFactor(float frequency, float single) const;
    /// The volume per pulse for this second, in the unit of row 58.
    float SelectKFactor(float frequency, float single);

    /// What the registers read.
    const KFactorCurve& shown() const { return pending.count ? pending : active; }
    /// False for too many points.
    bool setPointCount(u8 count);
    void cancelEdit();
    KFactorSection FillKFactorSection() const;

    // These record their changes as events of `run`, whose lock the caller holds.

    /// Ends the edit; only with `accept` does it change the active curve. Drops the lock for a moment.
    void commit(CtubeApp& run, bool accept);
    /// Changes and saves the units table too.
    void setPulsesFirst(CtubeApp& run, u8 on);
    /// The other way round.
    void followUnits(CtubeApp& run);
    /// Converts the points' K factors, and the run's single one, from the unit of the K-factor row `before` into
    /// that of `now`: a quantity a pulse goes with the quantity, pulses a quantity against it. Which of the two comes
    /// first is how K factors are entered, so a change of that, or of the class, converts nothing. True when it did.
    bool followRow(const UnitsRow& before, const UnitsRow& now, float& single);
};
static_assert(sizeof(MultiKFactorTable) == 208 && offsetof(MultiKFactorTable, active.points) == 20);
static_assert(offsetof(MultiKFactorTable, changeStamp) == 108 && offsetof(MultiKFactorTable, pending) == 116);

/// Arrays 30 to 33 of the runs that have such a table.
namespace KFactorRegister {
constexpr u8 controls = 30, values = 31, frequencies = 32, kFactors = 33;
constexpr u16 pulsesFirst = 0, spareSetting = 1, pointCount = 2, cancel = 3, enable = 4, commit = 5;
} // namespace KFactorRegister

/// Through the run's registers, so that it is checked and recorded like an operator's edit, ending with a commit.
void ApplyMultiKFactorRecord(CtubeApp& run, const KFactorSection& section);

} // namespace qd
