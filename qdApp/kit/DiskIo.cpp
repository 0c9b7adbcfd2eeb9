/*
 * Maps names onto the host's files below one root folder: each call puts the root before the name
 * and asks the file system. Opened files come back as streams that own their `File`, and a mounted
 * name becomes an `Io` of its own, over a folder or a zip file.
 */
#include "kit/Io.h"

#include "platform/FileSystem.h"

namespace qd::kit {
namespace {

class DiskStream : public Stream {
public:
    DiskStream(File file, bool isNew) : file_(std::move(file)), isNew_(isNew) {}
    ~DiskStream() override
    {
        // Runs for a new file whether or not `close` was called before.
        if (isNew_)
            file_.discard();
    }

    std::optional<size_t> read(Bytes into) override
    {
        const size_t count = file_.read(into);
        // Zero bytes mean the end only at the file's full size: a read that gets none at 4096 of
        // 10000 has failed.
        if (count == 0 && !into.empty() && file_.position() < file_.size())
            return std::nullopt;
        return count;
    }
    // A partial write counts as failure, and a stream opened to read refuses all data.
    bool write(ConstBytes data) override { return isNew_ && file_.write(data) == data.size(); }
    bool close() override { return file_.close(); }

private:
    File file_;
    const bool isNew_;
};

class DiskIo : public Io {
public:
    explicit DiskIo(std::string_view root) : root_(root) {}

    std::optional<Entry> stat(std::string_view name) override
    {
        const auto info = fileSystem().info(pathOf(name));
        if (!info)
            return std::nullopt;
        return Entry{info->name, info->size, info->isDirectory(), info->modified};
    }

    std::unique_ptr<Stream> openToRead(std::string_view name) override
    {
        return streamOf(fileSystem().openToRead(pathOf(name)), false);
    }

    std::unique_ptr<Stream> create(std::string_view name) override
    {
        return streamOf(fileSystem().create(pathOf(name)), true);
    }

    bool createFolder(std::string_view name) override { return fileSystem().createFolder(pathOf(name)); }

    // A name's exact spelling leads to its own file before any other spelling does, and the host's folder may hold two
    // files whose names differ in letter case only: the key keeps the case, so that two of them never share one.
    std::string fileKey(std::string_view name) const override { return normalisePath(pathOf(name)).value_or(""); }

    std::shared_ptr<Io> mount(std::string_view name) override
    {
        // Null for anything but an existing folder, which is then tried as a zip file.
        const auto folder = openDiskIo(pathOf(name));
        return folder ? folder : openZipFileIo(pathOf(name));
    }

private:
    static std::unique_ptr<Stream> streamOf(File file, bool isNew)
    {
        return file ? std::make_unique<DiskStream>(std::move(file), isNew) : nullptr;
    }

    std::string pathOf(std::string_view name) const { return root_ + '\\' + std::string(name); }

    // A copy, since `mount` passes a path that is gone after the call.
    const std::string root_;
};

} // namespace

std::optional<std::string> Io::readAll(std::string_view name)
{
    constexpr size_t largest = 1 << 20;
    const auto stream = openToRead(name);
    std::string text;
    u8 block[4096];
    // The size is tested before each read, so a text of exactly 1048576 bytes still gets the read
    // that finds its end; one byte more ends the loop without a result.
    while (stream && text.size() <= largest) {
        const auto count = stream->read(block);
        if (!count)
            break;
        if (*count == 0)
            return text;
        text.append(block, block + *count);
    }
    // A file that is missing, fails midway or is too long gives nothing, never a part; an empty
    // one gives an empty text.
    return std::nullopt;
}

std::shared_ptr<Io> openDiskIo(std::string_view root)
{
    const auto info = fileSystem().info(root);
    return info && info->isDirectory() ? std::make_shared<DiskIo>(root) : nullptr;
}

} // namespace qd::kit
