/*
 * Checks how control apps keep settings and tables in files of tagged records, and that files
 * written with other lengths or entry widths still load.
 */
#include "comm/CommApps.h"
#include "control/TableFile.h"
#include "framework/AppTable.h"
#include "qdCommon/Files.h"
#include "support/TestDevice.h"

#include <gmock/gmock.h>

namespace qd {
namespace {

using testing::ElementsAre;

struct ControlFiles : testing::Test {
    test::TestDevice device{addCommApps};
    const AppRef app = getApp(device.addApp(AppType::HoldingRegisters));
};

TEST_F(ControlFiles, TaggedRecordsOfOtherLengthsAndTagsAreReadAsFarAsTheyFit)
{
    u8 longer[] = {1, 2, 3}, unknown[] = {4}, shorter[] = {5};
    File file = fileCreate("Records.cfg");
    ASSERT_TRUE(writeTaggedRecords(file, {{{recordTagMark | 1, longer}, {9, unknown}, {2, shorter}}}));
    file.writeValue(TaggedRecordHeader{9, 0, 0xFFFFFFF9}); // would lead back to itself
    file.close();

    u8 first[] = {0, 0}, second[] = {7, 7};
    file = fileOpen("Records.cfg");
    // A tag matches with or without recordTagMark on either side. The 3-byte record is cut to the
    // 2 bytes of first, and the 1-byte record leaves the 7 in second as it was.
    EXPECT_EQ(readTaggedRecords(file, {{{1, first}, {recordTagMark | 2, second}}}).size(), 4u);
    EXPECT_THAT(first, ElementsAre(1, 2));
    EXPECT_THAT(second, ElementsAre(5, 7));
}

TEST_F(ControlFiles, AResizedTableKeepsItsEntriesAndItsFileFollows)
{
    constexpr TableFile file{.name = "Log.cfg", .extraEntries = 1};
    std::vector<u16> log;
    // The extra entry comes on top of the size asked for: 2 gives three entries, and 1 below keeps
    // two of them.
    file.resize(*app, log, 2);
    log = {1, 2, 3};
    file.resize(*app, log, 1);
    EXPECT_THAT(*fileReadAll(app->MakeAppPath(file.name)),
                ElementsAre(10, 1, 0, 1, 0, 0, 0, 0x80, 2, 0, 4, 0, 0, 0, 1, 0, 2, 0));

    std::vector<u32> wider;
    // The file holds 2-byte entries, which are widened to u32 on loading. The third entry is new
    // and takes the fill value 9.
    file.resize(*app, wider, 2, 9u);
    EXPECT_THAT(wider, ElementsAre(1, 2, 9));
    EXPECT_FALSE((TableFile{.name = file.name, .tag = 0x81}.load(*app, wider)));

    file.resize(*app, wider, 0);
    EXPECT_FALSE(fileExists(app->MakeAppPath(file.name)));
}

} // namespace
} // namespace qd
