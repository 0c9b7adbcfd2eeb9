#pragma once

#include "io/Calibration.h"
#include "io/IoModules.h"
#include "io/PulseInput.h"
#include "platform/Outputs.h"
#include "units/SuBaseApp.h"

namespace qd {

/// The board's terminals and the modules on its bus, as registers. It reads board/inputs.ini and writes
/// board/outputs.ini. Meter runs call it under their own locks, so it calls no app under its own.
class CqdioApp : public CqdApp {
public:
    explicit CqdioApp(const AppSetup& setup);
    ~CqdioApp() override;

    const RegisterMap& Registers() const override;
    std::optional<UnitsRow> GetRegisterUnits(u32 array, u32 index) override;
    std::string GetName() override { return GetNameFrom(config_.name); }
    bool SetName(std::string_view name) override { return SetNameIn(config_.name, name); }
    std::string GetStation() override { return GetStationFrom(config_.station); }
    bool SetStation(std::string_view station) override { return SetStationIn(config_.station, station); }
    void WriteCfg() override;

    /// Fills the module table, by bus address. The app does so itself every second.
    void DiscoverModules();
    /// The identity text of each module in the table.
    std::vector<std::string> ModuleIdentities() const;

private:
    struct Tables;
    static constexpr u32 moduleCount = 2 * IoRegister::modulesPerKind;
    static constexpr u32 inputsWithUnits = 3;

    /// The value of registers 9.65 to 9.67.
    struct [[gnu::packed]] UnitRecord {
        u8 code;
        u16 flags;
        u16 reserved;
    };

    /// "Io.cfg"
    struct Config {
        AppName name;
        AppName station;
        UnitRecord units[inputsWithUnits]; ///< by analog input
        u8 reserved79;
        /// As at the last save or orderly stop: a module holds its valves where they are while the program restarts.
        CqdioModule::Outputs heldOutputs[moduleCount];
    };
    static_assert(sizeof(Config) == 336 && offsetof(Config, heldOutputs) == 80);

    // Analog inputs.
    /// Nothing unless inputs.ini gives the key a number that a float can hold.
    static std::optional<float> ReadTerminal(const Inputs::Key& key);
    void LoadInputs();
    bool SetUnit(u32 input, UnitRecord unit);
    StatusFloat ReadAnalogInput(u32 input) const;
    RegAddr InputRegister(u32 input) const { return {Slot(), IoRegister::AnalogInputs, input}; }
    bool RunCalibrationStep(u32 field, float reference);
    void ReportCalibrations() { calibration_.ReportChanges(*this); }

    // Outputs and modules.
    void Scan();
    void ShowOutputs() const;
    void MarkOutputsChanged() { outputsChanged_ = true; }
    /// Null unless one is fitted at that address.
    CqdioModule* FindModule(u32 address) const;
    Cqdio5817301* FindValveModule(u32 address) const { return dynamic_cast<Cqdio5817301*>(FindModule(address)); }
    u8 CountValveModules() const;

    Config config_{};
    C_Multi_MP_Cal_Cfg calibration_{IoRegister::analogInputCount};
    PulseInput pulseInputs_[IoRegister::pulseInputCount] = {PulseInput("pulses_per_second"),
                                                            PulseInput("second_pulses_per_second")};
    bool digitalOutputs_[IoRegister::digitalPointCount] = {};
    // The keys of inputs.ini that the terminals read, by input.
    static std::vector<Inputs::Key> AnalogKeys();
    static std::vector<Inputs::Key> DigitalKeys();
    const std::vector<Inputs::Key> analogKeys_ = AnalogKeys();
    const std::vector<Inputs::Key> digitalKeys_ = DigitalKeys();
    const Inputs::Key batteryKey_{"battery_voltage"};
    const Inputs::Key chargerKey_{"charger_voltage"};

    std::vector<std::unique_ptr<CqdioModule>> modules_; ///< all that could be fitted, by address
    std::vector<CqdioModule*> moduleTable_;             ///< those that are
    bool outputsChanged_ = true;
    ReportPace reportPace_;
};
using CiosApp = CqdioApp;

} // namespace qd
