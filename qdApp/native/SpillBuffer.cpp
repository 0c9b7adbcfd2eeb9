/*
 * Keeps a growing run of bytes in a vector and moves it to a temporary file at the first write
 * that would end past `memoryLimit`. An open `file_` is the switch that reads, writes and seeks
 * test, and one position serves both homes, so the move does not disturb it.
 */
#include "native/SpillBuffer.h"

#include "platform/Board.h"

#include <algorithm>

namespace qd {
namespace {

/// Numbers start again with every start, so a file that a power cut left behind is overwritten in its turn.
struct SpillFileNumbers {
    std::atomic<u32> next = 0;
};

} // namespace

CSpillBuffer::~CSpillBuffer()
{
    file_.close();
    if (!path_.empty())
        fileSystem().remove(path_);
}

size_t CSpillBuffer::Write(ConstBytes data)
{
    const size_t end = position_ + data.size();
    // A write that ends at 65536 stays in memory; one that ends at 65537 spills first. When that
    // fails, nothing is written and the position stays.
    if (!file_ && end > memoryLimit && !Spill())
        return 0;

    size_t written = 0;
    if (file_) {
        written = file_.writeAt(position_, data);
    } else {
        // Overwriting inside the data keeps its tail: 3 bytes at position 4 of 10 end at 7, and
        // the size stays 10.
        memory_.resize(std::max(memory_.size(), end));
        written = copyBytes(Bytes(memory_).subspan(position_), data);
    }
    position_ += static_cast<u32>(written);
    return written;
}

size_t CSpillBuffer::Read(Bytes into)
{
    const size_t count = std::min<size_t>(into.size(), Size() - position_);
    const size_t read =
        file_ ? file_.readAt(position_, into.first(count)) : copyBytes(into, Bytes(memory_).subspan(position_, count));
    position_ += static_cast<u32>(read);
    return read;
}

bool CSpillBuffer::Seek(u32 position)
{
    if (!file_ && position > memoryLimit)
        return false;
    position_ = std::min(position, Size());
    return true;
}

u32 CSpillBuffer::Size() const
{
    return file_ ? file_.size() : static_cast<u32>(memory_.size());
}

std::vector<u8> CSpillBuffer::Contents()
{
    if (!file_)
        return memory_;
    std::vector<u8> all(Size());
    all.resize(file_.readAt(0, all));
    return all;
}

bool CSpillBuffer::Spill()
{
    // Kept after a failed attempt, so the next one takes the same name and the destructor still
    // removes what was left.
    if (path_.empty())
        path_ = "\\Temp\\Spill" + std::to_string(board().part<SpillFileNumbers>().next++) + ".tmp";
    if (fileSystem().replace(path_, memory_))
        file_ = fileSystem().open(path_);
    // Assigning a new vector gives up the allocation, which `clear()` would keep.
    if (file_)
        memory_ = std::vector<u8>();
    return HasSpilled();
}

} // namespace qd
