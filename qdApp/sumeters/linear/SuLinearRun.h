#pragma once

#include "measurement/linear/Aga7App.h"
#include "sumeters/KFactorTable.h"
#include "sumeters/SuMeterRun.h"

namespace qd {

/// What the pulse runs in selectable units share: the barometric pressure summed with each second and flow period,
/// and registers in the units of their rows, which carry the multipliers, so that register 0.42 scales nothing.
class SuLinearRun : public SuMeterRun<Caga7App> {
protected:
    using SuMeterRun::SuMeterRun;

    virtual MultiKFactorTable& KFactorTable() = 0;
    /// Those and the volume limits of a flow period, in the unit of the indicated volume.
    template <class Block>
    std::vector<SettingInUnits> LinearSettingsInUnitsWith(Block& block)
    {
        std::vector<SettingInUnits> settings = SettingsInUnitsWith(block);
        settings.insert(settings.end(), {{SuRow::periodUncorrected, &settings_.volumeLowLimit},
                                         {SuRow::periodUncorrected, &settings_.volumeHighLimit}});
        return settings;
    }
    /// The K factors follow their row as well.
    void FollowUnitsRow(u32 row, const UnitsRow& before) override;

    void AccumulateSecond() override;
    void AccumulateExtraTotals() override;

    float ReadRateRegister(float rate) const override { return factors_.rateToShown(rate); }
    float ReadTotalRegister1(double volume) const override { return static_cast<float>(volume); }
    float ReadTotalRegister2(double volume) const override { return static_cast<float>(volume); }
    float ReadTotalRegister3(double volume) const override { return static_cast<float>(volume); }
    float WriteScaledRegister(float shown) const override { return factors_.rateToShown.back(shown); }
    float WriteUncorrectedScaled(float shown) const override { return shown; }
    float RecordRateFactor() const override { return static_cast<float>(factors_.rateToShown.scale); }
};

} // namespace qd
