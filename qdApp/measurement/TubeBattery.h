#pragma once

#include "measurement/TubeStore.h"

#include <memory>

namespace qd {

class BatteryStore;

/// What a run has measured since its data files were saved, where a power cut cannot take it: after every second the
/// run seals its data files, as they would be written now, with the records that are not yet on the flash, into the
/// board's battery store. The next start takes that copy back in place of the files, so a cut costs at most the second
/// that was in progress, and a period or day that closed meanwhile is neither short nor closed twice.
///
/// The files stay what they were: the minute save writes them as before, and a store that holds nothing (a new
/// device, another app in the slot, a block of another layout) leaves the run to them. Used under the run's lock.
class TubeBattery {
public:
    TubeBattery();
    ~TubeBattery();

    /// `owner` tells the run and the layout of its files; a copy of another is never taken back.
    void open(u8 slot, u64 owner);
    /// Holds the newest copy for the loading that follows. False when the store has none.
    bool takeBack();
    /// The data file of the copy that is held, if it has one.
    const FileWrite* keptFile(TubeFile file) const;
    /// Ends the loading: the records of the copy that was held, which are not yet on the flash.
    std::vector<FileWrite> takeKeptRecords();
    /// The copy did not load: the run reads its files instead, and the copy is not taken again.
    void dropKept() { kept_.clear(); }
    /// Forgets what the store holds, for a run that continues nothing.
    void clear();

    /// A record on its way to the flash.
    void addRecord(FileWrite record);
    /// Marks the records that are there now; once all that were marked are on the flash, `recordsWritten` drops them.
    u64 markRecords() const { return serial_; }
    void recordsWritten(u64 mark);
    /// Those added since the mark, which did not go the usual way to the flash.
    void dropRecordsAfter(u64 mark);
    /// Before a record file is emptied.
    void dropRecords(TubeFile file);

    /// The newest copy: `dataFiles` and the records not yet written.
    void save(std::span<const FileWrite> dataFiles);

private:
    struct Unsaved {
        u64 serial;
        FileWrite record;
    };

    std::unique_ptr<BatteryStore> store_;
    u64 owner_ = 0;
    std::vector<Unsaved> unsaved_;
    u64 serial_ = 0;
    std::vector<FileWrite> kept_;
    // Kept between saves, so that a second allocates nothing for them.
    std::vector<JournalHead> heads_;
    std::vector<ConstBytes> parts_;
};

} // namespace qd
