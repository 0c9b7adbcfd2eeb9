#pragma once

#include "comm/CommApp.h"
#include "devices/tank/TankRegisters.h"
#include "devices/tank/TankStrapping.h"
#include "framework/BatteryKept.h"

namespace qd {

namespace tank {

constexpr u32 mostTanks = 32;
constexpr u32 mostStrapPoints = 10;

/// "\tankData.cfg", byte for byte.
struct [[gnu::packed]] AppBlock {
    AppName name;
    FixedText<33> station;
    u16 tankCount;
    u16 holdReadings; ///< not 0: a gauge that fails keeps the tank's last readings
};
static_assert(sizeof(AppBlock) == 69 && offsetof(AppBlock, tankCount) == 65);

/// A tank: its settings, which "\DKTVnnn.cfg" holds, and its readings, which "\DKTVnnn.dat" holds.
struct [[gnu::packed]] Record {
    // Settings.
    u8 unitsCode;
    u8 levelCount; ///< 2: the gauge also reports a second, lower level
    u8 gaugeAddress;
    u8 textResolution; ///< of the level texts: 0 quarters, 1 eighths, 2 tenths, 3 sixteenths, more decimal feet
    float bias[2];
    u8 reserved12[4];
    u32 dutyCycle; ///< s between polls; 0 every second
    u8 contractHour;
    u8 strapPointCount; ///< never counts a point of height 0; the table uses its leading points that rise
    StrapPoint strapPoints[mostStrapPoints];
    FixedText<65> name;
    u8 temperatureUnitsCode;
    float capacity; ///< a height, in the unit of the levels
    float maxLevel;

    // Readings.
    float dayVolume[2];         ///< at the last contract hour
    float previousDayVolume[2]; ///< at the one before
    float dayChange[2];
    u8 contractHourState; ///< 0 outside the hour, 1 once the day is taken, 2 after
    u8 reserved201;
    u32 readAt; ///< local seconds
    float level[2];
    float previousLevel[2];
    float temperature;
    float volume[2]; ///< volume 1 lies between the two levels when there are two
    float roomVolume;
    u32 errorCode[2];
    u8 reserved246[4];
    u8 pollBytes[3]; ///< the middle one is the `TankPollStatus`
    u8 reserved253[4];
    u8 lastPollGood;
};
static_assert(sizeof(Record) == 258);
static_assert(offsetof(Record, strapPoints) == 22 && offsetof(Record, name) == 102 &&
              offsetof(Record, capacity) == 168);
static_assert(offsetof(Record, dayVolume) == 176 && offsetof(Record, readAt) == 202 && offsetof(Record, level) == 206);
static_assert(offsetof(Record, roomVolume) == 234 && offsetof(Record, pollBytes) == 250);

/// The bytes of a record that its settings file holds; the rest are in its data file.
constexpr u32 settingsSize = offsetof(Record, dayVolume);
constexpr u32 dataSize = sizeof(Record) - settingsSize;

} // namespace tank

/// A bus of up to 32 tank level gauges. Its protocol polls each gauge as a request file of its "\Modbus" folder
/// says, one a tank, which this app writes; the readings arrive as register writes, the status last, and a good
/// status turns the levels into volumes by the tank's strapping table and takes the contract day's figures.
///
/// Whatever it writes of the readings it also keeps in the battery store, which a start takes back in place of the
/// data files, whose writes a cut can take back.
///
/// It has no thread. Each register operation holds the lock to its end, file writes included; events, the layout
/// and the facility are told with it released. `t` is a tank's number, from 0.
class CtankApp : public CcommApp {
public:
    explicit CtankApp(const AppSetup& setup);
    ~CtankApp() override;

    const RegisterMap& Registers() const override;
    u32 GetRegisterCount(u32 array) override;
    void Initialize() override;
    std::string GetName() override { return GetNameFrom(block_.name); }
    bool SetName(std::string_view name) override { return SetNameIn(block_.name, name); }
    std::string GetStation() override;
    bool SetStation(std::string_view station) override;
    void CreateProtocol(ProtocolType type) override;
    void OnLoggedChange(const RegisterChange& change) override;

    /// The volume of tank `t` at `level`; 0 when there is no such tank. Takes the lock.
    float LevelToVolume(u32 t, float level);

protected:
    bool ReadAppData(File& mainFile) override;
    bool WriteAppData() override;

private:
    struct Tables;

    // Tanks and their files: TankApp.cpp.
    void SetDefaultPortSettings();
    void InitTanks();
    u32 TankCount() const { return static_cast<u32>(tanks_.size()); }
    tank::Record* Tank(u32 t) { return t < tanks_.size() ? &tanks_[t] : nullptr; }
    std::string TankFile(u32 t, std::string_view extension) const;
    /// True when both of its files were there.
    bool LoadTank(u32 t);
    void DeleteSurplusFiles();
    void WriteRequestFile(u32 t) const;
    /// Of the record's bytes from `offset` on, in whichever file holds them.
    void SaveTankBytes(u32 t, u32 offset, u32 size) const;
    void SetTankCount(u32 count);
    void TakeBackReadings();
    void KeepReadings() const;
    /// Cuts the count of strapping points back to those before the first of height 0. True when it changed.
    bool CutBackStrapPoints(u32 t);

    // Readings: TankReadings.cpp.
    void StoreLevel(u32 t, u32 which, float reading);
    void CompletePoll(u32 t, u8 status);
    void CalculateVolumes(u32 t);
    void RollContractDay(tank::Record& tank);
    void InvalidateReadings(u32 t);
    float VolumeOf(const tank::Record& tank, float level) const;
    float Ullage(const tank::Record& tank) const;
    std::string LevelText(const tank::Record& tank, float level) const;
    std::string TimeText(const tank::Record& tank) const;
    std::string TankName(u32 t);

    tank::AppBlock block_{};
    std::vector<tank::Record> tanks_;
    /// The levels of each tank's last good poll, which a poll that reports an error puts back.
    std::vector<std::array<float, 2>> lastGoodLevels_;
    /// The readings of every tank, the day's figures among them, as they were last written to the data files.
    bool tankFilesWereThere_ = false;        ///< at the last load of the tanks
    mutable bool readingsUnwritten_ = false; ///< a write of them to a data file failed
    static constexpr size_t keptCapacity = size_t{tank::dataSize} * tank::mostTanks;
    mutable BatteryKept kept_{*this, "DKTVnnn.dat", keptCapacity};
};

/// `LevelToVolume` of the first tank gauge app, which stays alive and locked for the call; 0 when there is none.
float levelToVolumeOfFirstTankApp(u32 t, float level);

void addTankApps(AppCatalog& catalog);

} // namespace qd
