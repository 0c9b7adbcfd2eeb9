#include "platform/HostFolder.h"

#include "platform/FileSystem.h"
#include "platform/LetterCase.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qd::host {

namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

template <class Span, class Transfer>
size_t transferFully(int file, Span bytes, u64 offset, Transfer transfer)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t moved =
            transfer(file, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (moved > 0)
            done += static_cast<size_t>(moved);
        else if (moved == 0 || errno != EINTR)
            break;
    }
    return done;
}

} // namespace

Descriptor::~Descriptor()
{
    if (number_ >= 0)
        close(number_);
}

size_t readFully(int file, Bytes into, u64 offset)
{
    return transferFully(file, into, offset, pread);
}

size_t writeFully(int file, ConstBytes data, u64 offset)
{
    return transferFully(file, data, offset, pwrite);
}

Folder::Folder(std::string hostPath) : descriptor_(open(hostPath.c_str(), folderFlags)), hostPath_(std::move(hostPath))
{
}

std::optional<Entry> Folder::find(const std::string& name) const
{
    if (auto entry = findExactly(name))
        return entry;
    const auto spelling = otherSpelling(name);
    return spelling ? findExactly(*spelling) : std::nullopt;
}

Folder Folder::child(const std::string& name) const
{
    const auto openExactly = [this](const std::string& spelling) {
        Folder folder;
        folder.descriptor_ = Descriptor(openat(descriptor(), spelling.c_str(), folderFlags | O_NOFOLLOW));
        folder.hostPath_ = hostPathOf(spelling);
        return folder;
    };
    if (Folder folder = openExactly(name))
        return folder;
    const auto spelling = otherSpelling(name);
    return spelling ? openExactly(*spelling) : Folder();
}

Folder Folder::descendant(const std::string& path) const
{
    Folder folder;
    open_how how{
        .flags = folderFlags, .mode = 0, .resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS};
    folder.descriptor_ =
        Descriptor(static_cast<int>(syscall(SYS_openat2, descriptor(), path.c_str(), &how, sizeof how)));
    if (folder)
        folder.hostPath_ = hostPathOf(path);
    return folder;
}

Folder Folder::duplicate() const
{
    Folder folder = child(".");
    folder.hostPath_ = hostPath_;
    return folder;
}

std::vector<std::string> Folder::names() const
{
    std::vector<std::string> found;
    // A descriptor of its own, because reading moves a position that all threads would share.
    const int reader = openat(descriptor(), ".", folderFlags);
    DIR* stream = reader >= 0 ? fdopendir(reader) : nullptr;
    if (!stream)
        return found;
    while (const dirent* entry = readdir(stream)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            found.emplace_back(name);
    }
    closedir(stream);
    return found;
}

std::vector<Entry> Folder::entries(std::string_view pattern) const
{
    std::vector<Entry> found;
    for (const std::string& name : names()) {
        if (!isPlainName(name) || !matchesWildcard(name, pattern))
            continue;
        if (auto entry = findExactly(name))
            found.push_back(std::move(*entry));
    }
    std::ranges::sort(found, LessIgnoreCase(), &Entry::name);
    return found;
}

std::optional<Entry> Folder::findExactly(const std::string& name) const
{
    Entry entry{.name = name};
    if (fstatat(descriptor(), name.c_str(), &entry.status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    if (!entry.isFolder() && !S_ISREG(entry.status.st_mode))
        return std::nullopt;
    return entry;
}

std::optional<std::string> Folder::otherSpelling(std::string_view name) const
{
    for (std::string& candidate : names()) {
        if (equalsIgnoreCase(candidate, name))
            return std::move(candidate);
    }
    return std::nullopt;
}

} // namespace qd::host
