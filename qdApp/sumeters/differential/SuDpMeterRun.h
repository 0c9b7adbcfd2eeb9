#pragma once

#include "measurement/orifice/Aga3App.h"
#include "sumeters/SuMeterRun.h"
#include "sumeters/differential/SuDpBlocks.h"

#include <array>

namespace qd {

extern template class SuMeterRun<Caga3App>;

/// The results' extension in the data files of a meter that keeps no results of its own: bytes held for one.
using SuDpSpareResults = std::array<u8, 96>;
static_assert(sizeof(ExtendedBlock<SuDpResults, SuDpSpareResults>) == 464);

/// The registers through which a download writes the section of the differential-pressure runs: the orifice's,
/// unless a class numbers its own.
struct DpSectionRegisters {
    OwnRegister heatingValueByMass{31, 0};
    OwnRegister firstErrorLimit{32, 12};
    OwnRegister fixedDpOnError{6, 6};
    OwnRegister fixedDp{7, 55};
    OwnRegister dpHighErrorLimit{32, 16};
    OwnRegister dpLowErrorLimit{32, 17};
};

/// A differential-pressure run in selectable units, all but its primary element and the layout of its host records:
/// what the orifice, nozzle, wedge and NIST14 runs share. A class on it replaces those steps of `CalculateAga3Flow` in
/// which its element differs from an orifice.
class SuDpMeterRun : public SuMeterRun<Caga3App> {
public:
    const RegisterMap& Registers() const override;

protected:
    /// `system` is that in which the class's equations work, whatever register 0.10 says. `headVersion` heads the
    /// class's own files; one below `firstVersionWithLengths` is of a class that has no older layouts to read.
    SuDpMeterRun(const AppSetup& setup, AppType type, u16 version, std::string_view internalName, UnitSystem system,
                 u16 headVersion = fileVersion);

    // Start-up, units and settings: SuDpMeterRun.cpp.

    void PrepareMeterBlocks() override;
    UnitSystem EquationSystem() const override { return units_.system; }
    /// The compressibility methods that the family offers, unless a class says else.
    static constexpr u16 offeredFpvMethods =
        offering(FpvMethod::Aga8GrossByHeatingValue, FpvMethod::Aga8Gross, FpvMethod::Aga8Detail);
    /// Stainless steel in carbon steel, as the method's edition lists them.
    void SetDefaultExpansionCoefficients();
    bool ChangeCalcMethod(CalcMethod from, CalcMethod to) override;
    void ApplyMethodDefaults(CalcMethod from, CalcMethod to) override;
    void UpdateUnitFactors() override;
    /// In the unit of row 3, as the other inputs are read.
    StatusFloat ReadDpSource() override
    {
        return readInUnitOf(settings_.dpSource, GetUnitsRow(SuRow::differentialPressure));
    }
    /// With the reference temperatures of the plate and the pipe.
    std::vector<SettingInUnits> SettingsInUnits() override;
    /// The row in whose unit the reference temperature of the plate, or of the pipe, is kept.
    virtual u8 ReferenceTemperatureRow(bool pipe = false) const
    {
        return pipe ? SuRow::pipeReferenceTemperature : SuRow::orificeReferenceTemperature;
    }
    void ClearCalcData() override;

    // Files. `Own` is what the class adds to the common settings or results.

    template <class Own>
    void WriteSettingsFile(TubeFileSet& files, u16 blockVersion, const Own& own) const
    {
        files.add(TubeFile::MeterConfig, headVersion_)
            .block(settings_)
            .headedBlock(blockVersion, ExtendedBlock<SuDpSettings, Own>{su_, own});
    }
    template <class Own>
    bool ReadSettingsFile(Own& own)
    {
        TubeFileReader file = OpenTubeFile(TubeFile::MeterConfig);
        const bool common = IsOlderLayout(file) ? ReadMeterConfig(file) : file.block(settings_);
        return common && ReadExtended(file, su_, own);
    }
    template <class Own>
    void WriteDataFiles(TubeFileSet& files, u16 blockVersion, const Own& own)
    {
        RefreshInputStatus(accumulators_.inputKinds, TubeInput::Primary);
        RefreshInputStatus(accumulators_.inputKinds, TubeInput::Pressure);
        files.add(TubeFile::MeterData, headVersion_).block(meter_).headedBlock(blockVersion, accumulators_);
        files.add(TubeFile::MeterVolume, headVersion_)
            .block(calc_)
            .headedBlock(blockVersion, ExtendedBlock<SuDpResults, Own>{results_, own});
    }
    template <class Own>
    bool ReadDataFiles(Own& own)
    {
        TubeFileReader data = OpenTubeFile(TubeFile::MeterData);
        if (IsOlderLayout(data))
            return ReadLegacyMeterData(data) && ReadLegacyAccumulators(data) && ReadExtended(data, results_, own);
        TubeFileReader volume = OpenTubeFile(TubeFile::MeterVolume);
        return data.block(meter_) && data.headedBlock(accumulators_) && volume.block(calc_) &&
               ReadExtended(volume, results_, own);
    }
    /// Reads the data files of a meter whose results' extension is spare.
    bool ReadAppData() override
    {
        SuDpSpareResults spare{};
        return ReadDataFiles(spare);
    }

