#pragma once

#include "control/pad/PadRecords.h"
#include "framework/BatteryKept.h"
#include "units/SuBaseApp.h"

namespace qd {

/// Releases the wells of a pad one at a time. The wells are in groups; a group lets at most so many of its wells be
/// open, and releases the next ready one only so long after the last. It opens nothing itself: it writes 0 to a ready
/// well's hold register to let it open, 1 to it once the well is seen open, and 1 to every close register of a group
/// that shuts down. A group may stand as a well of another.
///
/// Group status:
///
///     Normal <--(hold input)--> On hold
///     Normal, On hold --(shutdown input)--> Shut down --(restart rule)--> Normal
///
/// The groups' release timers count every second, and the group file holds them only as of its last save: they are
/// kept in the battery store after every second and every save of that file, and taken back at start, so that a cut
/// costs a release wait no more than the second in progress.
///
/// Two locks: the pad lock keeps the tables in place while the thread works on them, and a resize that finds it taken
/// is refused; the app's lock guards every field, and the thread drops it around the calls to other apps.
class CpadctlApp : public CqdApp {
public:
    explicit CpadctlApp(const AppSetup& setup);
    ~CpadctlApp() override;

    const RegisterMap& Registers() const override;
    std::string GetName() override { return GetNameFrom(AppName(settings_.name.view())); }
    std::string GetStation() override { return GetStationFrom(AppName(settings_.station.view())); }
    bool SetName(std::string_view name) override;
    bool SetStation(std::string_view station) override;

    void Initialize() override;
    void WriteCfg() override;
    bool SaveUnsaved() override;
    void SaveToCold() override;
    void PrepareForSleep() override;

    /// The files that a change marks for the next save.
    enum Dirty : u8 { SettingsDirty = 1, WellsDirty = 2, GroupsDirty = 4, LogDirty = 8 };

private:
    // PadApp.cpp: life and files.
    void AllocWells();
    void AllocGroups();
    void AllocLog();
    void WriteWellFile();
    void WriteGroupFile();
    void WriteLogFile();
    void SaveDirty();
    void MarkDirty(u8 files) { dirty_ |= files; }
    void AddLog(pad::Reason reason, u8 well, u8 group);
    void ClearLog();
    void SetWellDefaultAddresses(u32 well);
    void TakeBackTimers();
    void KeepTimers();

    // PadSchedule.cpp: the second of the thread.
    void OnSecond();
    void ScanInputs();
    void ScanGroup(u32 g);
    void ScanWells();
    void ShutdownGroup(u32 g);
    void RestartGroup(u32 g);
    void Schedule();
    void ScheduleGroup(u32 g);
    void ApplyReleases();
    template <class T>
    std::optional<T> ReadOther(RegAddr address);
    void WriteOther(RegAddr address, u8 value);

    // PadRegisters.cpp
    static RegisterArray TextArray();
    static RegisterArray ByteArray();
    static RegisterArray AddressArray();
    static RegisterArray FloatArray();
    static RegisterArray WordArray();
    u32 ReadField(u32 array, u32 index, Bytes to);
    u32 WriteField(u32 array, u32 index, ConstBytes from);
    /// The field at that offset of the settings, or of well, group or log entry n; null when there is none.
    u8* FieldAt(u8 item, size_t offset, u32 n);
    bool Resize(u32 index, u8 count);
    void PostChange(u32 array, u32 index, ConstBytes before, ConstBytes after, RegType type);
    void RefreshWebIfAsked();

    pad::Settings settings_{};
    std::vector<pad::Well> wells_;
    std::vector<pad::Group> groups_;
    std::vector<pad::LogEntry> log_;
    /// Before the app's lock. The thread takes it without waiting, and so does a resize.
    Mutex tables_;
    u8 dirty_ = 0;
    u32 secondsSinceSave_ = 0;
    std::atomic<bool> webRefreshAsked_ = false;
    bool passesBegun_ = false; ///< until the thread's first second, a write is saved at once
    BatteryKept kept_;
    std::vector<u32> keptTimers_; ///< the room of the copy, kept from one second to the next
};

struct AppCatalog;
void addPadApps(AppCatalog& catalog);

} // namespace qd
