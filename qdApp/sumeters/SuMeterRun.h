#pragma once

#include "measurement/TubeApp.h"
#include "sumeters/SuRecords.h"
#include "sumeters/SuUnitFactors.h"

namespace qd {

struct SectionAt;
struct FieldAt;

/// Makes a meter class work in the units of its units table: inputs are converted and replaced when they fail, every
/// amount is kept in the unit of its own row, and the records carry mass, barometric pressure and densities.
///
/// `Meter` is `Caga3App`, `Caga7App` or `CtubeApp` itself. A class on it owns the stored blocks and answers the few
/// questions below; the units take their place in the start-up hooks of the meter run. The members are defined in
/// SuMeterRunImpl.h. One source file for each `Meter` includes that and instantiates it. SuRegisterRows.h has the
/// register arrays.
template <class Meter>
class SuMeterRun : public Meter {
public:
    /// With the units table.
    void SaveToCold() override;
    /// Every save of the units table with notification ends here.
    void ResetData() override;

protected:
    using Meter::config_;
    using Meter::data_;
    using Meter::volumeState_;

    /// Sets the record formats of `SuLogTail` and `SuDailyTail`.
    SuMeterRun(const AppSetup& setup, AppType type, u16 version, std::string_view internalName);

    // What the class provides.

    virtual SuSums& Sums() = 0;
    virtual SuTotals& Totals() = 0;
    virtual ErrorLimits ErrorLimitsOf(TubeInput input) const = 0;
    virtual bool HeatingValueIsByMass() const = 0;
    /// That of the last calculation, in the unit of its basis.
    virtual float HeatingValueInUse() const = 0;
    /// The last of the `SuRecordValues`, of the closed log period or of the running day.
    virtual float RecordMeterValue(TotalsGroup) const { return 0; }
    /// Nothing refuses array 80, as under a method that the class does not calculate.
    virtual std::optional<SuDescriptorLayout> DescriptorLayout() const = 0;
    /// False for a class whose files keep no month masses: they stay 0, and so do their rolls and resets.
    virtual bool KeepsMonthMasses() const { return true; }
    /// True for a class that also clears the values of the closed day in `Totals()` with the accumulated totals.
    virtual bool ClearsDayValuesWithTotals() const { return false; }
    /// The unit system in which the class's equations work, which each start sets as the run's system and variant.
    virtual UnitSystem EquationSystem() const { return UnitSystem::Metric; }

    // Units.

    /// Loads the units too, because a log period that the start recovers is converted like any other.
    void PrepareMeterBlocks() override;
    /// Applies the units and sets the unit system of the equations. `configured`: the settings came from the files,
    /// and so are in the run's units already.
    void StartMeter(bool configured) override;
    /// Tells the sources of the inputs too.
    void ApplyUnits() override;
    void OnUnitsTableReplaced(std::span<const UnitsRow>) override { ApplyUnits(); }
    /// An override with factors of its own calls this one.
    void UpdateUnitFactors() override { factors_ = SuUnitFactors::of(*this); }

    /// A setting kept in the unit of a units row. When the row changes, the setting is converted into the new unit,
    /// so that it goes on meaning what it meant: a base pressure of 14.73 psia becomes 101.56 kPa, not 14.73 kPa.
    struct SettingInUnits {
        u8 row;
        void* value; ///< a float, which a packed block may hold unaligned
    };
    /// The base conditions, the barometric pressure, the fixed inputs and their limits, the geometry, the rate
    /// limits, the viscosity, the user's densities, the heating value and the contacts' set points; and the last good
    /// pressure, at which a failure measures. A class adds what it keeps of its own.
    virtual std::vector<SettingInUnits> SettingsInUnits();
    /// Those and the error limits of pressure and temperature in the class's own block.
    template <class Block>
    std::vector<SettingInUnits> SettingsInUnitsWith(Block& block)
    {
        std::vector<SettingInUnits> settings = SuMeterRun::SettingsInUnits();
        settings.insert(settings.end(), {{SuRow::staticPressure, &block.pressureErrorLimits.low},
                                         {SuRow::staticPressure, &block.pressureErrorLimits.high},
                                         {SuRow::temperature, &block.temperatureErrorLimits.low},
                                         {SuRow::temperature, &block.temperatureErrorLimits.high}});
        return settings;
    }
    void FollowUnitsRow(u32 row, const UnitsRow& before) override;
    /// Also a row of settings that would change its class, between whose units nothing converts.
    std::optional<std::string> RefusedUnit(u32 row, const UnitsRow& to) override;

