/*
 * Offers the members of a zip archive, held in memory or in a file of the device, as an `Io`.
 * Opening checks every member and enters it in a map, and one bad member refuses the whole
 * archive. After that the map no longer changes, so lookups need no lock; calls into libzip for
 * member data take the mutex. Each open stream shares ownership of the archive, which therefore
 * outlives its last reader.
 */
#include "kit/Io.h"
#include "kit/Url.h"
#include "platform/FileSystem.h"
#include "platform/Threads.h"

#include <algorithm>
#include <map>
#include <sys/stat.h>
#include <zip.h>

namespace qd::kit {
namespace {

/// libzip keeps the whole directory in memory, so opening an archive may read no more than this.
constexpr u64 largestDirectory = 1 << 20;

/// A file of the device as a source of libzip.
struct FileSource {
    File file;
    // Bytes that libzip may still ask for; `open` lifts the limit once the directory is read.
    u64 budget = largestDirectory;
    // Where a failed read or seek leaves its reason, which libzip then fetches with
    // ZIP_SOURCE_ERROR.
    zip_error_t error{};

    // The callback of libzip; `self` is the pointer given to zip_source_function_create. What
    // `data` and `size` mean depends on the command. Opening, closing and freeing fall to the
    // default: the file is open already, and `ZipIo` owns the source.
    static zip_int64_t command(void* self, void* data, zip_uint64_t size, zip_source_cmd_t command)
    {
        auto& source = *static_cast<FileSource*>(self);
        switch (command) {
        case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_SEEKABLE;
        case ZIP_SOURCE_READ: return source.read({static_cast<u8*>(data), size});
        case ZIP_SOURCE_SEEK: return source.seek(data, size);
        case ZIP_SOURCE_TELL: return source.file.position();
        case ZIP_SOURCE_STAT: return source.stat(*static_cast<zip_stat_t*>(data));
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&source.error, data, size);
        default: return 0;
        }
    }

    zip_int64_t read(Bytes into)
    {
        // Charges the size asked for, not what the file yields. A first request of 1048576 bytes
        // just passes and leaves 0, so the next byte would fail the opening.
        if (into.size() > budget) {
            zip_error_set(&error, ZIP_ER_MEMORY, 0);
            return -1;
        }
        budget -= into.size();
        return static_cast<zip_int64_t>(file.read(into));
    }

    zip_int64_t seek(void* request, zip_uint64_t size)
    {
        // Works out the target from the start, the position or the end, and gives -1 for one
        // outside the file, so the cast sees no negative offset.
        const zip_int64_t offset = zip_source_seek_compute_offset(file.position(), file.size(), request, size, &error);
        return offset >= 0 && file.seek(static_cast<u32>(offset)) ? 0 : -1;
    }

    zip_int64_t stat(zip_stat_t& status) const
    {
        zip_stat_init(&status);
        status.size = file.size();
        status.valid = ZIP_STAT_SIZE;
        // libzip expects the number of bytes filled in, not 0, for success.
        return sizeof status;
    }
};

bool staysInside(std::string name)
{
    std::ranges::replace(name, '\\', '/');
    // The added slashes let one search find ".." at the start, in the middle or at the end: "a\.."
    // becomes "/a/../" and is refused, while "a..b" passes. A colon would allow a drive letter.
    return !name.starts_with('/') && name.find(':') == name.npos && ('/' + name + '/').find("/../") == name.npos;
}

bool isLink(zip_t* archive, zip_uint64_t index)
{
    // Archives made on Unix keep the file mode in the upper half of the attributes: 0xA1FF0000
    // gives 0xA1FF, octal 120777, which is a link.
    constexpr int unixModeShift = 16;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(archive, index, 0, nullptr, &attributes);
    return S_ISLNK(attributes >> unixModeShift);
}

class ZipIo : public Io, public std::enable_shared_from_this<ZipIo> {
public:
    explicit ZipIo(std::unique_ptr<FileSource> file = nullptr) : file_(std::move(file)) {}
    // Runs before the members are destroyed, so `file_` is still there when libzip lets go of its
    // source. Discarding a null archive does nothing.
    ~ZipIo() override { zip_discard(archive_); }

    /// Takes the source over.
    bool open(zip_source_t* source)
    {
        // libzip owns the source only if this succeeds; otherwise it is still ours and is freed
        // below.
        archive_ = source ? zip_open_from_source(source, ZIP_RDONLY, nullptr) : nullptr;
        if (!archive_) {
            zip_source_free(source);
            return false;
        }
        // From here on reads fetch member data, which may well exceed the limit for a directory.
        if (file_)
            file_->budget = ~u64{0};
        for (zip_int64_t index = 0; index < zip_get_num_entries(archive_, 0); ++index) {
            if (!addMember(static_cast<zip_uint64_t>(index)))
                return false;
        }
        return true;
    }

