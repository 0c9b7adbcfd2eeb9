#pragma once

#include "platform/Bytes.h"

#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

/// \file
/// The host's side of the file system; private to the platform.

namespace qd::host {

/// An owned file descriptor, or none.
class Descriptor {
public:
    explicit Descriptor(int number = -1) : number_(number) {}
    Descriptor(Descriptor&& other) noexcept : number_(std::exchange(other.number_, -1)) {}
    Descriptor& operator=(Descriptor other) noexcept
    {
        std::swap(number_, other.number_);
        return *this;
    }
    ~Descriptor();

    explicit operator bool() const { return number_ >= 0; }
    int get() const { return number_; }

private:
    int number_;
};

/// pread and pwrite that go on until all is moved or the host refuses.
size_t readFully(int file, Bytes into, u64 offset);
size_t writeFully(int file, ConstBytes data, u64 offset);

/// A plain file or a folder. Links, pipes and devices do not exist for the program.
struct Entry {
    std::string name; ///< as the host spells it
    struct stat status;

    bool isFolder() const { return S_ISDIR(status.st_mode); }
    bool isReadOnly() const { return (status.st_mode & S_IWUSR) == 0; }
    mode_t permissions() const { return status.st_mode & ACCESSPERMS; }
};

/// An open folder. Names are looked up one at a time, each in the folder that holds it and never through a link, so no
/// path can lead out of the folder at which the walk began.
class Folder {
public:
    Folder() = default;
    explicit Folder(std::string hostPath);

    explicit operator bool() const { return static_cast<bool>(descriptor_); }
    int descriptor() const { return descriptor_.get(); }
    std::string hostPathOf(std::string_view name) const { return (hostPath_ + '/').append(name); }

    /// Both take any letter case, and read the folder only when the name is not spelled as on the host.
    std::optional<Entry> find(const std::string& name) const;
    Folder child(const std::string& name) const;
    /// A folder further down, "a/b/c", spelled exactly as on the host and reached through no link: in one call of the
    /// host where it has one for that. None when any part of the way is missing or spelled otherwise.
    Folder descendant(const std::string& path) const;
    Folder duplicate() const;

    /// Every name but "." and "..", in no order.
    std::vector<std::string> names() const;
    /// Those that the program can name, sorted without regard to letter case.
    std::vector<Entry> entries(std::string_view pattern = "*") const;

private:
    std::optional<Entry> findExactly(const std::string& name) const;
    std::optional<std::string> otherSpelling(std::string_view name) const;

    Descriptor descriptor_;
    std::string hostPath_;
};

} // namespace qd::host
