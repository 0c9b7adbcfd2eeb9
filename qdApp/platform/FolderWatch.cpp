#include "platform/FolderWatch.h"

#include "platform/FileSystem.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace qd {
namespace {

constexpr u32 changes = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;
/// After these the watch is gone, is on a folder that has moved away, or events were lost. The host reports the two
/// that concern the folder itself only when asked for them: without them a folder that another one replaces by a
/// rename would go on being watched where it went.
constexpr u32 watchLost = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_Q_OVERFLOW;
constexpr u32 selfEvents = IN_DELETE_SELF | IN_MOVE_SELF;

} // namespace

FolderWatch::FolderWatch(std::string folder)
    : folder_(std::move(folder)), notifications_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
}

FolderWatch FolderWatch::onHost(std::string hostFolder, std::string entry)
{
    FolderWatch watch(std::move(hostFolder));
    watch.entry_ = std::move(entry);
    watch.onHost_ = true;
    return watch;
}

// The watch is added before the caller looks, so that a change made between the two is seen by one or the other.
bool FolderWatch::mayHaveChanged()
{
    if (!watching_) {
        watching_ = notifications_ && watch();
        drain();
        return true;
    }
    return drain();
}

bool FolderWatch::watch()
{
    if (onHost_)
        return inotify_add_watch(notifications_.number(), folder_.c_str(), changes | selfEvents | IN_ONLYDIR) >= 0;
    return fileSystem().watchFolder(notifications_.number(), folder_, changes | selfEvents);
}

// Reads every waiting event. A lost watch is added again on the next call. Events that name another entry than the
// one watched for are no change; those of the folder itself name none.
bool FolderWatch::drain()
{
    alignas(inotify_event) char events[4096];
    bool any = false;
    for (;;) {
        const ssize_t count = read(notifications_.number(), events, sizeof events);
        if (count <= 0)
            return any;
        for (ssize_t at = 0; at < count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if (event->mask & watchLost)
                watching_ = false;
            any |= entry_.empty() || event->len == 0 || std::string_view(event->name) == entry_;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

} // namespace qd
