#pragma once

#include "framework/RegisterPlace.h"
#include "gasprops/gasfactors/GasFactorSettings.h"
#include "gasprops/gasfactors/GasFactorsOwner.h"
#include "gasprops/speedofsound/Aga10State.h"

namespace qd {

class RegisterMap;
struct GasFactorComponentFile;

/// A meter run's heating values, relative density, liquid yield and speed of sound, from its analysis and a table of
/// component properties (GPA 2172). It has no lock of its own: call it under the meter run's.
class CGasFactors : public RegisterOwner {
public:
    /// The meter run serves the object's arrays 0 to 9 as its own, from this one on.
    static constexpr u8 firstOwnerArray = 70;
    static constexpr u8 arrayCount = 10;

    /// Reads or creates the settings file and loads the table. The owner must outlive the object.
    explicit CGasFactors(GasFactorsOwner& owner);

    const GasFactorSettings& Settings() const { return settings_; }
    const GasFactorResults& Results() const { return results_; }
    bool CalculationEnabled() const { return settings_.calculationEnabled != 0; }
    bool SpeedOfSoundEnabled() const { return settings_.speedOfSoundEnabled != 0; }
    /// True when a setting was written since the last computation.
    bool RecalculationRequested() const { return recalculate_; }
    /// The `GasFactorStatus` of the last computation.
    int Status() const { return status_; }

    /// Computes the results and returns the status. `percent` is indexed by `GasComponentCode`; the rest is in the
    /// meter run's units.
    int Calculate(std::span<const float> percent, float pressure, float temperature, float basePressure,
                  float baseTemperature, float airCompressibility);
    /// What the meter run takes: the results of the last computation that succeeded, so that a failure keeps the
    /// values the run had. Nothing means that it takes its own: before any success, without a source, and for a
    /// heating value that is suppressed.
    std::optional<float> HeatingValueForMeterRun() const;
    std::optional<float> RelativeDensityForMeterRun() const;

    /// From conditions in the meter run's units, in ft/s or, where that is its velocity unit, m/s. 0 on failure.
    double SpeedOfSound(float baseTemperature, float basePressure, float temperature, float pressure,
                        CompositionView percent);

    static const RegisterMap& Registers();
    /// Each returns the bytes moved, 0 when refused. Arrays 0 and 9 hold texts, 1 and 7 bytes, the others floats.
    size_t ReadRegister(u8 array, u16 index, Bytes value);
    size_t WriteRegister(u8 array, u16 index, ConstBytes value);

    bool LoadConfig();
    void SaveConfig();
    /// Names are without their extension. A load that fails changes nothing; one that succeeds is not yet saved.
    bool LoadTables(std::string_view name);
    bool LoadComponentFile(std::string_view name);
    std::string GetTablePath(std::string_view fileName) const;
    u8 CountTableFiles(std::string_view pattern) const;
    std::string GetTableFileName(std::string_view pattern, u16 index) const;
    /// To cold storage.
    void CopyTableFiles() const;

    /// Copies the table's five unit codes into the meter run's units table.
    void PushUnitCodes();
    /// Call when the meter run has saved its units table: the saturation conditions, which have no register of their
    /// own, are converted into its new pressure and temperature units and saved too, so that both files agree.
    void FollowOwnerUnits();
    void SetPressureUnit(u8 code);
    void SetTemperatureUnit(u8 code);
    void SetLiquidYieldUnit(u8 code);
    void SetHeatingValueUnit(u8 code);
    void SetHeatingValueMassUnit(u8 code);

private:
    friend struct GasFactorRegisters;

    void OnLoggedChange(const RegisterChange& change) override;
    void OnSettingWritten() override;

    int ComputeProperties();
    std::string TableFolder() const;
    void InstallDefaultTable() const;
    void AdoptComponents(const GasFactorComponentFile& file, size_t fileSize);
    void SelectHeatingValueUnit();
    void ApplyUnitCodes();
    void SetReferenceUnits(u8 pressureCode, u8 temperatureCode);
    void RelabelHeatingValues(u8 GasFactorUnitCodes::*unit, u8 code);
    void RememberOwnerUnits();

    GasFactorsOwner& owner_;
    CAga10State sound_;
    GasFactorSettings settings_{};
    GasFactorResults results_{};
    /// Of the last computation from a gas; emptied when the run's units change, as its figures would be in the old.
    std::optional<GasFactorResults> billed_;
    WaterProperties water_;
    /// Those of the meter run in which the saturation conditions are held.
    std::optional<GasFactorsOwner::Unit> saturationPressureUnit_, saturationTemperatureUnit_;
    bool recalculate_ = true;
    int status_ = GasFactorStatus::Ok;
};

} // namespace qd