    // Measurement: SuDpMeasurement.cpp.

    SuSums& Sums() override { return accumulators_.sums; }
    SuTotals& Totals() override { return accumulators_.totals; }
    ErrorLimits ErrorLimitsOf(TubeInput input) const override;
    bool HeatingValueIsByMass() const override { return su_.heatingValueByMass; }
    float HeatingValueInUse() const override { return calc_.heatingValue; }
    float HeatingValueBtuPerScf() const override { return HeatingValueInBtuPerScf(); }
    const EquationUnits& Units() const override { return units_; }

    void SubstituteDpOutOfRange() override;
    void UpdateDerivedRates() override;
    void ReadSecondInputs() override;
    void StandInForFrozenInputs();
    void UpdateMinuteRates() override;

    void GetCalcInputs() override;
    /// These three know the method of ISO 5167-2, and the first keeps the Reynolds number.
    void CalculateAga3Flow(const EquationUnits& units) override;
    float ExpansionFactor(const EquationUnits& units) override;
    float DischargeCoefficient(const MeterGeometry& geometry, const EquationUnits& units) override;
    FlowingCompressibility FlowingCompressibility1992(const EquationUnits& units) override;
    /// The pipe Reynolds number of 1 kg/h. Like the method of ISO 5167-2, it needs the metric system.
    float ReynoldsFactor() const;
    PeriodAmounts ComputeAverages() override;
    void AddToLogPeriod(const PeriodAmounts& amounts) override { AddAmountsToLogPeriod(amounts); }
    void AccumulateRunningTotals(const PeriodAmounts& amounts) override;
    void StoreCalcResults(const PeriodAmounts& amounts) override;

    // Registers and host records: SuDpRegisters.cpp, SuDpHostRecords.cpp.

    float ReadRateRegister(float rate) const override { return factors_.rateToShown(rate); }
    float WriteRateRegister(float shown) const override { return factors_.rateToShown.back(shown); }
    float ReadVolumeRegister(double volume) const override { return static_cast<float>(volume); }
    float ReadTotalRegister(double volume) const override { return static_cast<float>(volume); }
    float RecordRateFactor() const override { return static_cast<float>(factors_.rateToShown.scale); }

    /// Registers 32.3 and 32.4, in the units of `orificeUnit` and `pipeUnit`.
    static std::vector<RegisterRow> ReferenceTemperatureRows(std::string orificeUnit, std::string pipeUnit);
    SuDpCurrentData BuildCurrentData() const;
    /// Shows the reference temperatures that the class keeps.
    const ConfigFields<Caga3App>& ConfigFields1992() const override;
    /// The sections of a record and of a download, at `at` in the layout of the class.
    static ConfigFields<SuDpMeterRun> DpSectionFields(SectionAt at);
    /// The same, for a class that puts its own fields between the heating-value basis and the rest: `rest` is where
    /// the section would start if the rest followed the basis at once.
    static ConfigFields<SuDpMeterRun> DpSectionFields(FieldAt heatingValueByMass, SectionAt rest,
                                                      const DpSectionRegisters& registers);
    static ConfigFields<SuDpMeterRun> TapSectionFields(SectionAt at, OwnRegister tapRegister = {31, 1});
    /// What hosts are told of the taps, beside their type.
    std::array<float, 3> TapValues() const;

    SuDpSettings su_{};
    SuAccumulators accumulators_{};
    SuDpResults results_{};
    EquationUnits units_;

private:
    friend struct SuDpRegisterTables;

    /// From the units of the equations' results to those of the run.
    struct ResultUnits {
        UnitScale rate;
        UnitScale massRate;
        double volume = 1;
        double mass = 1;
    };

    bool ExpansionIsPerDegC() const;
    /// A file without the lengths before its blocks.
    bool IsOlderLayout(const TubeFileReader& file) const
    {
        return headVersion_ >= firstVersionWithLengths && file.version() < firstVersionWithLengths;
    }
    bool ReadLegacyAccumulators(TubeFileReader& file);
    template <class Common, class Own>
    bool ReadExtended(TubeFileReader& file, Common& common, Own& own) const
    {
        ExtendedBlock<Common, Own> block{common, own};
        const bool read = IsOlderLayout(file) ? file.raw(block) : file.headedBlock(block);
        common = block.common;
        own = block.own;
        return read;
    }

    ResultUnits resultUnits_;
    u16 headVersion_;
};

} // namespace qd
