#include "control/pad/PadApp.h"

#include "control/NewestFirst.h"
#include "control/TableFile.h"
#include "control/plunger/PlungerRegisters.h"
#include "framework/AppCatalog.h"
#include "framework/SharedThread.h"
#include "qdCommon/Files.h"
#include "qdCommon/Time.h"

#include <fmt/core.h>

namespace qd {

using namespace pad;

namespace {

constexpr TableFile wellFile{.name = "padWell.cfg", .tag = recordTagMark | 0};
constexpr TableFile groupFile{.name = "padGrp.cfg", .tag = recordTagMark | 1};
constexpr TableFile logFile{.name = "padctl.log", .tag = recordTagMark | 2};
constexpr size_t mostGroups = 255;

Well defaultWell(u32 index)
{
    Well well{};
    well.name = fmt::format("Well {}", index + 1);
    well.group = 1;
    return well;
}

Group defaultGroup(u32 index)
{
    constexpr u32 tenMinutes = 600;
    Group group{};
    group.name = index == 0 ? std::string("Master") : fmt::format("Group {}", index + 1);
    group.limit = tenMinutes;
    group.status = GroupStatus::Normal;
    group.maxWellsOpen = 1;
    group.scheduleAlgorithm = 1;
    return group;
}

} // namespace

CpadctlApp::CpadctlApp(const AppSetup& setup)
    : CqdApp(setup), kept_(*this, "pad release timers", mostGroups * sizeof(u32))
{
    SetUp(AppType::PadController);
    settings_.wellCount = 15;
    settings_.groupCount = 1;
    settings_.logSize = 20;
    const bool hadSettings = LoadCfgBlock(ConfigFile(), writableBytesOf(settings_));
    if (!hadSettings)
        MarkDirty(SettingsDirty);
    AllocWells();
    AllocGroups();
    AllocLog();
    if (hadSettings)
        TakeBackTimers();
    else
        kept_.clear();
}

CpadctlApp::~CpadctlApp()
{
    // An orderly stop keeps the tables as they stand, with what the scans found since the last save.
    if (!FilesAreBeingRemoved()) {
        MarkDirty(SettingsDirty | WellsDirty | GroupsDirty | LogDirty);
        SaveDirty();
        // Whole on the flash, the files are the newest: what is put in their place meanwhile is what the next start
        // reads.
        if (dirty_ == 0)
            kept_.clear();
    }
}

void CpadctlApp::TakeBackTimers()
{
    keptTimers_.assign(groups_.size(), 0);
    if (!kept_.takeBack({Bytes(reinterpret_cast<u8*>(keptTimers_.data()), keptTimers_.size() * sizeof(u32))}))
        return;
    for (size_t g = 0; g < groups_.size(); ++g)
        groups_[g].timer = keptTimers_[g];
}

void CpadctlApp::KeepTimers()
{
    keptTimers_.resize(groups_.size());
    for (size_t g = 0; g < groups_.size(); ++g)
        keptTimers_[g] = groups_[g].timer;
    kept_.keep({ConstBytes(reinterpret_cast<const u8*>(keptTimers_.data()), keptTimers_.size() * sizeof(u32))});
}

void CpadctlApp::Initialize()
{
    JoinSharedThread("PadCtl", ThreadPriority(),
                     [](const AppGroup& pads) { pads.forEach<CpadctlApp>(&CpadctlApp::OnSecond); });
}

bool CpadctlApp::SetName(std::string_view name)
{
    return SetNameIn(settings_.name, name);
}

bool CpadctlApp::SetStation(std::string_view station)
{
    const AppLock lock(*this);
    settings_.station = station;
    WriteCfg();
    return true;
}

void CpadctlApp::WriteCfg()
{
    const AppLock lock(*this);
    if (SaveCfgBlock(ConfigFile(), bytesOf(settings_)))
        dirty_ &= ~SettingsDirty;
}

void CpadctlApp::SaveToCold()
{
    {
        const AppLock lock(*this);
        SaveDirty();
    }
    saveToCold(AppDir(), "*.cfg");
    saveToCold(AppDir(), "*.log");
}

void CpadctlApp::PrepareForSleep()
{
    const AppLock lock(*this);
    SaveDirty();
}

// The tables keep the entries that stay, saved or not; those that they gain take their defaults.

void CpadctlApp::AllocWells()
{
    wellFile.resize(*this, wells_, settings_.wellCount, defaultWell);
    dirty_ &= ~WellsDirty;
}

void CpadctlApp::AllocGroups()
{
    groupFile.resize(*this, groups_, settings_.groupCount, defaultGroup);
    dirty_ &= ~GroupsDirty;
}

void CpadctlApp::AllocLog()
{
    logFile.resize(*this, log_, settings_.logSize, LogEntry{});
    dirty_ &= ~LogDirty;
}

void CpadctlApp::WriteWellFile()
{
    if (wellFile.save(*this, wells_))
        dirty_ &= ~WellsDirty;
}

void CpadctlApp::WriteGroupFile()
{
    if (groupFile.save(*this, groups_))
        dirty_ &= ~GroupsDirty;
    // The store is never older than the file, or a start would take back less than it holds.
    KeepTimers();
}

void CpadctlApp::WriteLogFile()
{
    if (logFile.save(*this, log_))
        dirty_ &= ~LogDirty;
}

bool CpadctlApp::SaveUnsaved()
{
    const AppLock lock(*this);
    SaveDirty();
    return dirty_ == 0 || FilesAreBeingRemoved();
}

void CpadctlApp::SaveDirty()
{
    if (dirty_ & SettingsDirty)
        WriteCfg();
    if (dirty_ & WellsDirty)
        WriteWellFile();
    if (dirty_ & GroupsDirty)
        WriteGroupFile();
    if (dirty_ & LogDirty)
        WriteLogFile();
}

void CpadctlApp::AddLog(Reason reason, u8 well, u8 group)
{
    if (log_.empty())
        return;
    pushNewest(log_, LogEntry{.reason = reason, .well = well, .group = group, .reserved = 0, .time = nowSeconds()});
    MarkDirty(LogDirty);
}

void CpadctlApp::ClearLog()
{
    std::ranges::fill(log_, LogEntry{});
    MarkDirty(LogDirty);
}

void CpadctlApp::SetWellDefaultAddresses(u32 index)
{
    // The defaults follow a plunger lift's registers: the main valve's status, the open reason, the register whose
    // write of 0 ends a scheduled hold, and the remote close. A sub-schedule stands for its group's own registers.
    Well& well = wells_[index];
    if (const u8 a = well.application; a != 0) {
        well.adrOpen = PlungerRegister::mainValveOpen.in(a);
        well.adrReady = PlungerRegister::openReason.in(a);
        well.adrHold = PlungerRegister::shutdownStatus.in(a);
        well.adrClose = PlungerRegister::closeRemotely.in(a);
    } else if (const u32 s = well.subSchedule; s != 0) {
        constexpr u32 byteArray = 1, groupReady = 27, release = 28, atCapacity = 35;
        well.adrOpen = {Slot(), byteArray, s * perItem + atCapacity};
        well.adrReady = {Slot(), byteArray, s * perItem + groupReady};
        well.adrHold = {Slot(), byteArray, s * perItem + release};
        well.adrClose = {};
    } else {
        well.adrOpen = well.adrReady = well.adrHold = well.adrClose = {};
    }
}

void addPadApps(AppCatalog& catalog)
{
    catalog.add<CpadctlApp>(AppType::PadController);
}

} // namespace qd
