#pragma once

#include "framework/AppRef.h"

namespace qd {

/// The apps that a shared thread serves on one pass, in slot order:
///
///     JoinSharedThread("Plunger", 200, [](const AppGroup& wells) { wells.forEach<CplungerApp>(&CplungerApp::Step); });
class AppGroup {
public:
    explicit AppGroup(std::span<AppAnchor* const> members) : members_(members) {}

    size_t size() const { return members_.size(); }

    /// Calls `serve` for each app that is not stopping. The app is alive for the call, and not locked.
    template <class App, class Serve>
    void forEach(Serve&& serve) const
    {
        for (AppAnchor* const member : members_)
            if (const AppRef app(member); app && !app->StopRequested())
                std::invoke(serve, static_cast<App&>(*app));
    }

    /// True when `test` holds for each app that is not stopping. The app is alive for the call, and not locked.
    template <class App, class Test>
    bool all(Test&& test) const
    {
        for (AppAnchor* const member : members_)
            if (const AppRef app(member); app && !app->StopRequested() && !std::invoke(test, static_cast<App&>(*app)))
                return false;
        return true;
    }

private:
    std::span<AppAnchor* const> members_;
};

/// Joins `app` to the shared thread of this name, as JoinSharedThread does, for a thread whose passes follow another
/// thread's rather than the tick: `pace` waits for the next pass, and returns false when the thread is to end.
void joinPacedSharedThread(CqdBaseApp& app, std::string_view name, u8 priority,
                           std::function<void(const AppGroup&)> pass, std::function<bool()> pace);

/// The event of the shared thread of this name, for a thread that waits for work. Set it whenever its members may
/// have something to do. Valid as long as the board.
Event& sharedThreadWork(std::string_view name);

} // namespace qd
