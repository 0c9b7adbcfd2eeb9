/*
 * Brings a run's closed records and file saves to the flash, where needed through one journal that
 * the next start can finish after a power cut. Records queue in memory until `TubeStore::write`
 * puts them and the changed files into the journal, applies them to their own files and deletes
 * the journal. `open` has to come first, since it sets the paths and plays a journal left from
 * before. `TubeFileSet` builds the contents that `write` takes, and `TubeFileReader` walks the
 * same layout back.
 */
#include "measurement/TubeStore.h"

#include "qdCommon/Files.h"

#include <algorithm>
#include <bit>

namespace qd {
namespace {

// Indexed by `TubeFile`, without its last value, the units table. CFG, DAT and VOL occur twice, so
// only the stem chosen in `open` keeps those files apart.
constexpr std::string_view extensions[tubeFileCount - 1] = {"CFG", "DAT", "VOL", "CFG", "DAT",
                                                            "VOL", "DPR", "LPR", "ELR", "FPV"};
constexpr std::string_view unitsTableName = "Default.usf";

// Packed to 1 + 4 + 4 = 9 bytes, the size of `JournalHead`; padding would break the cast between
// them.
struct [[gnu::packed]] JournalEntry {
    TubeFile file;
    u32 offset;
    u32 length;
};

void append(std::vector<u8>& to, ConstBytes bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

/// A write that only a journal may carry together with the files saved beside it.
bool mustGoTogether(const FileWrite& write)
{
    // A record that goes into its slot has a real offset and may be written alone.
    const bool wholeLog = write.offset == FileWrite::wholeFile &&
                          (write.file == TubeFile::DailyRecords || write.file == TubeFile::LogRecords ||
                           write.file == TubeFile::EventRecords);
    return wholeLog || write.file == TubeFile::UnitsTable;
}

size_t hashOf(const FileWrite& file)
{
    return std::hash<std::string_view>{}({reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()});
}

} // namespace

JournalHead journalHeadOf(const FileWrite& write)
{
    static_assert(sizeof(JournalEntry) == sizeof(JournalHead));
    return std::bit_cast<JournalHead>(JournalEntry{write.file, write.offset, static_cast<u32>(write.bytes.size())});
}

void appendJournalEntry(std::vector<u8>& journal, const FileWrite& write)
{
    append(journal, journalHeadOf(write));
    append(journal, write.bytes);
}

std::vector<FileWrite> journalEntries(ConstBytes journal)
{
    std::vector<FileWrite> writes;
    for (ConstBytes left = journal; left.size() >= sizeof(JournalEntry);) {
        const auto entry = load<JournalEntry>(left);
        left = left.subspan(sizeof entry);
        // The head is already taken off `left`, so the length is compared with the bytes that can
        // follow: a head that claims 20 with 12 left ends the list, and the writes before it still
        // count. The file number is checked because `apply` uses it as an index.
        if (static_cast<size_t>(entry.file) >= tubeFileCount || entry.length > left.size())
            break;
        writes.push_back({entry.file, entry.offset, {left.begin(), left.begin() + entry.length}});
        left = left.subspan(entry.length);
    }
    return writes;
}

TubeFileSet& TubeFileSet::add(TubeFile file, u16 version)
{
    return addPlain(file).raw(bytesOf(CfgHeader3{type_, version}));
}

TubeFileSet& TubeFileSet::addPlain(TubeFile file)
{
    // Slots from `used_` on are left over from before a `restart`, and clearing them keeps their
    // capacity.
    if (used_ == files_.size())
        files_.emplace_back();
    FileWrite& write = files_[used_++];
    write.file = file;
    write.offset = FileWrite::wholeFile;
    write.bytes.clear();
    return *this;
}

TubeFileSet& TubeFileSet::raw(ConstBytes value)
{
    // Goes to the file started last, so `add` or `addPlain` must have been called since the last
    // `take` or `restart`.
    append(files_[used_ - 1].bytes, value);
    return *this;
}

TubeFileReader::TubeFileReader(std::string_view path, AppType type)
    : TubeFileReader(fileReadAll(path).value_or(std::vector<u8>()), type)
{
}

TubeFileReader::TubeFileReader(std::vector<u8> content, AppType type) : content_(std::move(content))
{
    CfgHeader3 header{};
    isOpen_ = raw(header) && header.type == type;
    // If the header does not match, the position moves to the end, where `take` fails for any
    // length. The read methods so need no check of their own.
    if (isOpen_)
        version_ = header.version;
    else
        position_ = content_.size();
}

bool TubeFileReader::rest(Bytes into)
{
    return take(into, std::min(into.size(), content_.size() - position_));
}

bool TubeFileReader::take(Bytes into, size_t length)
{
    // `position_` never passes the end of the content, so the subtraction cannot wrap.
    if (length == 0 || length > content_.size() - position_)
        return false;
    // Copies what fits but moves on by the full length, so that the next read starts in the right
    // place: a block of 40 bytes read into a value of 32 fills it and skips 8.
    copyBytes(into, ConstBytes(content_).subspan(position_, std::min(length, into.size())));
    position_ += length;
    return true;
}

void TubeStore::open(std::string_view directory, std::string_view meterName)
{
    for (size_t i = 0; i < std::size(extensions); ++i) {
        // Number 1 becomes Tube.DAT, number 4 the meter's name with DAT.
        const std::string stem(static_cast<TubeFile>(i) < TubeFile::MeterConfig ? "Tube" : meterName);
        paths_[i] = joinPath(directory, stem + '.' + std::string(extensions[i]));
    }
    paths_[static_cast<size_t>(TubeFile::UnitsTable)] = joinPath(directory, unitsTableName);
    journalPath_ = joinPath(directory, "Tube.JNL");
    playJournal();
}

void TubeStore::addRecord(FileWrite record)
{
    std::erase_if(records_,
                  [&](const FileWrite& old) { return old.file == record.file && old.offset == record.offset; });
    records_.push_back(std::move(record));
}

void TubeStore::dropRecords(TubeFile file)
{
    std::erase_if(records_, [&](const FileWrite& record) { return record.file == file; });
    // The journal may still hold the dropped records and would play them into the emptied file at
    // the next start.
    removeJournal();
}

bool TubeStore::write(std::vector<FileWrite> files, JournalEnd end)
{
    const auto lastHash = [&](const FileWrite& file) -> size_t& { return written_[static_cast<size_t>(file.file)]; };
    // A kept hash of 0 stands for unknown contents, after a failure or `forgetContents`.
    std::erase_if(files, [&](const FileWrite& file) { return hashOf(file) == lastHash(file); });

    const bool together = files.size() > 1 && std::ranges::any_of(files, mustGoTogether);
    // Without room for the journal the records still fit, in their slots. An older journal would undo them.
    const bool journalled = !files.empty() && (hasRecords() || journalExists_ || together) && writeJournal(files);
    // Nothing has been applied yet, so a change that must go together is refused as a whole, and
    // the records stay queued for the next call.
    if ((!journalled && together) || (!journalled && !removeJournal()))
        return false;

    // In order, so that a record is never on the flash without those before it in its file.
    std::array<bool, tubeFileCount> failed{};
    // After a failure the later records of the same file wait too, while other files go on: if the
    // second of three daily records fails, the second and third stay queued.
    std::erase_if(records_, [&](const FileWrite& record) {
        bool& fileFailed = failed[static_cast<size_t>(record.file)];
        fileFailed = fileFailed || !apply(record);
        return !fileFailed;
    });

    bool saved = true;
    for (const FileWrite& file : files) {
        // After the first failure the remaining files are not tried, and their hashes become 0 so
        // that the next call takes them up.
        saved = saved && apply(file);
        lastHash(file) = saved ? hashOf(file) : 0;
    }
    if (saved && !hasRecords() && !(together && end == JournalEnd::Kept))
        removeJournal();
    return saved;
}

void TubeStore::endJournal()
{
    // Waiting records may still need the journal; a later `write` removes it once they are out.
    if (!hasRecords())
        removeJournal();
}

bool TubeStore::apply(const FileWrite& write) const
{
    if (write.offset == FileWrite::wholeFile)
        return fileReplace(path(write.file), write.bytes);
    return fileWriteTo(path(write.file), write.bytes, write.offset) == write.bytes.size();
}

bool TubeStore::writeJournal(std::span<const FileWrite> files)
{
    std::vector<u8> journal;
    // Records come before files, so that playing the journal repeats the order in which `write`
    // applies them.
    for (const auto writes : {std::span<const FileWrite>(records_), files})
        for (const FileWrite& write : writes)
            appendJournalEntry(journal, write);
    const bool written = fileReplace(journalPath_, journal);
    // A failed replacement leaves the flag as it was, so `write` still knows of an older journal
    // and deletes it before it goes on.
    journalExists_ = journalExists_ || written;
    return written;
}

bool TubeStore::removeJournal()
{
    journalExists_ = journalExists_ && !fileDelete(journalPath_);
    return !journalExists_;
}

void TubeStore::playJournal()
{
    const auto journal = fileReadAll(journalPath_);
    if (!journal)
        return;
    for (const FileWrite& write : journalEntries(*journal)) {
        apply(write);
        playedChange_ = playedChange_ || mustGoTogether(write);
    }
    // Without the flag `removeJournal` would not try to delete the file. If the deletion fails,
    // the flag stays set for the next `write`.
    journalExists_ = true;
    removeJournal();
}

} // namespace qd
