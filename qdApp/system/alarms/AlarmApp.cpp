/*
 * Sets the alarm app up from its files and keeps them current: settings, alarm state, definitions
 * and log. Changes raise one of three flags, and SaveChanges writes what is flagged; a flag stays
 * up when its save fails, so the next call tries again. The number of definitions is kept with the
 * settings and not in the definitions' own file, so methods that change the list save both. Two
 * shared threads, joined in Initialize, do the scanning and the writing of the log.
 */
#include "system/alarms/AlarmApp.h"

#include "framework/AppCatalog.h"
#include "framework/AppTable.h"
#include "framework/SharedThread.h"
#include "qdCommon/Files.h"

#include <algorithm>

namespace qd {
namespace {

/// Besides the app's own version.
constexpr u16 olderStateVersions[] = {1, 2};
constexpr u8 fileQueuePriority = 235;
constexpr u32 defaultSuspensionSeconds = 600;

constexpr std::string_view stateFile = "Alarms.dat";
constexpr std::string_view definitionsFile = "Excepts.cfg";
constexpr std::string_view logFile = "AlarmLog.alm";

/// Where a definition's head lies in the block of `ReadStructure`.
constexpr size_t headOffset(size_t index)
{
    // The byte in front holds the count. With the count as index, this is also the length of the
    // whole block.
    return 1 + index * sizeof(AlarmHead);
}

} // namespace

CramsApp::CramsApp(const AppSetup& setup) : CqdApp(setup)
{
    SetUp(AppType::Alarms);
    if (Instance() == 0)
        SetAppDir("\\Alarms");
    else
        CreateAppDir("Alarms");

    if (CramsApp::ReadCfg()) {
        ReadDat();
    } else {
        config_.enabled = true;
        config_.suspensionSeconds = defaultSuspensionSeconds;
        config_.callOutPort = "None";
        configChanged_ = true;
    }
    // The order matters: the log needs its size from the settings and its next sequence number
    // from the state, the definitions need their count from the settings, and ClearAlarms resets
    // the definitions just loaded. ResetAlarmStates would also ask other apps for the report port.
    OpenLog();
    LoadDefinitions();
    ClearAlarms();
}

CramsApp::~CramsApp()
{
    // Saving now would put back files that are being removed.
    if (FilesAreBeingRemoved())
        return;
    log_.flush();
    SaveChanges();
}

void CramsApp::Initialize()
{
    constexpr std::string_view fileQueue = "Alarm File Que";
    // The queue is empty nearly always: its thread sleeps until a record comes.
    JoinSharedThread(
        fileQueue, fileQueuePriority, [](const AppGroup& apps) { apps.forEach<CramsApp>(&CramsApp::FlushFileQueue); },
        [](const AppGroup& apps) { return apps.all<CramsApp>([](CramsApp& app) { return !app.log_.hasQueued(); }); });
    // Needed because the idle test above lets the thread sleep: a new record has to wake it.
    log_.wakeOnAdd(sharedThreadWork(fileQueue));
    JoinSharedThread("Alarm System", ThreadPriority(),
                     [](const AppGroup& apps) { apps.forEach<CramsApp>([](CramsApp& app) { app.ScanAlarms(0); }); });
}

bool CramsApp::ReadCfg()
{
    CfgHeader3 header;
    // Anything read counts as success. Fields that a shorter file does not reach keep their
    // initial values.
    return OpenCfg(MakeAppPath(ConfigFile()), header).read(writableBytesOf(config_)) > 0;
}

void CramsApp::WriteCfg()
{
    const AppLock lock(*this);
    configChanged_ = !SaveCfgBlock(ConfigFile(), bytesOf(config_));
}

void CramsApp::SaveToCold()
{
    const AppLock lock(*this);
    SaveChanges(); // definitions are otherwise saved by the next scan only
    CqdApp::SaveToCold();
}

bool CramsApp::ReadDat()
{
    CfgHeader3 header;
    // A state file of another version than the app's own, 1 or 2 is not loaded, and state_ keeps
    // its initial values.
    return OpenCfg(MakeAppPath(stateFile), header) &&
           (header.version == GetVersion() || std::ranges::count(olderStateVersions, u16{header.version}) > 0) &&
           LoadCfgBlock(stateFile, writableBytesOf(state_));
}

bool CramsApp::SaveUnsaved()
{
    const AppLock lock(*this);
    SaveChanges();
    return !definitionsChanged_ && !stateChanged_ && !configChanged_;
}

/// What cannot be saved now is tried again after the next scan.
void CramsApp::SaveChanges()
{
    if (definitionsChanged_)
        SaveDefinitions();
    if (stateChanged_)
        stateChanged_ = !SaveCfgBlock(stateFile, bytesOf(state_));
    // The qualified call stays with this class's WriteCfg even where a derived app overrides it.
    if (configChanged_)
        CramsApp::WriteCfg();
}

void CramsApp::OnSettingWritten()
{
    configChanged_ = true;
    SaveUnlessScanning();
}

void CramsApp::SaveUnlessScanning()
{
    if (firstPass_)
        SaveChanges();
}

void CramsApp::OpenLog()
{
    const std::string path = MakeAppPath(logFile);
    // A size beyond the limit cannot be right, so it is worked out from the file instead: a file
    // with room for 500 records gives 500.
    if (config_.logSize > AlarmLog::maxSize)
        config_.logSize = std::min<u32>(fileSizeOf(path) / sizeof(AlarmLogRecord), AlarmLog::maxSize);
    log_.open(path, config_.logSize);

    // No value means that the log is switched off by size 0 or does not fit the saved sequence
    // number. It is then made anew, numbering starts at 0, and the size that recreate returns
    // becomes the setting.
    const auto next = config_.logSize > 0 ? log_.reconcile(state_.nextLogSequence) : std::nullopt;
    state_.nextLogSequence = next.value_or(0);
    if (!next) {
        config_.logSize = log_.recreate(config_.logSize);
        configChanged_ = true;
    }
}

bool CramsApp::SizeLog(u32 records)
{
    if (records > AlarmLog::maxSize)
        return false;
    // Writing the present size again keeps the records; any other accepted size, and 0 in each
    // case, goes on to recreate the log.
    if (records > 0 && records == config_.logSize)
        return true;
    config_.logSize = log_.recreate(records);
    state_.nextLogSequence = 0;
    stateChanged_ = true;
    if (config_.logSize > 0)
        ResetAlarmStates();
    return true;
}

void CramsApp::LoadDefinitions()
{
    const std::vector<u8> stored = fileReadAll(MakeAppPath(definitionsFile)).value_or(std::vector<u8>());
    // The count in the settings decides how many there are, whatever the length of the file.
    definitions_.resize(config_.definitionCount);
    for (size_t index = 0; index < definitions_.size(); ++index)
        definitions_[index] = load<AlarmDefinition>(stored, index * sizeof(AlarmDefinition));
    ClearSuspensions();
}

void CramsApp::SaveDefinitions()
{
    std::vector<u8> image(definitions_.size() * sizeof(AlarmDefinition));
    for (size_t index = 0; index < definitions_.size(); ++index)
        store(image, definitions_[index], index * sizeof(AlarmDefinition));
    const std::string path = MakeAppPath(definitionsFile);
    // An empty list is saved by deleting the file. The flag drops only if the deletion or
    // replacement succeeds.
    definitionsChanged_ = !(image.empty() ? fileDelete(path) : fileReplace(path, image));
}

void CramsApp::StoreDefinitionList()
{
    // The count is one byte, which is why the list may not grow beyond 255. As the list has
    // changed, all suspensions are lifted too.
    config_.definitionCount = static_cast<u8>(definitions_.size());
    ClearSuspensions();
    SaveDefinitions();
    WriteCfg();
}

void CramsApp::SetDefinitionCount(u8 count)
{
    definitions_.resize(count);
    ClearNewFlags();
    StoreDefinitionList();
}

void CramsApp::InsertDefinition(u32 index, const AlarmDefinition& definition)
{
    // The index must be of an existing definition, so nothing can be inserted into an empty list
    // or behind the last one; SetDefinitionCount makes it longer.
    if (index >= definitions_.size())
        return;
    definitions_.insert(definitions_.begin() + index, definition);
    // In a full list, the last definition falls off the end to make room.
    if (definitions_.size() > maxAlarmDefinitions)
        definitions_.pop_back();
    StoreDefinitionList();
}

void CramsApp::DeleteDefinition(u32 index)
{
    if (index >= definitions_.size())
        return;
    definitions_.erase(definitions_.begin() + index);
    StoreDefinitionList();
}

/// For definitions that were written for an alarm app in another slot.
void CramsApp::RetargetAlarmRegisters(u8 slot)
{
    // Judged by what the slots hold now. With slot 12 as the target, an address in slot 9 moves to
    // 12 if an alarm app is in slot 9; an address in a slot with another kind of app stays.
    const auto holdsAlarmApp = [](u8 some) { return isInCategory(getAppType(some), AppCategory::Alarm); };
    if (!holdsAlarmApp(slot))
        return;
    for (AlarmDefinition& definition : definitions_) {
        AlarmHead& head = definition.head;
        for (AlarmRegister* const address : {&head.enable, &head.operand1, &head.operand2, &head.output})
            if (holdsAlarmApp(address->app))
                address->app = slot;
    }
}

void CramsApp::ClearSuspensions()
{
    for (AlarmDefinition& definition : definitions_)
        definition.head.flags.clear(AlarmFlag::Suspended);
}

AlarmDefinition* CramsApp::FindDefinition(u32 index)
{
    return index < definitions_.size() ? &definitions_[index] : nullptr;
}

u32 CramsApp::ReadStructure(u32, u32, Bytes to)
{
    const AppLock lock(*this);
    const size_t count = definitions_.size();
    // Heads are given all together or not at all: a buffer that is too small gets nothing.
    if (count == 0 || to.size() < headOffset(count))
        return 0;
    to[0] = static_cast<u8>(count);
    for (size_t index = 0; index < count; ++index)
        store(to, definitions_[index].head, headOffset(index));
    return headOffset(count);
}

u32 CramsApp::WriteStructure(u32, u32, ConstBytes from)
{
    const auto count = load<u8>(from);
    // Checked before the list is cleared, so a block that is too short leaves the old definitions
    // in place. A count of 0 empties the list and also returns 0, so that result alone does not
    // mean a refusal.
    if (from.size() < headOffset(count))
        return 0;
    const AppLock lock(*this);
    definitions_.clear();
    for (size_t index = 0; index < count; ++index)
        definitions_.emplace_back(AlarmDefinition{load<AlarmHead>(from, headOffset(index))}).convertDelay();
    config_.definitionCount = count;
    SaveDefinitions();
    WriteCfg();
    return count > 0 ? headOffset(count) : 0;
}

void addAlarmApps(AppCatalog& catalog)
{
    catalog.add<CramsApp>(AppType::Alarms);
}

} // namespace qd
