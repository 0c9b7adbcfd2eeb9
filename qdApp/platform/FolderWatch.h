#pragma once

#include "platform/Stream.h"

#include <string>

/// \file
/// The host's notifications of changes to a folder of the device, so that a reader of its files need not look at the
/// folder again and again.

namespace qd {

/// Watches one folder, not its subfolders. One thread at a time.
class FolderWatch {
public:
    explicit FolderWatch(std::string folder);
    /// A folder of the host outside the device, such as the board's own, and in it only the entry of that name: a
    /// reader of one file there is not told of the others.
    static FolderWatch onHost(std::string hostFolder, std::string entry);

    /// True when an entry of the folder may have been added, removed or written since the last call. Also true while
    /// the folder cannot be watched (it is missing, or the host has no watches to spare): then only a look can tell,
    /// and the next call tries to watch again. Never blocks.
    bool mayHaveChanged();
    /// The host's descriptor that becomes readable at a change, once the folder is watched; -1 while it is not.
    int readableOnChange() const { return watching_ ? notifications_.number() : -1; }

private:
    bool watch();
    bool drain();

    std::string folder_;
    std::string entry_;
    bool onHost_ = false;
    Descriptor notifications_;
    bool watching_ = false;
};

} // namespace qd
