#pragma once

#include "platform/FileSystem.h"
#include "platform/FolderWatch.h"
#include "qdCommon/Logs.h"
#include "qdCommon/Paths.h"

#include <atomic>
#include <memory>

namespace qd {

/// The map or request files of a folder, parsed, by name, and kept up with the folder. The host tells when the folder
/// changes; only then, or when it cannot tell, is the folder looked at. Threads may share it: each takes the files as
/// a whole with `current`, which a refresh in another thread leaves as it was.
template <class Content>
class WatchedFiles {
public:
    using Parser = std::optional<Content> (*)(ConstBytes);

    struct Files {
        std::vector<std::string> names;
        std::vector<Content> contents;
    };

    WatchedFiles(std::string folder, std::string_view pattern, Parser parse)
        : folder_(std::move(folder)), pattern_(pattern), parse_(parse), watch_(folder_)
    {
    }

    /// Reads the files again if the folder has changed, and then returns true. A damaged file is logged and skipped.
    /// Refreshes from several threads take turns.
    bool refresh()
    {
        const MutexLock lock(refreshing_);
        if (!watch_.mayHaveChanged())
            return false;
        const auto fingerprint = fileSystem().fingerprint(folder_, false);
        if (std::exchange(fingerprint_, fingerprint) == fingerprint)
            return false;
        auto files = std::make_shared<Files>();
        for (const FileInfo& file : fileSystem().list(folder_, pattern_))
            read(*files, file);
        current_.store(std::move(files));
        generation_.fetch_add(1, std::memory_order_release);
        return true;
    }

    /// A thread's own hold on the files, brought up to date only when a refresh has replaced them: threads that share
    /// the files then do not all meet at one reference count at every look.
    struct Held {
        std::shared_ptr<const Files> files;
        u64 generation = ~u64{0};
    };

    std::shared_ptr<const Files> current() const { return current_.load(); }
    const Files& current(Held& held) const
    {
        // Read before the files: a refresh in between leaves newer files under an older number, looked at again later.
        const u64 generation = generation_.load(std::memory_order_acquire);
        if (generation != held.generation) {
            held.files = current_.load();
            held.generation = generation;
        }
        return *held.files;
    }
    /// For a single thread: valid until its next refresh.
    const std::vector<std::string>& names() const { return current_.load()->names; }
    const std::vector<Content>& contents() const { return current_.load()->contents; }

private:
    /// No head can announce a longer list.
    static constexpr u32 largestFile = 1 << 19;

    void read(Files& files, const FileInfo& file) const
    {
        const std::string path = joinPath(folder_, file.name);
        const auto bytes = file.size <= largestFile ? fileSystem().readAll(path) : std::nullopt;
        if (auto content = bytes ? parse_(*bytes) : std::nullopt) {
            files.names.push_back(file.name);
            files.contents.push_back(std::move(*content));
        } else {
            writeSystemLog("Skipped damaged file " + path);
        }
    }

    std::string folder_;
    std::string_view pattern_;
    Parser parse_;
    Mutex refreshing_; ///< guards the watch and the fingerprint
    FolderWatch watch_;
    std::optional<u64> fingerprint_;
    std::atomic<std::shared_ptr<const Files>> current_{std::make_shared<const Files>()};
    std::atomic<u64> generation_ = 0; ///< how often `current_` was replaced
};

} // namespace qd