    // Inputs.

    /// In the unit of the input's row, from a terminal that another reader may have given another unit.
    StatusFloat ReadSource(TubeInput input, RegAddr source) override;
    float ConvertReading(TubeInput input, float value) override;
    float GaugeOffset() const override { return factors_.barometricToPressure(config_.calc.barometricPressure); }
    Extremes GetLimitTable() const override;
    void SubstitutePressure() override;
    void SubstituteTemperature() override;
    /// True, with the input's fault bit set, when its option is on and the fixed value must stand in for `value`.
    bool MustSubstitute(TubeInput input, Flags<InputStatus> status, float value);
    /// Nothing but the DAT file has a use for these, so `WriteAppData` asks.
    void RefreshInputStatus(SuInputKinds& kinds, TubeInput input) const;

    /// The heating value into row 9, or into row 10 by the last base density while the run takes it by mass (not a
    /// number, and so not taken, before there is one); the viscosity into row 7.
    void ToRunUnits(LiveAnalysisRecord& record) const override;

    // Amounts. Those of a period are in the units of the period's rows, finite and not negative.

    /// By the heating value in use and its basis.
    double PeriodEnergy(double volume, double mass) const;
    /// For the methods that need one per volume. One per mass takes the base density of `volumeState_`.
    float HeatingValueInBtuPerScf() const;
    /// For every period: the barometric pressure of `Sums().calcPeriod`, to which the class adds its seconds.
    void AddBarometricPressureToLogPeriod();
    /// With that barometric pressure.
    void UpdateRunningTotal() override;
    /// For a period with flow: the amounts, and the densities of `volumeState_`.
    void AddAmountsToLogPeriod(const PeriodAmounts& amounts);
    /// The accumulated totals and today's; and the month's, by `toMonth`.
    void AddAmountsToTotals(const PeriodAmounts& amounts, const AmountFactors& toMonth);

    /// Of this second, in the units of the rows in which rates are shown.
    float ReadMassRate() const;
    /// That by which the volume rate becomes a mass rate, in units row 8.
    virtual float RateDensity() const { return volumeState_.baseDensity; }
    float ReadU32() override;
    void AccumulateSetPointVolume(size_t contact) override;

    // Periods and records.

    void ResetTotals(TotalsGroup group) override;
    void ResetPrevTotals(TotalsGroup group) override;
    void RollTotals(TotalsGroup group) override;
    float GetRecordVolumeScale() const override { return 1; }
    void AccumulateDaily(LogRecordBuffer& log, DailyRecordBuffer& daily) override;
    /// The closed log period's sums into the day's; all but the barometric pressure only when it had flow.
    void AddLogPeriodSumsToDay();
    void FillDailyAverages(float percentFactor, DailyRecordBuffer& daily) override;
    bool CheckContractDay(DailyRecordBuffer& daily, float percentFactor, bool noAccumulate) override;
    void ClearAccumulatedTotals() override;
    void RollCounters() override;

    // Records for hosts.

    /// Array 80.
    u32 ReadArchiveDescriptor(Bytes to);
    /// What a run puts in place of a failed pressure or temperature, in the section `at` of its records. The error
    /// limits are downloaded to four registers in a row from `firstErrorLimit`.
    static ConfigFields<SuMeterRun> SubstitutionFields(SectionAt at, OwnRegister firstErrorLimit);

    SuUnitFactors factors_;

private:
    template <class>
    friend struct SuRegisterRows;

    /// What to take from a record's average pressure.
    float LoggedGaugeOffset(float barometricPressure) const;
};

} // namespace qd
