#pragma once

#include "comm/CommApp.h"
#include "measurement/TubeRecords.h"

#include <array>
#include <optional>

namespace qd {

namespace enron {

constexpr u32 mostDevices = 8;
/// An event block holds at most this many records.
constexpr u32 recordsPerBlock = 12;
constexpr u32 eventRecordSize = 20;
constexpr u32 eventListLength = 500;

/// One Enron view of a meter run: "\EnronIfcDev-n.CFG", byte for byte.
struct [[gnu::packed]] Device {
    u8 reserved0[3];
    FixedText<65> name;
    u8 meterSlot; ///< 0: none
    u8 reserved69[67];
    float hostValueA;
    float partNumberValue;
    float lastSetDate; ///< MMDDYY of the last clock setting in seconds
    float lastSetTime; ///< HHMMSS of it
    float revisionValue;
    u8 statusBits;
    u8 reserved157[65];
    FixedText<65> systemText;
    u8 reserved287;
    u16 eventBlockLength;
    u16 meterChanged;
    u8 eventFlags; ///< bit 3 whenever an event is added
    u8 reserved293[3];
    float pendingEvents;
    float hourlyPointer;
    float dailyPointer;
    float meterIdNumber;
    float contractHour;
    u16 sentPosition;         ///< just after the last record handed to the host
    u16 acknowledgedPosition; ///< of the oldest record not yet acknowledged
    u16 pendingCount;
    u16 writePosition;
    u8 reserved324[24];
    u8 registerGroup;
    u8 reserved349;
    u8 hostByte;
    u8 reserved351;
    u16 hostWord;
    u8 reserved354[2];
    u32 hostLong;
    float hostValueB;
    u8 reserved364[130];
    u16 archiveIndexCopy;
    u16 listCursor;
    u8 reserved498[202];
};
static_assert(sizeof(Device) == 700);
static_assert(offsetof(Device, meterSlot) == 68 && offsetof(Device, hostValueA) == 136 &&
              offsetof(Device, statusBits) == 156 && offsetof(Device, systemText) == 222);
static_assert(offsetof(Device, eventBlockLength) == 288 && offsetof(Device, pendingEvents) == 296 &&
              offsetof(Device, sentPosition) == 316 && offsetof(Device, writePosition) == 322);
static_assert(offsetof(Device, registerGroup) == 348 && offsetof(Device, hostLong) == 356 &&
              offsetof(Device, archiveIndexCopy) == 494);

/// An event as the host reads it, before the byte order is turned round for the wire.
struct [[gnu::packed]] EventRecord {
    float newValue;
    float oldValue;
    float date; ///< MMDDYY
    float time; ///< HHMMSS
    u16 enronRegister;
    u8 status[2]; ///< 8, 2
};
static_assert(sizeof(EventRecord) == eventRecordSize);

/// "\EnronIfcCfg.cfg".
struct [[gnu::packed]] DataBlock {
    u8 deviceCount;
    u8 perDeviceLogs;
    char pathStart[2];
};
static_assert(sizeof(DataBlock) == 4);

} // namespace enron

/// Serves an Enron Modbus host, over the port's Modbus slave or server, the views of up to eight meter runs: live
/// values, hourly and daily archive records built from the runs' own records, and the runs' configuration changes as
/// events that are answered again until acknowledged.
///
/// It has no thread. The slave reads and writes its registers through the map files that it writes for each device.
/// A register operation holds the app's lock, but never while it reads or writes a meter run: that is done with the
/// lock let go, so that a run that tells of an event never waits for this app while this app waits for it.
/// `d` is a device's number, from 0.
class CEnronIfcApp : public CcommApp {
public:
    explicit CEnronIfcApp(const AppSetup& setup);

    const RegisterMap& Registers() const override;
    u32 GetRegisterCount(u32 array) override;
    void Initialize() override;
    void CreateProtocol(ProtocolType type) override;

