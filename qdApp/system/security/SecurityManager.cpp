#include "system/security/SecurityManager.h"

#include "framework/Registers.h"
#include "framework/Runtime.h"
#include "platform/Board.h"
#include "system/SystemRegisters.h"

#include <algorithm>
#include <fmt/core.h>
#include <utility>

namespace qd {

SecurityManager& securityManager()
{
    return board().part<SecurityManager>();
}

std::unique_lock<Mutex> SecurityManager::lock()
{
    constexpr Milliseconds patience = 1000;
    return mutex_.tryLockFor(patience) ? std::unique_lock(mutex_, std::adopt_lock) : std::unique_lock<Mutex>();
}

void SecurityManager::add(CSecurity& session)
{
    const MutexLock held(mutex_);
    sessions_.push_back(&session);
    if (sessions_.size() > 1)
        return;
    session.OpenLog();
    timer_ = createNamedThread("Session Timer", 0, [this] { runTimer(); });
}

void SecurityManager::remove(CSecurity& session)
{
    ThreadHandle idleTimer = 0;
    {
        const MutexLock held(mutex_);
        std::erase(sessions_, &session);
        if (sessions_.empty()) {
            file_.reset();
            idleTimer = std::exchange(timer_, 0);
        }
    }
    stopThread(idleTimer);
}

void SecurityManager::logAll(std::string_view text)
{
    if (!sessions_.empty() && sessions_.front()->OpenLog())
        sessions_.front()->Write(text);
}

// The file counts as new until it has loaded, so that its port options are applied however many attempts that takes.
bool SecurityManager::loadFile()
{
    if (!fileExists(securityFilePath))
        return false;
    const LocalSeconds fileTime = newestFileTime(securityFilePath);
    const bool isNew = fileTime != regU32(SystemRegister::securityFileTime);
    if (isNew && std::exchange(announcedFileTime_, fileTime) != fileTime)
        logAll("Found new security file");

    file_ = SecurityFile::parse(fileReadAll(securityFilePath).value_or(std::vector<u8>()), keys);
    if (!file_)
        return false;
    if (isNew) {
        securityConfigurePorts(file_->header);
        writeRegU32(SystemRegister::securityFileTime, fileTime);
    }
    logAll(fmt::format("Processed security file (security key: {})", +file_->header.check));
    return true;
}

void SecurityManager::logOutIdleSessions()
{
    for (CSecurity* const session : sessions_)
        if (!session->userName_.empty() && u64{session->lastActivity_} + session->timeout_ < nowSeconds())
            session->Logout();
}

/// Whole seconds from now until the first tick at which a logged-in session is idle for longer than its time-out;
/// `forever` when nobody is logged in.
u32 SecurityManager::ticksUntilIdleLogout()
{
    const auto held = lock();
    if (!held)
        return 1;
    const u64 now = nowSeconds();
    u64 first = forever;
    for (const CSecurity* const session : sessions_)
        if (!session->userName_.empty())
            first = std::min(first, u64{session->lastActivity_} + session->timeout_ + 1);
    return first == forever ? forever : static_cast<u32>(std::clamp<u64>(first - std::min(first, now), 1, forever - 1));
}

/// Waits for the next tick at which the timer may have something to do: a session to log out, or a change in the
/// folder of the security file. Until startup is complete, while a load is to be tried again, and while the folder is
/// not watched, that is every tick; otherwise the timer sleeps through the ticks in between.
bool SecurityManager::awaitLook(const DirectoryWatch& shared, bool nextTick)
{
    const int folderChanges = shared.notifications ? shared.notifications->readableOnChange() : -1;
    if (nextTick || folderChanges < 0 || !runtimeFlags().startupComplete || runtimeFlags().tickSleepMode)
        return waitTick();
    for (;;) {
        deadlineMoved_.reset();
        switch (sleepForTicks(ticksUntilIdleLogout(), deadlineMoved_, folderChanges)) {
        case TickSleep::Tick: return runtimeFlags().tickSleepMode ? waitTick() : !runtimeFlags().exit;
        case TickSleep::Early: continue;
        case TickSleep::Stopped: return false;
        }
    }
}

void SecurityManager::runTimer()
{
    DirectoryWatch shared;
    bool firstPass = true;
    bool reloadWanted = false;
    bool looked = true;
    while (awaitLook(shared, firstPass || reloadWanted || !looked)) {
        const auto held = runtimeFlags().startupComplete ? lock() : std::unique_lock<Mutex>();
        looked = static_cast<bool>(held);
        if (!held)
            continue;
        logOutIdleSessions();
        reloadWanted |= watchDirectoryFlat(shared, directoryOf(securityFilePath));
        if ((std::exchange(firstPass, false) || reloadWanted) && loadFile())
            reloadWanted = false;
    }
}

bool securityEnsureLoaded()
{
    SecurityManager& manager = securityManager();
    const auto held = manager.lock();
    return held && (manager.file() || manager.loadFile());
}

void securityLogAll(std::string_view text)
{
    if (const auto held = securityManager().lock())
        securityManager().logAll(text);
}

void securityDescramble(Bytes data)
{
    scrambleBuffer(data, securityManager().keys);
}

} // namespace qd
