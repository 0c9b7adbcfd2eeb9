#pragma once

#include "platform/Flash.h"
#include "platform/HostFolder.h"

namespace qd {

/// What stands behind a `File`; private to the platform.
struct File::Open {
    /// A file from `create` is a draft: it lies beside its target under a name that no path can spell.
    struct Draft {
        host::Folder folder;
        std::string name;
        std::string targetName;
        std::mutex& namesMutex;
        bool spoilt = false;
    };

    host::Flash& flash;
    host::Descriptor descriptor;
    std::string hostPath;
    bool writable = false;
    std::optional<Draft> draft;
    u32 position = 0;
    std::optional<LocalSeconds> writtenAt; ///< not yet stamped on the host's file

    /// Runs `change` on the bytes `from` to `to` if the flash lets it, and answers whether it succeeded.
    template <class Change>
    bool modify(host::Flash::Change kind, u64 from, u64 to, Change change);
    void stamp();
    bool putDraftInPlace();
    void dropDraft();
};

} // namespace qd