    static u8 MeterFamily(AppType type);

protected:
    bool ReadAppData(File& mainFile) override;
    bool WriteAppData() override;
    void WriteCfg() override;

private:
    struct Tables;
    struct Meter {
        u8 slot;
        AppType type;
        u8 family;
    };

    // Devices and files: EnronApp.cpp.
    u32 DeviceCount() const { return static_cast<u32>(devices_.size()); }
    enron::Device* Dev(u32 d) { return d < devices_.size() ? &devices_[d] : nullptr; }
    std::optional<Meter> DeviceMeter(u32 d) const;
    std::string DevicePath(std::string_view pattern, u32 d) const;
    void AllocDevices(u32 count);
    void DeleteDeviceFiles(u32 from, u32 to) const;
    void ReadDeviceFile(u32 d);
    void WriteDeviceFile(u32 d) const;
    void WriteArchiveMaps(u32 d) const;
    /// EnronMaps.cpp.
    void WriteRangeMaps(u32 d) const;
    void SetDefaultPortSettings();

    // Archives and events: EnronEvents.cpp.
    u32 ArchiveRecordSize(u32 d) const;
    u32 ReadArchive(u32 d, bool daily, Bytes to);
    void LogMeterEvent(const TubeEventNotice& notice);
    /// A meter's event as the host reads it from the log of `d`'s meter, a meter of `logType`.
    enron::EventRecord MeterEventRecord(u32 d, const TubeEventRecord& event, AppType logType);
    /// The record into the event file of `log`'s device, at its write position.
    void AppendEvent(u32 log, u32 capacity, const enron::EventRecord& record);
    u32 ReadEventBlock(u32 d, Bytes to);
    void AcknowledgeEvents(u32 d, bool value);
    u32 EventBlockSize(u32 d);
    void UpdatePendingCount(u32 log);
    void ResetEventPositions(u32 d);
    bool RecordedBeforeReset(u32 d, u16 sequence);
    void OnMeterChanged(u32 d, u8 slot);
    void InitEventRegisterList(u32 d, u8 group);
    u16 EventListEntry(u32 d, u32 code) const;
    bool WriteEventListEntry(u32 d, u32 code, u16 value);
    u32 LogOf(u32 d) const { return block_.perDeviceLogs ? d : 0; }
    u32 LogCapacity(u32 log) const { return log < capacities_.size() ? capacities_[log] : 0; }
    void RefreshCapacity(u32 log);
    u32 Wrap(u32 log) const;
    u16 NextPosition(u32 log, u16 p) const;
    u32 ArchivePointer(u32 d, bool daily);

    // Meter values: EnronValues.cpp. Each reads the run, so the lock is let go.
    float GaugePressure(u8 slot, AppType type, float absolute) const;
    std::optional<float> ReadMeterFloat(const Meter& meter, u32 array, u32 field) const;
    std::optional<float> ReadCalcValue(const Meter& meter, u32 field) const;
    std::optional<u32> ReadMeterLong(const Meter& meter, u32 field) const;
    std::optional<u16> ReadMeterWord(const Meter& meter, u32 field) const;
    static std::optional<AppRegister> FlowDirectionRegister(const Meter& meter);
    /// Parameter 6 of the I/O point behind the run's temperature input; none for another input.
    static std::optional<RegAddr> TemperatureParameter(const Meter& meter);

    // Clock: EnronDeviceFields.cpp.
    bool SetClockFromFloat(u32 d, float value, bool date);

    enron::DataBlock block_{};
    std::vector<enron::Device> devices_;
    /// The event capacity of each log's meter run, as last read, so that logging an event need not ask the run.
    std::vector<u32> capacities_;
    /// The run's newest event when a device's positions were last reset, kept until the first event after it: a run
    /// tells of its events at its next file pass, so it may yet tell of some that it had recorded by then.
    struct ResetPoint {
        u16 newestEvent;
        u16 eventCapacity;
    };
    std::array<std::optional<ResetPoint>, enron::mostDevices> resetPoints_{};
};

void addEnronApps(AppCatalog& catalog);

} // namespace qd