    std::optional<Entry> stat(std::string_view name) override
    {
        const Member* member = find(name);
        return member ? std::optional(member->entry) : std::nullopt;
    }

    std::unique_ptr<Stream> openToRead(std::string_view name) override
    {
        const Member* member = find(name);
        if (!member || member->entry.isFolder)
            return nullptr;
        const MutexLock lock(mutex_);
        zip_file_t* file = zip_fopen_index(archive_, member->index, 0);
        // shared_from_this needs an object held by a shared_ptr, as both functions at the end
        // create it.
        return file ? std::make_unique<Reader>(shared_from_this(), file, member->entry.size) : nullptr;
    }

    std::vector<Entry> entries() override
    {
        std::vector<Entry> all;
        // The order is that of the keys, while each entry keeps the spelling of the archive.
        for (const auto& [key, member] : members_)
            all.push_back(member.entry);
        return all;
    }

    /// A file of the device is read through its open descriptor, which still leads to the same bytes after the file
    /// is replaced.
    bool isFixed() const override { return true; }
    std::string fileKey(std::string_view name) const override { return keyOf(name).value_or(""); }

private:
    struct Member {
        zip_uint64_t index;
        Entry entry;
    };

    /// Holds a member to the size that the directory gives for it, whatever its data inflate to.
    class Reader : public Stream {
    public:
        Reader(std::shared_ptr<ZipIo> io, zip_file_t* file, u64 size) : io_(std::move(io)), file_(file), left_(size) {}
        ~Reader() override
        {
            // Closing changes the archive's state too. `io_` is released only after this body, so
            // the mutex outlives the lock.
            const MutexLock lock(io_->mutex_);
            zip_fclose(file_);
        }

        std::optional<size_t> read(Bytes into) override
        {
            const MutexLock lock(io_->mutex_);
            const zip_int64_t count = zip_fread(file_, into.data(), into.size());
            // With 10 bytes declared, reads of 6 and 4 leave 0, and the next 0 is the proper end.
            // More than is left, or an end before that, is an error. So `into` must not be empty
            // while bytes are left, or the read counts as cut short.
            if (count < 0 || static_cast<u64>(count) > left_ || (count == 0 && left_ > 0))
                return std::nullopt;
            left_ -= static_cast<u64>(count);
            return static_cast<size_t>(count);
        }

    private:
        const std::shared_ptr<ZipIo> io_;
        zip_file_t* const file_;
        u64 left_;
    };

    // Lower case and one form of path make lookups ignore case and the kind of slash.
    static std::optional<std::string> keyOf(std::string_view name) { return normalisePath('\\' + toLower(name)); }

    bool addMember(zip_uint64_t index)
    {
        zip_stat_t status;
        if (zip_stat_index(archive_, index, 0, &status) != 0 || !staysInside(status.name) || isLink(archive_, index))
            return false;
        const std::string name = status.name;
        const auto key = keyOf(name);
        const bool isFolder = name.ends_with('/') || name.ends_with('\\');
        // The insertion fails for a key that is taken, so "A.txt" beside "a.txt" refuses the
        // archive instead of hiding one of them.
        return key && members_.emplace(*key, Member{index, {name, status.size, isFolder, status.crc}}).second;
    }

    const Member* find(std::string_view name) const
    {
        const auto found = members_.find(keyOf(name).value_or(""));
        return found == members_.end() ? nullptr : &found->second;
    }

    const std::unique_ptr<FileSource> file_;
    Mutex mutex_; ///< an archive of libzip and its open files serve one thread at a time
    zip_t* archive_ = nullptr;
    std::map<std::string, Member> members_;
};

} // namespace

// libzip reads the bytes in place and does not free them, so the caller must keep them as long as
// the result or a stream from it lives.
std::shared_ptr<Io> openZipIo(ConstBytes archive)
{
    const auto io = std::make_shared<ZipIo>();
    const bool opened =
        !archive.empty() && io->open(zip_source_buffer_create(archive.data(), archive.size(), 0, nullptr));
    return opened ? io : nullptr;
}

std::shared_ptr<Io> openZipFileIo(std::string_view path)
{
    auto file = std::make_unique<FileSource>(fileSystem().openToRead(path));
    if (file->file.size() == 0)
        return nullptr;
    // The bare pointer stays good when `file` is moved below, since only its ownership passes on,
    // not the object.
    zip_source_t* source = zip_source_function_create(FileSource::command, file.get(), nullptr);
    const auto io = std::make_shared<ZipIo>(std::move(file));
    return io->open(source) ? io : nullptr;
}

} // namespace qd::kit
