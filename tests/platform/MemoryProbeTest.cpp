/*
 * Checks that a range counts as readable when all of its bytes are, with a readable page laid
 * directly before one that is not.
 */
#include "platform/MemoryProbe.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace qd {
namespace {

TEST(MemoryProbe, FindsTheFirstByteThatWouldFault)
{
    const size_t page = getpagesize();
    auto* pages = static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(pages + page, page, PROT_NONE);
    EXPECT_TRUE(isReadablePointer(pages, page));
    // Moved on by one, the range has its last byte in the protected page.
    EXPECT_FALSE(isReadablePointer(pages + 1, page));
    // An empty range is refused, even at a readable address.
    EXPECT_FALSE(isReadablePointer(pages, 0));
    EXPECT_FALSE(isReadablePointer(nullptr, 1));
    munmap(pages, 2 * page);
}

} // namespace
} // namespace qd
