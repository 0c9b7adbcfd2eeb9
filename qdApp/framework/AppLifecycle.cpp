/*
 * Creates, replaces and removes the apps in the slots, and builds the whole set from the stored
 * table at start-up. Each change runs under the registry's `changing` mutex. A new app is
 * constructed, recorded in the table file and only then published in its slot; an old one is first
 * taken out of its slot, then stopped, and deleted once its threads have ended and its use count
 * is zero. Apps that take too long go to `lateApps`, which deleteLateApps works through later.
 */
#include "framework/AppLifecycle.h"

#include "framework/AppRegistry.h"
#include "framework/AppTable.h"
#include "framework/AppTableFiles.h"
#include "qdCommon/Files.h"
#include "qdCommon/Logs.h"

#include <algorithm>
#include <fmt/core.h>
#include <mutex>

namespace qd {
namespace {

// The position is the slot number. These records take precedence over whatever the stored table
// says of the same slots.
constexpr AppTableRecord builtInRecords[] = {
    {AppType::System, "Dir = \\"},
    {AppType::Communications, "Dir = \\Comm-1"},
    {AppType::Communications, "Dir = \\Comm-2"},
    {AppType::Communications, "Dir = \\Comm-3"},
};
constexpr u32 builtInSlots = std::size(builtInRecords);
constexpr u8 defaultSlots = 254;

enum class Moment { StartUp, Running };

/// The right to change the table. An app's own thread may be asking for it while that app is being removed, so the
/// wait ends when the thread is asked to stop.
std::unique_lock<Mutex> beginChange()
{
    Mutex& changing = appRegistry().changing;
    // An empty lock means that the right was not obtained; callers must test for it and change
    // nothing.
    if (!changing.tryLockFor(forever - 1))
        return {};
    return {changing, std::adopt_lock};
}

/// True when another app's directory is this one, or lies above or below it. The system app's lies above them all,
/// and is the data root, which also holds the app table and the shared files.
bool holdsOthersData(std::string_view directory)
{
    if (directory == "\\")
        return true;
    // The app being removed has already left its slot, so it does not find itself here. Slot 0 is
    // passed over because its directory would match everything.
    for (u32 slot = 1; slot < getAppCount(); ++slot) {
        const AppRef other = getApp(slot);
        if (other && !other->AppDir().empty() &&
            (isWithin(other->AppDir(), directory) || isWithin(directory, other->AppDir())))
            return true;
    }
    return false;
}

/// Deletes the app if nobody uses it; from then on nobody can.
bool deleteIfUnused(AppAnchor& anchor)
{
    s32 unused = 0;
    // The threads are checked first because closing cannot be undone: once `uses` holds the large
    // negative `closed`, this exchange from 0 would never succeed again. BeginUse sees the
    // negative count and turns newcomers away.
    if (!AppLifecycle::threadsHaveEnded(*anchor.app) || !anchor.uses.compare_exchange_strong(unused, AppAnchor::closed))
        return false;
    const std::unique_ptr<CqdBaseApp> app(anchor.app);
    if (app->FilesAreBeingRemoved() && !holdsOthersData(app->AppDir()))
        app->DeleteAppDir();
    return true;
}

/// Of an app that is in no slot.
void retire(AppAnchor& anchor, AppFiles files)
{
    constexpr int attempts = 50;
    constexpr Milliseconds pause = 100;
    CqdBaseApp& app = *anchor.app;
    // A Web app keeps its files and its options even when removal is asked for.
    const bool removingFiles = files == AppFiles::Remove && app.GetType() != AppType::Web;
    AppLifecycle::letGo(app);
    AppLifecycle::stop(app, removingFiles);
    if (removingFiles)
        saveAppOptions("", app.Slot());

    // Up to 50 rounds of 100 ms, about five seconds, during which the caller keeps the `changing`
    // mutex.
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (deleteIfUnused(anchor))
            return;
        // Web requests run in real time, however fast the board's goes: most are done after this first pause.
        pauseRealMs(1);
        // When the app has become free during the short pause, the next round tries again at once.
        if (anchor.uses != 0 || !AppLifecycle::threadsHaveEnded(app))
            sleepMs(pause);
    }
    // The anchor passes to deleteLateApps, and the event wakes the main loop to see to it.
    appRegistry().lateApps.push_back(&anchor);
    appRegistry().attention.set();
}

AppAnchor* construct(AppType type, const AppSetup& setup)
{
    AppRegistry& registry = appRegistry();
    std::unique_ptr<CqdBaseApp> app = registry.root.load()->CreateApp(type, setup);
    if (!app)
        return nullptr;
    // A deque does not move its elements when it grows at the end, so pointers to anchors in slots
    // and in AppRefs stay valid.
    AppAnchor& anchor = registry.anchors.emplace_back();
    anchor.app = app.release();
    // A failed app is never initialized or published, but it still has to be stopped and deleted
    // in the regular way.
    if (AppLifecycle::hasFailed(*anchor.app)) {
        retire(anchor, AppFiles::Remove);
        return nullptr;
    }
    anchor.app->Initialize();
    return &anchor;
}

void create(AppType type, const AppSetup& setup, Moment moment)
{
    AppRegistry& registry = appRegistry();
    const auto change = beginChange();
    // Tested under the lock, since a shutdown, a pending install or another change may have come
    // in during the wait.
    if (!change || registry.flags.exit || registry.flags.installPending || getAppType(setup.slot) == type)
        return;
    // This takes `changing` a second time on the same thread, so it relies on the mutex admitting
    // its owner again.
    destroyAppInSlot(setup.slot, AppFiles::Remove);

    AppAnchor* const anchor = construct(type, setup);
    // Stays blank when no app could be made, so that the table file shows the slot as spare too.
    AppTableRecord record;
    if (anchor)
        record = {type, RegText(anchor->app->AppDir().empty() ? "" : "Dir = " + anchor->app->AppDir())};
    writeAppTableRecord(setup.slot, record);
    registry.slots[setup.slot] = anchor;
    // Counted after the slot is filled: whoever sees the new number also finds the new app.
    ++registry.generation;

    const auto& install = registry.catalog.runDeploymentInstaller;
    if (setup.slot == 0 && install && install())
        registry.flags.installPending = true;
    // During start-up the app keeps the lock it was born with; only one made while the system runs
    // is let go here.
    if (anchor && moment == Moment::Running)
        AppLifecycle::letGo(*anchor->app);
}

} // namespace

