#include "platform/Inputs.h"

#include "platform/Board.h"
#include "platform/BoardFiles.h"
#include "platform/Clock.h"
#include "platform/FolderWatch.h"
#include "platform/LetterCase.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <fmt/format.h>
#include <mutex>
#include <sys/stat.h>

namespace qd {
namespace {

constexpr std::string_view fileName = "inputs.ini";

std::optional<double> numberIn(std::string_view text)
{
    static const std::map<std::string_view, double, LessIgnoreCase> words = {
        {"on", 1}, {"yes", 1}, {"true", 1}, {"up", 1}, {"off", 0}, {"no", 0}, {"false", 0}, {"down", 0}};
    if (const auto word = words.find(text); word != words.end())
        return word->second;
    if (text.starts_with('+'))
        text.remove_prefix(1);
    double number = 0;
    const auto [end, error] = std::from_chars(text.begin(), text.end(), number);
    return error == std::errc() && end == text.end() && std::isfinite(number) ? std::optional(number) : std::nullopt;
}

std::string_view withoutComment(std::string_view value)
{
    value = value.substr(0, value.find_first_of("#;"));
    return value.substr(0, value.find_last_not_of(" \t") + 1);
}

/// Tells one state of the file from another. All zero when there is no file.
struct FileStamp {
    ino_t inode = 0;
    off_t size = 0;
    std::chrono::nanoseconds modified{};
    /// A symbolic link, or a file with hard links elsewhere: it can be edited by a name outside the board folder.
    bool linked = false;

    static FileStamp of(const std::string& path)
    {
        struct stat status;
        if (lstat(path.c_str(), &status) != 0)
            return {};
        const bool symbolic = S_ISLNK(status.st_mode);
        if (symbolic && stat(path.c_str(), &status) != 0)
            return {.linked = true}; // its target may yet be made, where the board folder is not told
        return {status.st_ino, status.st_size,
                std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec),
                symbolic || status.st_nlink > 1};
    }

    /// File times are coarse: one that is this new could be given to the next edit as well.
    bool isFresh() const
    {
        using namespace std::chrono;
        return abs(system_clock::now().time_since_epoch() - modified) < milliseconds(20);
    }

    bool operator==(const FileStamp&) const = default;
};

/// Shared by every board's inputs, so that a key kept from one board is never taken for a lookup in another's.
std::atomic<u64> lastVersion = 0;

} // namespace

struct Inputs::Value {
    std::string text;
    std::optional<double> number;
};

struct Inputs::Terminals {
    std::mutex mutex;
    std::map<std::string, Value, std::less<>> values;
    /// Changes whenever `values` does, so that a kept key's lookup is made again.
    u64 version = ++lastVersion;
    const std::string path = board().boardFile(fileName);
    const std::string folder = path.substr(0, path.rfind('/'));
    /// The host tells of edits, so that a second in which nobody touched the file costs no look at it.
    FolderWatch edits = FolderWatch::onHost(folder, std::string(fileName));
    std::optional<FileStamp> stampRead;
    /// The last look could not tell the file's state apart from the next one: look again without being told.
    bool lookAgain = false;
    std::optional<u64> secondLookedAt;

    void put(std::string_view key, std::string_view text)
    {
        values[std::string(key)] = {std::string(text), numberIn(text)};
        version = ++lastVersion;
    }

    void lookAtFile()
    {
        if (const u64 second = uptimeMs() / tickPeriod; second != secondLookedAt) {
            secondLookedAt = second;
            // Told before the look, so that an edit made during it is told at the next second.
            if (edits.mayHaveChanged() || lookAgain)
                readIfChanged();
        }
    }

    const Value* find(std::string_view key)
    {
        lookAtFile();
        const auto found = values.find(key);
        return found == values.end() ? nullptr : &found->second;
    }

    const Value* find(const Key& key)
    {
        lookAtFile();
        if (key.version_ != version) {
            const auto found = values.find(key.name_);
            key.value_ = found == values.end() ? nullptr : &found->second;
            key.version_ = version;
        }
        return key.value_;
    }

    bool folderIsLink() const
    {
        struct stat status;
        return lstat(folder.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
    }

    void readIfChanged()
    {
        const FileStamp stamp = FileStamp::of(path);
        // The watch hears only of what is done through the board folder's own entry: an edit through a link, or in
        // the folder that a linked board folder now points at, is not told, so such a file is looked at every second.
        lookAgain = stamp.linked || folderIsLink();
        if (stamp == stampRead)
            return;
        const bool fresh = stamp.isFresh();
        const std::string content = readBoardFile(fileName).value_or("");
        if (content.empty() && FileStamp::of(path).isFresh()) {
            lookAgain = true; // an editor is between emptying the file and writing it
            return;
        }
        stampRead = fresh ? std::nullopt : std::optional(stamp);
        lookAgain |= fresh;
        values.clear();
        for (const IniEntry& entry : parseIni(content))
            put(entry.name, withoutComment(entry.value));
        version = ++lastVersion;
    }
};

Inputs::Inputs() : terminals_(std::make_unique<Terminals>()) {}

Inputs::~Inputs() = default;

std::optional<double> Inputs::number(std::string_view key)
{
    const std::scoped_lock lock(terminals_->mutex);
    const auto* value = terminals_->find(key);
    return value ? value->number : std::nullopt;
}

std::optional<double> Inputs::number(const Key& key)
{
    const std::scoped_lock lock(terminals_->mutex);
    const auto* value = terminals_->find(key);
    return value ? value->number : std::nullopt;
}

std::optional<std::string> Inputs::text(std::string_view key)
{
    const std::scoped_lock lock(terminals_->mutex);
    const auto* value = terminals_->find(key);
    return value ? std::optional(value->text) : std::nullopt;
}

void Inputs::set(std::string_view key, std::string_view value)
{
    const std::scoped_lock lock(terminals_->mutex);
    terminals_->readIfChanged();
    terminals_->put(key, value);
    std::string content;
    for (const auto& [name, held] : terminals_->values)
        content += fmt::format("{} = {}\n", name, held.text);
    writeBoardFile(fileName, content, BoardFileKind::Report);
}

void Inputs::set(std::string_view key, double value)
{
    set(key, fmt::format("{}", value));
}

Inputs& inputs()
{
    return board().part<Inputs>();
}

} // namespace qd
