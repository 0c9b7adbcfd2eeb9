#include "platform/Memory.h"

#include "platform/Board.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <malloc.h>

namespace qd {
namespace {

constexpr u64 largestVolume = 1 << 30;

u64 heapBytesInUse()
{
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
}

u64 bytesBelow(const std::string& folder)
{
    u64 total = 0;
    for (const FileInfo& entry : fileSystem().list(folder))
        total += entry.isDirectory() ? bytesBelow(folder + '\\' + entry.name) : entry.size;
    return total;
}

u64 storeBytesInUse()
{
    return bytesBelow("\\qdData");
}

u64 bytesLeft(u64 pages, u64 used)
{
    return pages * Memory::pageSize - std::min(pages * Memory::pageSize, used);
}

} // namespace

bool Memory::setStorePages(s64 pages)
{
    if (pages < 0 || pages > pageCount || bytesLeft(pages, storeBytesInUse()) == 0 ||
        bytesLeft(pageCount - pages, heapBytesInUse()) == 0)
        return false;
    storePages_ = static_cast<u32>(pages);
    return true;
}

u32 Memory::freeProgramBytes() const
{
    return static_cast<u32>(bytesLeft(pageCount - storePages_, heapBytesInUse()));
}

u32 Memory::freeStoreBytes() const
{
    return static_cast<u32>(std::min(bytesLeft(storePages_, storeBytesInUse()), fileSystem().space().free));
}

Memory& memory()
{
    return board().part<Memory>();
}

std::optional<u32> freeVolumeBytes(std::string_view folder)
{
    if (!fileSystem().info(folder))
        return std::nullopt;
    return static_cast<u32>(std::min(fileSystem().space().free, largestVolume));
}

} // namespace qd
