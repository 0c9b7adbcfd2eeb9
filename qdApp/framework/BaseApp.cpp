#include "framework/BaseApp.h"

#include "framework/AppRegistry.h"
#include "framework/AppTable.h"
#include "framework/AppTableFiles.h"
#include "framework/Services.h"
#include "qdCommon/Files.h"
#include "qdCommon/NamedThreads.h"
#include "qdCommon/Text.h"

#include <algorithm>
#include <fmt/core.h>

namespace qd {
namespace {

/// The directory in its plain form, if an app may have it. It will one day be deleted with all that it holds, so it
/// must be a folder of the app's own, and its record must fit the app table.
std::optional<std::string> ownableDirectory(std::string_view directory, u8 slot)
{
    constexpr size_t longest = sizeof(RegText) - sizeof("Dir = ");
    const auto path = normalisePath(dataPath(directory));
    if (!path || !isWithin(*path, dataRoot) || path->find_first_of("*?") != std::string::npos)
        return std::nullopt;
    const std::string relative = path->substr(dataRoot.size());
    if (slot == 0)
        return relative.empty() ? "\\" : relative;
    if (relative.empty() || relative.size() > longest || isWithin(relative, "\\Shared") ||
        isWithin(relative, coldRestoreStaging) || startsWithIgnoreCase(relative, dataRoot) ||
        (fileExists(relative) && !dirExists(relative)))
        return std::nullopt;
    return relative;
}

} // namespace

std::string getOptionValue(std::string_view key, std::string_view options)
{
    const size_t keyAt = findIgnoreCase(options, trim(key, " "));
    const size_t equalsAt = keyAt == options.npos ? keyAt : options.find('=', keyAt + 1);
    if (equalsAt == options.npos)
        return {};
    const std::string_view rest = options.substr(equalsAt + 1);
    return std::string(trim(rest.substr(0, rest.find_first_of(" ,;", 1)), " "));
}

CqdBaseApp::CqdBaseApp(const AppSetup& setup) : slot_(setup.slot), options_(setup.options)
{
    mutex_.lock();
    if (const std::string named = getOptionValue("Dir", setup.directoryRecord); !named.empty()) {
        SetAppDir(named);
        appDirIsFromTable_ = !appDir_.empty();
    }
}

CqdBaseApp::~CqdBaseApp() = default;

void CqdBaseApp::SetIdentity(AppType type, u16 version)
{
    type_ = type;
    version_ = version;
    AssignInstance();
}

bool CqdBaseApp::SetUp(AppType type)
{
    const AppSetupRow& row = appSetupRow(type);
    if (row.onlyOne && countAppsOfType(type) > 0) {
        MarkFailed();
        return false;
    }
    SetIdentity(type, row.version);
    if (row.folder.starts_with('\\'))
        SetAppDir(std::string(row.folder));
    else if (!row.folder.empty())
        CreateAppDir(row.folder);
    if (!row.defaultOptions.empty())
        SetDefaultOptions(row.defaultOptions);
    return true;
}

void CqdBaseApp::AssignInstance()
{
    std::vector<u8> taken;
    for (const u8 slot : slotsOfType(type_))
        if (const AppRef other = getApp(slot))
            taken.push_back(other->Instance());
    instance_ = 0;
    while (std::ranges::count(taken, instance_) > 0)
        ++instance_;
}

void CqdBaseApp::SetAppDir(std::string directory)
{
    if (appDirIsFromTable_)
        return;
    auto own = ownableDirectory(directory, slot_);
    while (own && !isAppDirFree(*own))
        own = ownableDirectory(*own + "-2", slot_);
    if (!own)
        return;
    appDir_ = *own;
    if (!dirExists(appDir_))
        restoreMissingFromCold(appDir_);
    else if (runtimeFlags().coldStart && slot_ != 0)
        restoreFromCold(appDir_, Subdirectories::Include); // what an interrupted cold start had not restored yet
}

void CqdBaseApp::CreateAppDir(std::string_view baseName)
{
    for (u32 number = instance_ + 1u;; ++number)
        if (std::string directory = fmt::format("\\{}-{}", baseName, number); isAppDirFree(directory))
            return SetAppDir(std::move(directory));
}

std::string CqdBaseApp::MakeAppPath(std::string_view name) const
{
    return dataPathJoin(appDir_ == "\\" ? "" : appDir_, name);
}

bool CqdBaseApp::DeleteAppDir()
{
    return !appDir_.empty() && deleteTree(appDir_);
}

void CqdBaseApp::SetDefaultOptions(std::string_view options)
{
    if (!options_.empty())
        return;
    options_ = options;
    saveAppOptions(options, slot_);
}

std::string CqdBaseApp::GetPartNumber() const
{
    const AppTypeRow* const row = findAppTypeRow(type_);
    return row ? row->partNumberText() : std::string();
}

std::string CqdBaseApp::GetName()
{
    const AppTypeRow* const row = findAppTypeRow(type_);
    if (!row)
        return {};
    return countAppsOfType(type_) < 2 ? std::string(row->name) : fmt::format("{}-{}", row->name, instance_ + 1);
}

std::string CqdBaseApp::GetStation()
{
    return {};
}

bool CqdBaseApp::SetName(std::string_view)
{
    return false;
}

bool CqdBaseApp::SetStation(std::string_view)
{
    return false;
}

std::string CqdBaseApp::GetNameFrom(const AppName& stored)
{
    const AppLock lock(*this);
    return stored.empty() ? CqdBaseApp::GetName() : std::string(stored);
}

bool CqdBaseApp::SetNameIn(AppName& stored, std::string_view name)
{
    SetStationIn(stored, name);
    if (const auto& refresh = appRegistry().catalog.refreshAppNames) {
        const AppUnlock unlock(*this);
        refresh();
    }
    return true;
}

std::string CqdBaseApp::GetStationFrom(const AppName& stored)
{
    const AppLock lock(*this);
    return std::string(stored);
}

bool CqdBaseApp::SetStationIn(AppName& stored, std::string_view station)
{
    const AppLock lock(*this);
    stored = station;
    WriteCfg();
    return true;
}

void CqdBaseApp::SetStatus(u8 status)
{
    status_ = status;
    if (const auto& show = appRegistry().catalog.showAppStatus)
        show(slot_, status);
}

unsigned CqdBaseApp::ReleaseAllLocks() const
{
    const unsigned levels = mutex_.depth();
    for (unsigned i = 0; i < levels; ++i)
        mutex_.unlock();
    return levels;
}

void CqdBaseApp::ReacquireLocks(unsigned levels) const
{
    for (unsigned i = 0; i < levels; ++i)
        mutex_.lock();
}

bool CqdBaseApp::WaitUnlocked()
{
    return letGo_.wait();
}

bool CqdBaseApp::WaitUnlockedFor(Milliseconds timeout) const
{
    if (!Lock(timeout))
        return false;
    Unlock();
    return true;
}

void CqdBaseApp::StartThread(std::string_view name, u8 priority, std::function<void()> body, StartGate gate,
                             Waits waits)
{
    const MutexLock lock(threadsMutex_);
    if (!runtimeFlags().appThreadsEnabled || stopRequested_)
        return;
    std::erase_if(threads_, [](ThreadHandle thread) { return threadWaitEnd(thread, 0); });
    ++runningThreads_;
    const ThreadHandle thread = createNamedThread(
        name, priority,
        [this, run = std::move(body), gate]() mutable {
            if (WaitUnlocked() && (gate == StartGate::Skip || waitAppStartGate(options_)))
                run();
            run = nullptr;
            unregisterThread(thisThread::id());
            --runningThreads_;
        },
        waits);
    if (thread == 0)
        --runningThreads_;
    else
        threads_.push_back(thread);
}

void CqdBaseApp::JoinSharedThread(std::string_view name, u8 priority, std::function<void(const AppGroup&)> pass,
                                  std::function<bool(const AppGroup&)> idle)
{
    if (runtimeFlags().appThreadsEnabled)
        joinSharedThread(*this, name, priority, std::move(pass), std::move(idle));
}

void CqdBaseApp::RequestStop()
{
    const MutexLock lock(threadsMutex_);
    stopRequested_ = true;
    runtimeFlags().startGateOpen = false;
    for (const ThreadHandle thread : threads_)
        requestThreadStop(thread);
}

void AppLifecycle::letGo(CqdBaseApp& app)
{
    app.ReleaseAllLocks();
    app.letGo_.set();
}

void AppLifecycle::stop(CqdBaseApp& app, bool removingFiles)
{
    app.filesAreBeingRemoved_ = removingFiles;
    app.RequestStop();
    app.CqdBaseApp::RequestStop(); // after which `threads_` no longer changes
    leaveSharedThreads(app);
    for (ThreadHandle thread : app.threads_)
        stopThread(thread);
}

bool AppLifecycle::threadsHaveEnded(CqdBaseApp& app)
{
    return app.runningThreads_ == 0;
}

} // namespace qd