void createAppInSlot(u32 slot, AppType type, std::string_view directoryRecord, std::string_view options)
{
    if (slot < getAppCount())
        create(type, {static_cast<u8>(slot), std::string(directoryRecord), std::string(options)},
               runtimeFlags().startupComplete ? Moment::Running : Moment::StartUp);
}

void destroyAppInSlot(u32 slot, AppFiles files)
{
    const auto change = beginChange();
    if (!change || slot >= getAppCount())
        return;
    // Emptying the slot first stops new users from finding the app, so the count can only run down
    // to zero. The record in the table file is left as it is.
    if (AppAnchor* const anchor = appRegistry().slots[slot].exchange(nullptr)) {
        ++appRegistry().generation;
        retire(*anchor, files);
    }
}

bool deleteLateApps()
{
    AppRegistry& registry = appRegistry();
    // Does not wait, as a removal may hold the mutex for seconds. Answering true makes the caller
    // come back.
    if (!registry.changing.tryLockFor(0))
        return true;
    const std::unique_lock change(registry.changing, std::adopt_lock);
    std::erase_if(registry.lateApps, [](AppAnchor* anchor) { return deleteIfUnused(*anchor); });
    return !registry.lateApps.empty();
}

bool reloadAppSlot(u32 appNumber, u8 value)
{
    if (appNumber == 0)
        return resizeAppTable(value) > 0;
    const u32 slot = appNumber - 1;
    // Read before the change, which overwrites the record, so that the new app inherits the slot's
    // directory.
    const auto record = slot < getAppCount() ? readAppTableRecord(slot) : std::nullopt;
    if (!record)
        return false;
    createAppInSlot(slot, static_cast<AppType>(value), record->directoryRecord);
    // createAppInSlot reports nothing, so the outcome is read back from the slot.
    return getAppType(slot) == static_cast<AppType>(value);
}

bool loadAppTable()
{
    deleteStartupLog();
    writeStartupLog("System Startup.");
    const std::vector<u8> table = fileReadAll(appTableFile).value_or(std::vector<u8>());
    // The division drops an incomplete record at the end of the file.
    const auto storedSlots = static_cast<u32>(table.size() / sizeof(AppTableRecord));
    if (storedSlots == 0)
        return false;
    // A file of 2 records still gives 4 slots, whose records come from the constants and not from
    // the file; one of 300 is cut to 255.
    const u32 slots = std::clamp(storedSlots, builtInSlots, AppRegistry::maxSlots);
    // Must be set before the loop, because createAppInSlot ignores slots beyond the count.
    appRegistry().slotCount = slots;
    ++appRegistry().generation;

    std::vector<u8> options = fileReadAll(appOptionsFile).value_or(std::vector<u8>());
    if (options.empty()) {
        options.resize(slots * sizeof(AppOptionsRecord));
        fileReplace(appOptionsFile, options);
    }

    for (u32 slot = 0; slot < slots; ++slot) {
        const auto record =
            slot < builtInSlots ? builtInRecords[slot] : load<AppTableRecord>(table, slot * sizeof(AppTableRecord));
        if (record.type == AppType::None)
            continue;
        const auto slotOptions = load<AppOptionsRecord>(options, slot * sizeof(AppOptionsRecord));
        // Written before the app is made, so if creation never returns, the last line names the
        // app concerned.
        writeStartupLog(fmt::format("App {}: {}, {}, {}", slot, getAppTypeName(record.type),
                                    record.directoryRecord.view(), slotOptions.view()));
        createAppInSlot(slot, record.type, record.directoryRecord, slotOptions);
    }
    return true;
}

std::vector<u8> defaultAppTable()
{
    std::vector<u8> table(defaultSlots * sizeof(AppTableRecord));
    for (u32 slot = 0; slot < defaultSlots; ++slot)
        store(table, slot < builtInSlots ? builtInRecords[slot] : AppTableRecord{}, slot * sizeof(AppTableRecord));
    return table;
}

void createDefaultAppTable()
{
    // If the table cannot be written, the running slots stay untouched.
    if (!fileReplace(appTableFile, defaultAppTable()))
        return;
    fileReplace(appOptionsFile, {});
    appRegistry().slotCount = defaultSlots;
    ++appRegistry().generation;
    for (u32 slot = 0; slot < builtInSlots; ++slot)
        createAppInSlot(slot, builtInRecords[slot].type, builtInRecords[slot].directoryRecord);
}

} // namespace qd
