#pragma once

#include "framework/BatteryKept.h"
#include "units/SuBaseApp.h"

namespace qd {

namespace pulse {

/// The K-factor's way round.
enum class KFactorType : u8 { VolumePerPulse, PulsesPerVolume };

/// "Pulse.cfg".
struct [[gnu::packed]] Config {
    AppName name, station;
    u8 reserved64;
    RegAddr pulseInput; ///< read once a second as the pulses of that second
    u8 contractHour;
    u16 windowSeconds;
    float kFactor;
    RegAddr holdInput; ///< 0.0.0: none
    KFactorType kFactorType;
    u8 reserved81[3];
};
static_assert(sizeof(Config) == 84 && offsetof(Config, pulseInput) == 65 && offsetof(Config, kFactor) == 72 &&
              offsetof(Config, kFactorType) == 80);

/// When the hold value holds the accumulation.
enum class HoldPolarity : u8 { Never, WhileSet, WhileClear };

/// "Pulse.dat": the totals, which outlive a restart. Times are in local seconds.
struct State {
    u8 resetLongTerm; ///< a command; reads 0
    u8 resetAll;      ///< the same
    u8 reserved2[2];
    u32 lastResetAt;
    u32 secondsUpToReset;
    u32 previousDaySeconds;
    float longTermAtReset;
    float previousDayVolume;
    u32 lastContractHourAt;
    u32 lastSavedAt;
    u32 pulsesThisSecond;
    u32 secondsSinceReset;
    u32 secondsSinceContractHour;
    u32 secondsInWindow;
    float longTerm;
    float today;
    float volumeThisSecond;
    float window;
    float lastWindow;
    float ratePerHour;
    float ratePerDay;
    u32 windowStartedAt;
    HoldPolarity holdPolarity;
    u8 holdValue;
    u8 reserved82[2];
};
static_assert(sizeof(State) == 84 && offsetof(State, lastContractHourAt) == 24 && offsetof(State, longTerm) == 48 &&
              offsetof(State, windowStartedAt) == 76 && offsetof(State, holdValue) == 81);

/// The volume of `pulses` by the K-factor: 0 for a K-factor of 0 in pulses per volume, and for whatever else is not
/// finite.
float volumeOfPulses(u32 pulses, float kFactor, KFactorType type);

} // namespace pulse

/// Turns the pulses that another register counts each second into volume: a total since the last reset, a contract
/// day and a window, whose end gives the rates per hour and per day. A hold input stops the volume but not the clock.
///
/// The state is kept in the battery store after every second, and taken back at start in place of the state file,
/// which is saved once a minute.
///
/// One shared thread serves every pulse accumulator. Its pass and the register accesses take the app's lock; the two
/// inputs are read before the pass takes it.
class CpulseApp : public CqdApp {
public:
    explicit CpulseApp(const AppSetup& setup);
    ~CpulseApp() override;

    const RegisterMap& Registers() const override;
    std::string GetName() override { return GetNameFrom(config_.name); }
    std::string GetStation() override { return GetStationFrom(config_.station); }
    bool SetName(std::string_view name) override { return SetNameIn(config_.name, name); }
    bool SetStation(std::string_view station) override { return SetStationIn(config_.station, station); }
    void WriteCfg() override;
    bool SaveUnsaved() override;
    void SaveToCold() override;

private:
    bool ReadCfg();
    bool ReadStateFile();
    void WriteStateFile();
    void Accumulate();
    void Count(u32 pulses, std::optional<u8> holdValue);
    void CloseWindow(LocalSeconds now);
    void CloseDay(LocalSeconds now);
    void ResetLongTerm();
    void ResetAll();
    /// The state changed outside the second's count: a cut must not take it back.
    void MarkStateDirty();

    static RegisterArray ByteArray();
    static std::vector<RegisterArray> OtherArrays();

    pulse::Config config_{};
    pulse::State state_{};
    bool configDirty_ = false, stateDirty_ = false;
    bool held_ = false;
    BatteryKept kept_{*this, "Pulse.dat", sizeof(pulse::State)};
};

void addPulseApps(AppCatalog& catalog);

} // namespace qd
