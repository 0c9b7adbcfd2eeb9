#pragma once

#include "platform/FileSystem.h"

namespace qd {

/// The reply to a record request, or the data that came with one. It lives in memory while it is small and moves to a
/// file in "\Temp" when it outgrows that; the file goes with the buffer. One thread at a time.
class CSpillBuffer {
public:
    static constexpr u32 memoryLimit = 65536;

    CSpillBuffer() = default;
    ~CSpillBuffer();
    CSpillBuffer(const CSpillBuffer&) = delete;
    CSpillBuffer& operator=(const CSpillBuffer&) = delete;

    /// At the position, which moves on. Returns the bytes written: fewer than given when the flash is full.
    size_t Write(ConstBytes data);
    /// From the position, which moves on. Returns the bytes read.
    size_t Read(Bytes into);

    /// True when the whole value was moved.
    template <Stored T>
    bool WriteValue(const T& value)
    {
        return Write(bytesOf(value)) == sizeof value;
    }
    template <Stored T>
    bool ReadValue(T& value)
    {
        return Read(writableBytesOf(value)) == sizeof value;
    }

    /// A position beyond the data means its end. In memory, one beyond `memoryLimit` is refused.
    bool Seek(u32 position);
    u32 Tell() const { return position_; }
    u32 Size() const;
    bool HasSpilled() const { return static_cast<bool>(file_); }

    /// Everything that was written. Leaves the position alone.
    std::vector<u8> Contents();

private:
    bool Spill();

    std::vector<u8> memory_;
    u32 position_ = 0;
    File file_;
    std::string path_;
};

} // namespace qd
