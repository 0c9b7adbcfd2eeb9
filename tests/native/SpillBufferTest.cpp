/*
 * Checks that a buffer which moves from memory to a file once it outgrows its limit behaves the
 * same on both sides of that move.
 */
#include "native/Requests.h"

#include "platform/Board.h"
#include "support/Folders.h"

#include <gtest/gtest.h>
#include <numeric>

namespace qd {
namespace {

struct SpillBufferTest : testing::Test {
    test::TempFolder folder;
    // Declared after the folder it works in, so it is destroyed first.
    Board device{{.root = folder.path(), .speed = BoardOptions::stepped}};
};

TEST_F(SpillBufferTest, AHeadIsRewrittenInPlaceBeforeAndAfterTheSpill)
{
    // With the 4-byte head, the middle sizes make exactly the limit, which stays in memory, and
    // one byte more, which spills.
    for (const size_t size : {100u, CSpillBuffer::memoryLimit - 4, CSpillBuffer::memoryLimit - 3, 200'000u}) {
        std::vector<u8> expected(4 + size);
        std::iota(expected.begin(), expected.end(), u8{0});
        CSpillBuffer buffer;
        ASSERT_TRUE(buffer.WriteValue(u32{0}));
        ASSERT_EQ(buffer.Write(Bytes(expected).subspan(4)), size);
        EXPECT_EQ(buffer.HasSpilled(), expected.size() > CSpillBuffer::memoryLimit);

        const u32 end = buffer.Tell();
        // In little-endian order this value is 0, 1, 2, 3, the start of the expected bytes.
        ASSERT_TRUE(buffer.Seek(0) && buffer.WriteValue(u32{0x03020100}) && buffer.Seek(end - 2));
        u8 tail[8];
        EXPECT_EQ(buffer.Read(tail), 2u);
        EXPECT_EQ(tail[1], expected.back());
        EXPECT_EQ(buffer.Contents(), expected);
    }
    // Each buffer is gone by now, and its file with it.
    EXPECT_TRUE(fileSystem().list("\\Temp").empty());
}

TEST_F(SpillBufferTest, PositionsStayWithinTheData)
{
    CSpillBuffer buffer;
    buffer.WriteValue(u32{7});
    EXPECT_TRUE(buffer.Seek(1000));
    EXPECT_EQ(buffer.Tell(), 4u);
    EXPECT_FALSE(buffer.Seek(100'000));
}

TEST_F(SpillBufferTest, AFullFlashRefusesTheWriteAndKeepsTheRest)
{
    CSpillBuffer buffer;
    buffer.WriteValue(u32{7});
    fileSystem().faults().setDiskFull(true);
    // Together with the 4 bytes already held, this passes the limit and needs the flash.
    EXPECT_EQ(buffer.Write(std::vector<u8>(CSpillBuffer::memoryLimit)), 0u);
    EXPECT_EQ(buffer.Contents(), (std::vector<u8>{7, 0, 0, 0}));
}

} // namespace
} // namespace qd
