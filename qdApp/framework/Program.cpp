#include "framework/Program.h"

#include "framework/AppLifecycle.h"
#include "framework/AppRegistry.h"
#include "framework/AppTable.h"
#include "platform/BatteryStore.h"
#include "platform/Display.h"
#include "platform/Power.h"
#include "platform/Registry.h"
#include "platform/TickDevice.h"
#include "qdCommon/Files.h"
#include "qdCommon/Logs.h"
#include "qdCommon/NamedThreads.h"

#include <fmt/core.h>
#include <thread>

namespace qd {
namespace {

constexpr std::string_view factoryColdRoot = "\\Flash\\Factory\\qdCold";
constexpr u8 urgentPriority = 100;
/// The boot flag counts the starts in a row that never completed. A board that loses power while it boots boots again
/// when the power comes back, so such a start is tried again; one that has failed this often in a row is taken for a
/// start that fails every time, and the next start ends before it creates anything, as a device loader would take over.
constexpr u32 unfinishedStartsTried = 3;

void showStartupBanner()
{
    display().clear();
    display().show(0, "Quendaris.exe Startup");
    display().show(1, fmt::format("Exe Part No. {}", programPartNumber));
}

/// Only to a destination that does not exist. It appears whole: half a factory copy would never be completed.
bool copyDirectoryTree(std::string_view source, std::string_view destination)
{
    if (fileExists(destination, PathKind::Absolute) || findFilesIn(source, PathKind::Absolute).empty())
        return false;
    const std::string unfinished = fmt::format("{}.new", destination);
    deleteTreeAll(unfinished, PathKind::Absolute);
    return copyTree(source, unfinished) && fileMove(unfinished, destination, PathKind::Absolute);
}

void stopOtherThreads()
{
    constexpr Milliseconds patience = 30'000;
    const u32 start = tickCount();
    unregisterThread(thisThread::id());
    std::vector<ThreadHandle> threads = namedThreads();
    for (const ThreadHandle thread : threads)
        requestThreadStop(thread);
    for (const ThreadHandle thread : threads)
        threadWaitEnd(thread, patience - std::min(patience, tickCount() - start));
    for (ThreadHandle& thread : threads)
        stopThread(thread);
}

void shutdownApps()
{
    thisThread::setPriority(urgentPriority);
    {
        const MutexLock noChange(appRegistry().changing);
        for (u32 slot = getAppCount(); slot-- > 0;)
            if (const AppRef app = getApp(slot))
                app->RequestStop();
        runtimeFlags().exit = true;
    }
    tickDevice().close();
    stopOtherThreads();
    for (u32 slot = getAppCount(); slot-- > 0;)
        destroyAppInSlot(slot, AppFiles::Keep);
    deleteLateApps();
}

} // namespace

Program::Program(AppCatalog catalog, std::function<void()> onEnd) : onEnd_(std::move(onEnd))
{
    appRegistry().catalog = std::move(catalog);
    createNamedThread(
        "Quendaris", 0, [this] { run(); }, Waits::OnHost);
}

Program::~Program()
{
    requestShutdown();
    endReached_.wait();
    while (otherThreadsAreRunning())
        std::this_thread::yield();
    deleteLateApps();
}

void Program::requestShutdown()
{
    shutdownRequested_.set();
    appRegistry().attention.set();
}

bool Program::waitUntilStarted()
{
    startedOrEnded_.wait();
    return !ended_;
}

void Program::run()
{
    startupSeconds();
    setRegistryFlag(RegistryFlag::shutdown, 0);
    setRegistryFlag(RegistryFlag::reset, 0);
    const u32 unfinished = getRegistryFlag(RegistryFlag::boot);
    if (unfinished >= unfinishedStartsTried) {
        writeSystemLogIfExists("Exit Startup, Entering Device Loader.");
        ending_ = Ending::LastStartFailed;
    } else {
        startUp(unfinished + 1);
        mainLoop();
        shutdownApps();
    }

    setRegistryFlag(RegistryFlag::boot, 0);
    if (getRegistryFlag(RegistryFlag::reset) != 0) {
        setRegistryFlag(RegistryFlag::reset, 0);
        power().reboot();
    }
    if (onEnd_)
        onEnd_();
    ended_ = true;
    startedOrEnded_.set();
    endReached_.set();
}

void Program::startUp(u32 attempt)
{
    constexpr Milliseconds settlingTime = 3000;
    setRegistryFlag(RegistryFlag::boot, attempt);
    if (copyDirectoryTree(factoryColdRoot, coldRoot))
        setRegistryFlag(RegistryFlag::factoryConfig, 1);

    root_ = appRegistry().catalog.makeRoot();
    appRegistry().root = root_.get();
    showStartupBanner();
    runtimeFlags().coldStart = root_->InitDirectories();
    // After the data folder is there, so that the line does not make one that cold storage would have restored.
    if (attempt > 1)
        writeSystemLog(fmt::format("Last start never completed ({} in a row), starting again.", attempt - 1));
    // The cell that kept the data folder kept the apps' battery stores too: a start from cold storage has neither.
    if (runtimeFlags().coldStart)
        forgetBatteryStores();

    const u8 priority = thisThread::priority();
    thisThread::setPriority(urgentPriority);
    if (!loadAppTable())
        createDefaultAppTable();
    thisThread::setPriority(priority);

    shutdownRequested_.wait(settlingTime);
    root_->StartupComplete();
    setRegistryFlag(RegistryFlag::boot, 0);
    writeSystemLog("Startup Complete.");
    startedOrEnded_.set();
}

// The shutdown flag counts down, and late apps are looked at, on ticks; with neither, the loop sleeps until one comes.
// Attention is reset before the look, so that what comes meanwhile ends the sleep at once. The look reads the flag as
// it stands, since getRegistryFlag counts it down.
void Program::mainLoop()
{
    Event& attention = appRegistry().attention;
    while (getRegistryFlag(RegistryFlag::shutdown) == 0) {
        attention.reset();
        const bool appsLeft = deleteLateApps();
        if (!appsLeft && !shutdownRequested_.isSet() &&
            registry().number(RegistryKey::program, RegistryFlag::shutdown).value_or(0) == 0)
            attention.wait();
        if (shutdownRequested_.wait(untilNextTick()))
            return;
    }
}

} // namespace qd
