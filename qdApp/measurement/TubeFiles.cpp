#include "measurement/TubeApp.h"

#include "framework/BatteryKept.h"
#include "framework/Registers.h"
#include "gasprops/gasfactors/GasFactors.h"
#include "measurement/TubeLegacyData.h"
#include "measurement/TubeLogs.h"
#include "measurement/UnitSystem.h"
#include "qdCommon/Files.h"
#include "units/UnitsFile.h"

#include <algorithm>
#include <fmt/format.h>
#include <mutex>

namespace qd {
namespace {

// The versions that are written are the first to state the length of their block.
constexpr u16 configVersion = 5;
constexpr u16 dataVersion = 4;
constexpr u16 volumeVersion = 1;
constexpr u16 coefficientsVersion = 1;

constexpr u16 configVersionBefore2012 = 3;
constexpr u16 firstDataVersionWithDoubles = 3;

constexpr TubeFile logs[] = {TubeFile::DailyRecords, TubeFile::LogRecords, TubeFile::EventRecords};

/// What indexes a table or divides must be sound whatever the file held.
void repair(TubeConfig& config)
{
    const TubeConfig defaults = defaultTubeConfig();
    if (!isUnitSystem(config.calc.unitSystem))
        config.calc.unitSystem = defaults.calc.unitSystem;
    for (const TubeFile log : logs)
        if (config.*capacityOf(log) == 0)
            config.*capacityOf(log) = defaults.*capacityOf(log);
}

} // namespace

bool CtubeApp::TubeFilesExist() const
{
    using enum TubeFile;
    for (const TubeFile file : {TubeConfig, TubeData, MeterConfig, MeterData, DailyRecords, LogRecords, EventRecords})
        if (!fileExists(store_.path(file)))
            return false;
    for (const TubeFile file : {MeterVolume, TubeVolume})
        if (!fileExists(store_.path(file)) && !fileReplace(store_.path(file), {}))
            return false;
    return true;
}

bool CtubeApp::LoadTubeConfig()
{
    TubeFileReader file = OpenTubeFile(TubeFile::TubeConfig);
    const bool loaded = file.version() >= configVersion ? file.block(config_) : file.rest(writableBytesOf(config_));
    if (!loaded)
        return false;
    if (file.version() == configVersionBefore2012) {
        config_.allow2012Methods = 0;
        config_.condition2012 = 1;
    }
    repair(config_);
    if (config_.extendedRecords) {
        logFormat_.size += sizeof(RecordExtension);
        dailyFormat_.size += sizeof(RecordExtension);
    }
    return ReadAppCfg();
}

bool CtubeApp::LoadTubeData()
{
    TubeFileReader file = OpenTubeFile(TubeFile::TubeData);
    TubeVolumeFile volume{.state = volumeState_, .sums = {}};
    bool loaded;
    if (file.version() >= dataVersion) {
        loaded = file.block(data_) && OpenTubeFile(TubeFile::TubeVolume).block(volume);
        volumeState_ = volume.state;
    } else if (file.version() >= firstDataVersionWithDoubles)
        loaded = file.rest(writableBytesOf(data_));
    else {
        LegacyTubeData legacy{};
        loaded = file.rest(legacy);
        if (loaded)
            importLegacyTubeData(legacy, data_);
    }
    TakeBackSums(volume.sums);
    return loaded && ReadAppData();
}

TubeFileReader CtubeApp::OpenTubeFile(TubeFile file) const
{
    if (const FileWrite* kept = battery_.keptFile(file))
        return {kept->bytes, GetType()};
    return {store_.path(file), GetType()};
}

/// A run whose files were not all there continues nothing of the store, which may be another's that had the slot; nor
/// does one whose units or logs changed in a journal that the start played, since the store's copy is from before.
bool CtubeApp::LoadRunData()
{
    if (newTube_ || store_.playedChange()) {
        battery_.clear();
        return LoadTubeData();
    }
    if (!battery_.takeBack())
        return LoadTubeData();
    if (!LoadTubeData()) {
        battery_.dropKept();
        return LoadTubeData();
    }
    // The copy's records go to the flash now, so that the logs read as they did before the cut; they stay in the store
    // until they are there.
    MutexLock lock(store_.mutex());
    for (FileWrite& record : battery_.takeKeptRecords()) {
        battery_.addRecord(record);
        store_.addRecord(std::move(record));
    }
    const u64 recordsTaken = battery_.markRecords();
    if (store_.write({}) && !store_.hasRecords())
        battery_.recordsWritten(recordsTaken);
    saveNeeded_ = true;
    return true;
}

u64 CtubeApp::BatteryOwner() const
{
    return stableHash(fmt::format("{} {} {} {} {} {}", static_cast<u32>(GetType()), internalName_, AppDir(),
                                  sizeof(TubeData), logFormat_.size, dailyFormat_.size));
}

bool CtubeApp::KeepsInBattery()
{
    // After the stop every change is saved at once, and the store stays as the stop left it. A change of units that
    // waits for its save keeps the copy from before it, as the files do.
    return !stopped_ && emptiedRings_.empty() && UnitsHash() == unitsOnFlash_;
}

void CtubeApp::KeepInBattery()
{
    if (!KeepsInBattery())
        return;
    batteryFiles_.restart();
    SaveTubeData(batteryFiles_);
    battery_.save(batteryFiles_.files());
}

void CtubeApp::KeepInBattery(std::span<const FileWrite> dataFiles)
{
    if (KeepsInBattery())
        battery_.save(dataFiles);
}

void CtubeApp::LoadFpvCoefficients()
{
    if (OpenTubeFile(TubeFile::Coefficients).raw(fpv_))
        return;
    fpv_ = defaultFpvCoefficients;
    TubeFileSet files(GetType());
    files.add(TubeFile::Coefficients, coefficientsVersion).raw(bytesOf(fpv_));
    MutexLock lock(store_.mutex());
    store_.write(files.take());
}

void CtubeApp::WriteCfg()
{
    Save(SaveScope::Everything);
}

bool CtubeApp::SaveUnsaved()
{
    AppLock lock(*this);
    requestOwesSave_ = false;
    const bool changeWaiting = UnitsHash() != unitsOnFlash_ || !emptiedRings_.empty();
    if (!saveNeeded_ && !changeWaiting)
        return true;
    return !Save(changeWaiting ? SaveScope::Everything : SaveScope::Pending).failed;
}

void CtubeApp::SaveTubeConfig(TubeFileSet& files)
{
    files.add(TubeFile::TubeConfig, configVersion).block(config_);
    WriteAppCfg(files);
    // With the settings that are in its units, so that the two never part.
    if (HasUnitsTable())
        files.addPlain(TubeFile::UnitsTable).raw(encodeUnitsFile(GetUnitsTable()));
}

u64 CtubeApp::UnitsHash()
{
    if (const u64 writes = UnitsTableWrites(); writes != unitsHashedAt_) {
        const auto rows = std::as_bytes(GetUnitsTable());
        unitsHash_ = rows.empty() ? 0 : stableHash({reinterpret_cast<const char*>(rows.data()), rows.size()});
        unitsHashedAt_ = writes;
    }
    return unitsHash_;
}

bool CtubeApp::SaveUnitsTable()
{
    AppLock lock(*this);
    if (saveMode_ == SaveMode::Starting) {
        const bool saved = cSuBaseApp::SaveUnitsTable();
        unitsOnFlash_ = saved ? UnitsHash() : unitsOnFlash_;
        return saved;
    }
    if (UnitsHash() == unitsOnFlash_)
        return true;
    // The rows that one request changes reach the flash together, when it has written them all.
    if (leaveSaveToAnswer(*this)) {
        saveNeeded_ = requestOwesSave_ = true;
        return true;
    }
    return !Save(SaveScope::Everything).failed;
}

void CtubeApp::SaveTubeData(TubeFileSet& files)
{
    SaveSums();
    files.add(TubeFile::TubeData, dataVersion).block(data_);
    files.add(TubeFile::TubeVolume, volumeVersion).block(TubeVolumeFile{volumeState_, sums_});
    WriteAppData(files);
}

/// Records and blocks are taken in one hold of the lock, so that they tell of the same second.
SaveOutcome CtubeApp::Save(SaveScope scope)
{
    AppLock lock(*this);
    if (FilesAreBeingRemoved() || (requestOwesSave_ && scope != SaveScope::Everything))
        return {};
    WriteWaitingEvents();
    const Flags<DebugOption> debug = data_.debug;
    const bool everything = scope == SaveScope::Everything;
    const bool needed = std::exchange(saveNeeded_, false) || debug.has(DebugOption::SaveEveryPass);
    const bool allowed = needed && !data_.savingInhibited;

    const bool withConfig = everything || (allowed && !debug.has(DebugOption::SkipConfig));
    const u64 units = UnitsHash();
    // A change of units, or logs emptied, changes what the data mean: the store keeps the copy from before until the
    // files of the change are on the flash, and a cut meanwhile goes back to that copy.
    const bool unitsChange = withConfig && units != unitsOnFlash_;
    const bool change = unitsChange || !emptiedRings_.empty();
    if (withConfig && unitsChange)
        LogUnitsChanges();
    if (withConfig)
        unitsChanges_.clear();
    TubeFileSet files(GetType());
    if (withConfig)
        SaveTubeConfig(files);
    const bool withData = everything || (allowed && !debug.has(DebugOption::SkipData));
    if (withData) {
        const size_t dataFrom = files.files().size();
        SaveTubeData(files);
        // The store is never older than the files, or a start would take back less than they hold.
        if (!change)
            KeepInBattery(files.files().subspan(dataFrom));
    }

    std::unique_lock storeLock(store_.mutex());
    if (everything)
        store_.forgetContents();
    if (!debug.has(DebugOption::SkipLogRecords))
        TakeQueuedRecords(logQueue_, TubeFile::LogRecords);
    if (!debug.has(DebugOption::SkipDailyRecords))
        TakeQueuedRecords(dailyQueue_, TubeFile::DailyRecords);
    if (!everything && !allowed && !store_.hasRecords())
        return {};

    const u64 recordsTaken = battery_.markRecords();
    std::vector<FileWrite> writes = files.take();
    writes.insert(writes.end(), emptiedRings_.begin(), emptiedRings_.end());
    bool saved;
    bool recordsWritten;
    {
        AppUnlock unlock(*this);
        saved = store_.write(std::move(writes), change ? TubeStore::JournalEnd::Kept : TubeStore::JournalEnd::Removed);
        recordsWritten = saved && !store_.hasRecords();
        storeLock.unlock();
    }
    saveNeeded_ |= !saved;
    if (recordsWritten)
        battery_.recordsWritten(recordsTaken);
    if (change && saved) {
        unitsOnFlash_ = withConfig ? units : unitsOnFlash_;
        emptiedRings_.clear();
        battery_.clear();
        if (withData)
            KeepInBattery();
        MutexLock journalLock(store_.mutex());
        store_.endJournal();
    }
    return {.failed = !saved, .allOnFlash = withData && recordsWritten};
}

void CtubeApp::TakeQueuedRecords(CFileQue& queue, TubeFile log)
{
    while (auto record = queue.RemoveHead()) {
        const RecordRing ring = Ring(log);
        store_.addRecord({log, ring.offsetOf(ring.sequenceOf(*record)), std::move(*record)});
    }
}

void CtubeApp::SaveToCold()
{
    saveToCold(AppDir(), "*.cfg");
    saveToCold(ChartFolder(), "*.*");
    AppLock lock(*this);
    gasFactors_->CopyTableFiles();
}

void CtubeApp::CreateRecordFiles(Emptying when)
{
    for (const TubeFile log : logs)
        EmptyRecordFile(log, when);
    data_.collectionMark = config_.eventCapacity;
}

/// Its records that were still to be written go too.
bool CtubeApp::EmptyRecordFile(TubeFile log, Emptying when)
{
    MutexLock lock(store_.mutex());
    const RecordRing ring = Ring(log);
    if (when == Emptying::WithNextSave) {
        std::erase_if(emptiedRings_, [&](const FileWrite& emptied) { return emptied.file == log; });
        emptiedRings_.push_back({log, FileWrite::wholeFile, std::vector<u8>(ring.emptyFileSize())});
    } else if (!ring.create())
        return false;
    if (log == TubeFile::EventRecords) {
        data_.eventSequence = ring.numbers().largest();
        data_.eventsWritten = 0;
    } else {
        TakeQueuedRecords(log == TubeFile::LogRecords ? logQueue_ : dailyQueue_, log);
        store_.dropRecords(log);
        battery_.dropRecords(log);
    }
    return true;
}

FileWrite* CtubeApp::EmptiedRing(TubeFile log)
{
    const auto found = std::ranges::find_if(emptiedRings_, [&](const FileWrite& ring) { return ring.file == log; });
    return found == emptiedRings_.end() ? nullptr : &*found;
}

void CtubeApp::RelayRecordFiles()
{
    for (const TubeFile log : {TubeFile::LogRecords, TubeFile::DailyRecords})
        if (const RecordRing ring = Ring(log); config_.extendedRecords)
            ring.relayRecordFile(static_cast<u16>(ring.recordSize() - sizeof(RecordExtension)));
}

/// The records stay while their numbers are their slots under both capacities; else the log starts again.
bool CtubeApp::ResizeRecordFile(TubeFile log, u16 capacity, TubeEvent event)
{
    u16& setting = config_.*capacityOf(log);
    if (capacity == 0 || capacity == setting)
        return capacity != 0;
    const u16 old = std::exchange(setting, capacity);
    const bool restart = NewestSequence(log) >= std::min(old, capacity);
    if (MutexLock lock(store_.mutex()); !(restart ? EmptyRecordFile(log) : Ring(log).resize())) {
        setting = old;
        return false;
    }

    if (restart && log == TubeFile::LogRecords) {
        EmptyRecordFile(TubeFile::DailyRecords);
        data_.logSequence = data_.firstLogOfDay = 0;
    }
    if (restart && log != TubeFile::EventRecords) {
        data_.dailySequence = 0;
        data_.requests.forceClose = 1;
    }
    LogRegisterChange(event, old, capacity);
    Save(SaveScope::Everything);
    return true;
}

} // namespace qd
