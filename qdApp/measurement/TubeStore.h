#pragma once

#include "framework/CfgHeaders.h"
#include "platform/FileSystem.h"
#include "platform/Threads.h"

#include <array>

/// \file
/// The files of a meter run, and how they are kept in step with each other when the power may fail at any write.

namespace qd {

/// The first three have the stem "Tube", the others up to the coefficients the meter class's internal name.
enum class TubeFile : u8 {
    TubeConfig,
    TubeData,
    TubeVolume,
    MeterConfig,
    MeterData,
    MeterVolume,
    DailyRecords,
    LogRecords,
    EventRecords,
    Coefficients,
    UnitsTable, ///< "Default.usf", of a run in selectable units
};
constexpr size_t tubeFileCount = 11;

/// Bytes on their way to one of the files.
struct FileWrite {
    static constexpr u32 wholeFile = 0xFFFFFFFF;

    TubeFile file;
    u32 offset;
    std::vector<u8> bytes;
};

/// What comes before a write's bytes in a journal: its file, offset and length.
using JournalHead = std::array<u8, 9>;
JournalHead journalHeadOf(const FileWrite& write);
/// Appends the write to a journal: its head, then its bytes.
void appendJournalEntry(std::vector<u8>& journal, const FileWrite& write);
/// The writes of a journal, up to the first that is cut short or names no file.
std::vector<FileWrite> journalEntries(ConstBytes journal);

/// The new contents of some files, copied in one go under the run's lock and written later without it:
///
///     files.add(TubeFile::MeterConfig, 5).block(settings_).headedBlock(5, ownSettings_);
class TubeFileSet {
public:
    explicit TubeFileSet(AppType type) : type_(type) {}

    /// Starts a file with its `CfgHeader3`. The calls below append to it.
    TubeFileSet& add(TubeFile file, u16 version);
    /// Starts a file that has no header.
    TubeFileSet& addPlain(TubeFile file);
    /// The value alone.
    TubeFileSet& raw(ConstBytes value);
    /// Behind its length.
    template <Stored T>
    TubeFileSet& block(const T& value)
    {
        return raw(bytesOf(u32{sizeof value})).raw(bytesOf(value));
    }
    /// Behind a `CfgHeader7`.
    template <Stored T>
    TubeFileSet& headedBlock(u16 version, const T& value)
    {
        return raw(bytesOf(CfgHeader3{type_, version})).block(value);
    }

    std::vector<FileWrite> take()
    {
        files_.resize(used_);
        used_ = 0;
        return std::move(files_);
    }
    /// What was added since the last `take` or `restart`.
    std::span<const FileWrite> files() const { return {files_.data(), used_}; }
    /// Starts the set again, keeping the room of the files before: a set that is made every second allocates nothing.
    void restart() { used_ = 0; }

private:
    AppType type_;
    std::vector<FileWrite> files_;
    size_t used_ = 0;
};

/// Reads what a TubeFileSet wrote. Every read of a file that is missing, or of another type of app, fails; one that
/// fails leaves its value alone.
class TubeFileReader {
public:
    TubeFileReader(std::string_view path, AppType type);
    /// Of a file's contents as they are held elsewhere.
    TubeFileReader(std::vector<u8> content, AppType type);

    explicit operator bool() const { return isOpen_; }
    u16 version() const { return version_; }

    /// Exactly as many bytes as the value has.
    template <Stored T>
    bool raw(T& value)
    {
        return take(writableBytesOf(value), sizeof value);
    }
    /// As many as are left, which must be some: the oldest files hold shorter blocks and no lengths.
    bool rest(Bytes into);
    /// `length` bytes, of which `into` takes as many as it holds: a longer stretch is cut, a shorter one leaves the
    /// rest of `into` as it is.
    bool part(Bytes into, size_t length) { return take(into, length); }
    /// As many as the length says. A shorter block leaves the rest of the value as it is; a longer one is cut.
    template <Stored T>
    bool block(T& value)
    {
        u32 length = 0;
        return raw(length) && take(writableBytesOf(value), length);
    }
    template <Stored T>
    bool headedBlock(T& value)
    {
        CfgHeader3 header{};
        return raw(header) && block(value);
    }

private:
    bool take(Bytes into, size_t length);

    std::vector<u8> content_;
    size_t position_ = 0;
    bool isOpen_ = false;
    u16 version_ = 0;
};

/// Writes a run's records and saves.
///
/// A closed period changes up to eight files, and totals from before it beside records from after it would count gas
/// twice. So records and the files saved with them go first into one journal, which appears whole or not at all and is
/// played again at the next start if it is still there.
class TubeStore {
public:
    /// Before any other call. `directory` is absolute.
    void open(std::string_view directory, std::string_view meterName);
    const std::string& path(TubeFile file) const { return paths_[static_cast<size_t>(file)]; }

    /// Guards all calls below. Take it after the run's lock, which may then be dropped; never the other way round.
    Mutex& mutex() { return mutex_; }

    /// The record waits until it has been written, or a later one takes its slot.
    void addRecord(FileWrite record);
    bool hasRecords() const { return !records_.empty(); }
    /// Before a record file is emptied.
    void dropRecords(TubeFile file);

    /// Writes the waiting records, and those of the files that differ from what it wrote last. True when all `files`
    /// are on the flash.
    ///
    /// A units table, or a record file written whole (emptied), goes only in one journal with the other files: the
    /// settings in its units follow a table, and the totals start again with the logs. So a cut leaves all of them as
    /// they were or all changed; and what the battery store kept of the run before no longer applies once they
    /// changed. With `JournalEnd::Kept`, the journal of such a change stays until `endJournal`, for the run to renew
    /// its copy in the store meanwhile; a start that finds it plays it again and tells `playedChange`.
    enum class JournalEnd : u8 { Removed, Kept };
    bool write(std::vector<FileWrite> files, JournalEnd end = JournalEnd::Removed);
    void endJournal();
    /// The journal that the start played held a change of units or of the logs.
    bool playedChange() const { return playedChange_; }
    /// The next `write` skips none.
    void forgetContents() { written_ = {}; }

private:
    bool apply(const FileWrite& write) const;
    bool writeJournal(std::span<const FileWrite> files);
    bool removeJournal();
    void playJournal();

    std::array<std::string, tubeFileCount> paths_;
    std::string journalPath_;
    Mutex mutex_;
    std::vector<FileWrite> records_;
    std::array<size_t, tubeFileCount> written_{}; ///< a hash of each file's contents
    bool journalExists_ = false;
    bool playedChange_ = false;
};

} // namespace qd
