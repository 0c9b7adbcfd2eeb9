#pragma once

#include "framework/AppCatalog.h"

namespace qd {

/// The device's program on the board that exists: start-up, main loop and shutdown, on a thread of its own.
class Program {
public:
    enum class Ending {
        Orderly,
        /// The starts before never completed, too often in a row, so this one created nothing; the next is normal again
        LastStartFailed,
    };

    /// `onEnd` runs on the program's thread, last of all.
    explicit Program(AppCatalog catalog, std::function<void()> onEnd = {});
    /// Shuts down, if that has not happened yet.
    ~Program();

    /// Any thread. Shutdown begins at once, or as soon as the apps have been created.
    void requestShutdown();
    /// True once the apps run; false when the program ended without getting there.
    bool waitUntilStarted();
    bool hasEnded() const { return ended_; }
    Ending ending() const { return ending_; }

private:
    void run();
    /// `attempt`: 1, or one more than the starts in a row that never completed.
    void startUp(u32 attempt);
    void mainLoop();

    std::function<void()> onEnd_;
    std::unique_ptr<CqdBaseApp> root_;
    Event shutdownRequested_;
    Event startedOrEnded_;
    Event endReached_;
    std::atomic<bool> ended_ = false;
    std::atomic<Ending> ending_ = Ending::Orderly;
};

} // namespace qd
