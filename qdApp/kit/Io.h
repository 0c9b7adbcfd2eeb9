#pragma once

#include "platform/Bytes.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qd::kit {

/// An open file of an `Io`, for one thread at a time.
class Stream {
public:
    virtual ~Stream() = default;
    /// The bytes read, 0 at the end, and nothing on an error. An archive's check sum is verified before the end is
    /// reported.
    virtual std::optional<size_t> read(Bytes into) = 0;
    virtual bool write(ConstBytes) { return false; }
    /// A written file appears, whole, only now. One that is destroyed without this never does.
    virtual bool close() { return true; }
};

struct Entry {
    std::string name;
    u64 size = 0;
    bool isFolder = false;
    u32 version = 0; ///< changes with the content
};

/// A tree of files: a folder of the device, or a ZIP archive. Names are relative, with either separator, in any
/// letter case. Any thread.
class Io {
public:
    virtual ~Io() = default;
    virtual std::optional<Entry> stat(std::string_view name) = 0;
    virtual std::unique_ptr<Stream> openToRead(std::string_view name) = 0;

    // An archive refuses these.
    virtual std::unique_ptr<Stream> create(std::string_view) { return nullptr; }
    virtual bool createFolder(std::string_view) { return false; }
    /// A folder as a tree of its own, or a file as an archive.
    virtual std::shared_ptr<Io> mount(std::string_view) { return nullptr; }

    /// All that an archive holds, depth first; nothing for a folder.
    virtual std::vector<Entry> entries() { return {}; }
    /// Whether what it holds stays as it is for as long as it is open, as an archive's does.
    virtual bool isFixed() const { return false; }
    /// One text for all the names that lead to one file, in any letter case or with either separator; empty for a
    /// name that no file could have.
    virtual std::string fileKey(std::string_view name) const { return std::string(name); }

    /// For scripts and certificates: nothing for a file above one megabyte.
    std::optional<std::string> readAll(std::string_view name);
};

/// Null unless `root` is a folder of the device. A name may climb out of `root` with "..", but not out of the device.
std::shared_ptr<Io> openDiskIo(std::string_view root);

/// Null for a damaged archive and for one that is unsafe to unpack: with an absolute name, a "..", a link, a name
/// that comes twice or an outsize directory. The bytes are read in place and must outlive the result.
std::shared_ptr<Io> openZipIo(ConstBytes archive);
/// The same for a file of the device.
std::shared_ptr<Io> openZipFileIo(std::string_view path);

} // namespace qd::kit
