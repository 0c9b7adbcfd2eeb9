#pragma once

#include "framework/AppCatalog.h"
#include "framework/AppRef.h"
#include "framework/Runtime.h"
#include "platform/Board.h"

#include <deque>

/// \file
/// Private to the framework.

namespace qd {

struct AppRegistry {
    static constexpr u32 maxSlots = 255;

    AppRef app(u32 slot) const { return AppRef(slot < slotCount ? slots[slot].load() : nullptr); }

    RuntimeFlags flags;
    Event startupCompleted;
    AppCatalog catalog;
    std::atomic<CqdBaseApp*> root = nullptr;

    std::atomic<u32> slotCount = 0;
    std::atomic<AppAnchor*> slots[maxSlots] = {};
    /// Counts the changes of `slots` and `slotCount`, for whoever keeps what it found in them.
    std::atomic<u64> generation = 0;

    /// Held while an app enters or leaves. It guards what follows, and comes before every app's lock.
    Mutex changing;
    std::deque<AppAnchor> anchors;
    std::vector<AppAnchor*> lateApps;
    /// Set when the main loop has something to look at on the next ticks: a shutdown flag, or an app left to delete.
    Event attention;
};

inline AppRegistry& appRegistry()
{
    return board().part<AppRegistry>();
}

/// What only the factory may do to an app.
class AppLifecycle {
public:
    static bool hasFailed(const CqdBaseApp& app) { return app.failed_; }
    /// Drops the lock that the app was born with.
    static void letGo(CqdBaseApp& app);
    /// Stops the app and its threads.
    static void stop(CqdBaseApp& app, bool removingFiles);
    static bool threadsHaveEnded(CqdBaseApp& app);
};

/// With `idle`, the thread waits for its work event (sharedThreadWork) whenever `idle` holds for its members, and not
/// for ticks.
void joinSharedThread(CqdBaseApp& app, std::string_view name, u8 priority, std::function<void(const AppGroup&)> pass,
                      std::function<bool(const AppGroup&)> idle = {});
/// Stops each thread that has no app left.
void leaveSharedThreads(const CqdBaseApp& app);

} // namespace qd
