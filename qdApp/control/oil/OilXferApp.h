#pragma once

#include "control/oil/OilRecords.h"
#include "framework/BatteryKept.h"
#include "units/SuBaseApp.h"

#include <functional>

namespace qd {

/// What the oil transfer app asks of the tank gauge app, which it cannot name. The program connects it.
struct OilTransferLinks {
    /// The volume of the gauge's tank (from 0) at a level, by its strapping table. Called with the gauge's lock
    /// held and a use counted on it, and only for a tank that the gauge has.
    std::function<float(CqdBaseApp& gauge, u32 tankIndex, float level)> volumeAtLevel;
};

/// Watches the levels of up to 18 oil tanks and tickets each load-out: once a minute it smooths a tank's level,
/// finds its rate, and follows a transfer from the fall of the level until it has settled; the ticket holds the
/// opening and closing levels, the gross volume by the gauge's strapping table, the average temperature, the API
/// gravity at 60 deg F and CTL of crude oil, and the gross and net standard volumes. It also keeps daily production,
/// level and run-time alarms, and publishes daily, periodic, alarm and ticket records in its registers.
///
///     Idle --level rises--> Rising --steady--> Idle
///       |                     |
///       +--falls faster than the threshold--> Transfer --fall ends--> Settling --steady or settle time--> ticket, Idle
///                                                 ^                      |
///                                                 +-------falls again----+
///
/// The tanks' records are kept in the battery store after every scan, and taken back at start in place of their
/// files, which are written only when something other than a count has changed.
///
/// One shared thread scans every oil transfer app each second under the app's lock. It drops the lock to read the
/// tanks' inputs, to pause while a published record is read, and around nothing else; whatever it holds of a tank
/// is taken again by index afterwards, since a write of the tank count may have replaced the tanks meanwhile. The
/// gauge's volumes are asked for with this app's lock held and then the gauge's.
class CoilxferApp : public CqdApp {
public:
    CoilxferApp(const AppSetup& setup, OilTransferLinks links);
    ~CoilxferApp() override;

    const RegisterMap& Registers() const override;
    std::string GetName() override { return GetNameFrom(settings_.name); }
    std::string GetStation() override { return GetStationFrom(settings_.station); }
    bool SetName(std::string_view name) override { return SetNameIn(settings_.name, name); }
    bool SetStation(std::string_view station) override { return SetStationIn(settings_.station, station); }
    void WriteCfg() override;
    bool SaveUnsaved() override;
    void SaveToCold() override;

private:
    struct Readings;

    // OilXferApp.cpp: life and files.
    bool ReadTankFile(u32 tank, oil::Tank& record) const;
    void WriteTankFile(u32 tank);
    /// True when every tank's file was read.
    bool LoadTanks(u8 count);
    void SetTankCount(u8 count);
    void MarkChanged(u32 tank);
    void SaveChanged();
    void TakeBackKept();
    void ResumeTransferInputs();
    void KeepInBattery();

    // OilScan.cpp: a second.
    void Scan();
    void ScanTank(u32 tank, LocalSeconds now, bool minuteWork, bool hourWork);
    Readings ReadInputs(u32 tank);
    void TakeInputs(oil::Tank& record, const Readings& readings);
    void LinkGaugeInputs(oil::Tank& record);
    void CountRunTime(oil::Tank& record);
    void RollDay(oil::Tank& record);
    /// True when the levels were taken.
    bool ReadLevels(oil::Tank& record, const Readings& readings);
    // OilLevels.cpp
    void CheckLevelAlarms(oil::Tank& record);
    void CheckLevelSpike(oil::Tank& record, float level);
    void CheckLevelDrop(oil::Tank& record);
    // OilPublishing.cpp
    void RaiseRecordFlags(oil::Tank& record, u32 tank);
    void PublishRecords(u32 tank);
    void BuildRecord(oil::Kind kind, oil::Tank& record);
    bool PauseAfterPublishing(u32 tank) const;

    // OilDetection.cpp: the transfer and its ticket, once a minute.
    void InitHistories(oil::Tank& record, LocalSeconds now);
    void StepTransfer(oil::Tank& record);
    void StartTransfer(oil::Tank& record, oil::TransferState was);
    void CloseTicket(oil::Tank& record);
    void TakeSample(oil::Tank& record);
    /// The volume of the tank at a level, by the gauge's strapping table or else by the tank's latest reading.
    float LevelToVolume(const oil::Tank& record, float level);

    // OilRegisters.cpp
    static std::vector<RegisterArray> TankArrays(u32 tank);
    static std::vector<RegisterArray> AppArrays();
    static std::vector<RegisterRow> Saved(u32 tank, std::vector<RegisterRow> rows);
    template <class T>
    static RegisterArray AreaArray(u32 number, std::string name, size_t offset, u32 count);
    oil::Tank* TankAt(u32 tank) { return tank < tanks_.size() ? &tanks_[tank] : nullptr; }

    OilTransferLinks links_;
    oil::Settings settings_{};
    std::vector<oil::Tank> tanks_;
    oil::RecordArea area_{};
    bool settingsChanged_ = false;
    bool transferStarted_ = false;
    bool scanned_ = false; ///< a scan has saved what was changed
    LocalSeconds lastScan_ = 0;
    BatteryKept kept_{*this, "Tank-n.cfg", oil::mostTanks * sizeof(oil::TankRecord)};
};

/// The oil transfer app, with no tank gauge connected.
void addOilTransferApps(AppCatalog& catalog);
/// Makes the oil transfer app with these links from now on.
void connectOilTransfer(AppCatalog& catalog, OilTransferLinks links);

} // namespace qd
