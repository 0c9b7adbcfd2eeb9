#include "framework/SharedThread.h"

#include "framework/AppRegistry.h"
#include "framework/Registers.h"
#include "qdCommon/NamedThreads.h"

#include <map>

namespace qd {
namespace {

struct SharedThreads {
    struct Kind {
        ThreadHandle thread = 0;
        std::map<u8, const CqdBaseApp*> members; ///< by slot
        Event work;                              ///< set by whatever may give an idle thread's members work
    };

    /// The members that have entered their slots.
    void listMembers(const std::string& name, std::vector<AppAnchor*>& anchors)
    {
        const MutexLock lock(mutex);
        const AppRegistry& registry = appRegistry();
        anchors.clear();
        for (const auto& [slot, app] : kinds[name].members)
            if (AppAnchor* const anchor = registry.slots[slot]; anchor && anchor->app == app)
                anchors.push_back(anchor);
    }

    Mutex mutex;
    std::map<std::string, Kind> kinds;
};

SharedThreads& sharedThreads()
{
    return board().part<SharedThreads>();
}

// The work event is reset before the members are asked, so that work given meanwhile either shows in their answer or
// ends the wait at once. The pass itself stays on a tick, as it would be without the wait.
void serve(const std::string& key, const std::string& options, const std::function<void(const AppGroup&)>& pass,
           const std::function<bool(const AppGroup&)>& idle, const std::function<bool()>& pace)
{
    if (!waitAppStartGate(options))
        return;
    Event& work = sharedThreadWork(key);
    std::vector<AppAnchor*> anchors;
    const auto isIdle = [&] {
        if (!idle)
            return false;
        work.reset();
        sharedThreads().listMembers(key, anchors);
        return idle(AppGroup(anchors));
    };
    for (;;) {
        while (isIdle())
            if (!work.wait())
                return;
        if (!(pace ? pace() : waitTick()))
            return;
        sharedThreads().listMembers(key, anchors);
        // What a pass writes of its own accord, its apps save on their passes.
        const OwnWrites own;
        pass(AppGroup(anchors));
    }
}

void join(CqdBaseApp& app, std::string_view name, u8 priority, std::function<void(const AppGroup&)> pass,
          std::function<bool(const AppGroup&)> idle, std::function<bool()> pace)
{
    const MutexLock lock(sharedThreads().mutex);
    SharedThreads::Kind& kind = sharedThreads().kinds[std::string(name)];
    kind.members[app.Slot()] = &app;
    if (kind.thread == 0)
        kind.thread =
            createNamedThread(name, priority, [key = std::string(name), options = app.Options(), pass, idle, pace] {
                serve(key, options, pass, idle, pace);
            });
}

} // namespace

Event& sharedThreadWork(std::string_view name)
{
    const MutexLock lock(sharedThreads().mutex);
    return sharedThreads().kinds[std::string(name)].work;
}

void joinSharedThread(CqdBaseApp& app, std::string_view name, u8 priority, std::function<void(const AppGroup&)> pass,
                      std::function<bool(const AppGroup&)> idle)
{
    join(app, name, priority, std::move(pass), std::move(idle), {});
}

void joinPacedSharedThread(CqdBaseApp& app, std::string_view name, u8 priority,
                           std::function<void(const AppGroup&)> pass, std::function<bool()> pace)
{
    if (runtimeFlags().appThreadsEnabled)
        join(app, name, priority, std::move(pass), {}, std::move(pace));
}

void leaveSharedThreads(const CqdBaseApp& app)
{
    std::vector<ThreadHandle> idle;
    {
        const MutexLock lock(sharedThreads().mutex);
        for (auto& [name, kind] : sharedThreads().kinds)
            if (kind.members.erase(app.Slot()) > 0 && kind.members.empty())
                idle.push_back(std::exchange(kind.thread, 0));
    }
    for (ThreadHandle& thread : idle)
        stopThread(thread);
}

} // namespace qd
