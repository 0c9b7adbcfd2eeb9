/*
 * Holds each new record in memory until it is known to be on the flash, and saves it together with
 * the data files as one image. Loading goes through open, takeBack and keptFile, and ends with
 * takeKeptRecords or dropKept. While the run measures, addRecord fills the list that save seals,
 * and serial numbers tell which entries a finished flash write has covered.
 */
#include "measurement/TubeBattery.h"

#include "platform/BatteryStore.h"

#include <algorithm>
#include <string>

namespace qd {
namespace {

/// Room for the data files of the largest meter and a few hundred records that the flash did not yet take.
constexpr size_t capacity = 64 * 1024;

bool isRecord(const FileWrite& write)
{
    return write.offset != FileWrite::wholeFile;
}

} // namespace

TubeBattery::TubeBattery() = default;
TubeBattery::~TubeBattery() = default;

void TubeBattery::open(u8 slot, u64 owner)
{
    store_ = std::make_unique<BatteryStore>("slot-" + std::to_string(slot), capacity);
    owner_ = owner;
}

bool TubeBattery::takeBack()
{
    if (!store_)
        return false;
    const auto image = store_->load(owner_);
    if (image)
        kept_ = journalEntries(*image);
    return !kept_.empty();
}

const FileWrite* TubeBattery::keptFile(TubeFile file) const
{
    const auto found =
        std::ranges::find_if(kept_, [&](const FileWrite& write) { return write.file == file && !isRecord(write); });
    return found == kept_.end() ? nullptr : &*found;
}

std::vector<FileWrite> TubeBattery::takeKeptRecords()
{
    std::vector<FileWrite> records;
    for (FileWrite& write : kept_)
        if (isRecord(write))
            records.push_back(std::move(write));
    // Pointers that keptFile gave point into this list and end here.
    kept_.clear();
    return records;
}

void TubeBattery::clear()
{
    if (store_)
        store_->clear();
    unsaved_.clear();
}

void TubeBattery::addRecord(FileWrite record)
{
    // A slot that is written again, as the running day's is, holds only the newest.
    std::erase_if(unsaved_, [&](const Unsaved& old) {
        return old.record.file == record.file && old.record.offset == record.offset;
    });
    // The entry goes to the end under a new serial, so the list stays in order of age. A slot
    // rewritten after a mark of 7 gets serial 8 or more, and recordsWritten(7) keeps its newer
    // content.
    unsaved_.push_back({++serial_, std::move(record)});
}

void TubeBattery::recordsWritten(u64 mark)
{
    std::erase_if(unsaved_, [&](const Unsaved& unsaved) { return unsaved.serial <= mark; });
}

void TubeBattery::dropRecordsAfter(u64 mark)
{
    std::erase_if(unsaved_, [&](const Unsaved& unsaved) { return unsaved.serial > mark; });
}

void TubeBattery::dropRecords(TubeFile file)
{
    std::erase_if(unsaved_, [&](const Unsaved& unsaved) { return unsaved.record.file == file; });
}

void TubeBattery::save(std::span<const FileWrite> dataFiles)
{
    if (!store_)
        return;
    // Records first, oldest first, as the journal of the files has them.
    heads_.clear();
    // All heads must be in place before the first part is taken: the parts refer to them, and a
    // later push_back could move them.
    for (const Unsaved& unsaved : unsaved_)
        heads_.push_back(journalHeadOf(unsaved.record));
    for (const FileWrite& file : dataFiles)
        heads_.push_back(journalHeadOf(file));
    parts_.clear();
    const auto addPart = [&](const FileWrite& write) {
        // Two parts go in per entry, so with four present the next head is heads_[2]. The loops
        // below must run in the same order as those above.
        parts_.push_back(heads_[parts_.size() / 2]);
        parts_.push_back(write.bytes);
    };
    for (const Unsaved& unsaved : unsaved_)
        addPart(unsaved.record);
    for (const FileWrite& file : dataFiles)
        addPart(file);
    store_->save(owner_, parts_);
}

} // namespace qd
