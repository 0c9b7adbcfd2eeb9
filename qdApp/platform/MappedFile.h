#pragma once

#include "platform/Bytes.h"

#include <string>

namespace qd::host {

/// A host file as memory, shared with the file: what is stored there outlives the process without a system call, and
/// is in the file when the process is killed. Private to the platform.
class MappedFile {
public:
    /// Makes the file when it is missing and grows it to `size` bytes; bytes that were there stay.
    MappedFile(const std::string& hostPath, size_t size);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    /// Empty when the file could not be made or mapped.
    Bytes bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

} // namespace qd::host
