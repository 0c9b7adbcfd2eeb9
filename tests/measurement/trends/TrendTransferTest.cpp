/*
 * Plays the host's side of trend file transfers: upload, download, list and remove, including
 * refused requests and power cuts. The fixture starts one trend with a single Float item, so its
 * ring holds five records of 8 bytes, a time and a value. run() sends a command and keeps the
 * reply and the request as the app left it, while upload() also decodes the records. Tests then
 * compare these with what the registers and files show.
 */
#include "TrendFixture.h"

namespace qd {
namespace {

using testing::ElementsAre;
using enum FileUploadMode;
using enum TransferResult;

struct TrendTransfers : test::TrendFixture {
    TrendTransfers() { start(define({item()})); }

    TransferResult run(u32 command, FileTransferRequest asked)
    {
        FileTransferContext context;
        // Copied into the member because the app may change it; the test of paths reads
        // request.path afterwards.
        request = asked;
        const TransferResult result = transfer(slot, command, context, request);
        reply = context.output.Contents();
        return result;
    }

    std::vector<float> upload(FileUploadMode mode, u32 start, u32 count)
    {
        EXPECT_EQ(run(FileTransfer::upload, {{}, mode, {}, FileUploadKind::RecordsOnly, "\\Trend\\Well", start, count}),
                  Done);
        std::vector<float> found;
        // Ten bytes come before the records, with the record count in the last four; a record's
        // value follows its 4-byte time.
        for (size_t offset = 10; offset < reply.size(); offset += 8)
            found.push_back(load<float>(reply, offset + 4));
        EXPECT_EQ(load<u32>(reply, 6), found.size());
        return found;
    }

    FileTransferRequest request;
    std::vector<u8> reply;
};

TEST_F(TrendTransfers, UploadsSelectByCountTimeAndNumber)
{
    const LocalSeconds first = nowSeconds(); // record n holds n, and is n seconds younger
    feed({1, 2});
    // Asking for more records than there are gives those that exist.
    EXPECT_THAT(upload(LatestRecords, 0, 99), ElementsAre(0, 1, 2));
    // An end of 0 leaves the window open.
    EXPECT_THAT(upload(TimeWindow, 0, 0), ElementsAre(0, 1, 2));
    feed({3, 4, 5, 6});
    // Seven records were made and the ring holds five, so 0 and 1 are gone.
    EXPECT_THAT(upload(LatestRecords, 0, 99), ElementsAre(2, 3, 4, 5, 6));
    EXPECT_THAT(upload(LatestRecords, 0, 3), ElementsAre(4, 5, 6));
    // Both ends are included, for times as for record numbers.
    EXPECT_THAT(upload(TimeWindow, first + 3, first + 5), ElementsAre(3, 4, 5));
    EXPECT_THAT(upload(TimeWindow, first + 7, 0), ElementsAre());
    // Numbers count from the trend's first record, not from the oldest one kept, so 0 to 3 finds
    // just 2 and 3.
    EXPECT_THAT(upload(RecordNumbers, 0, 3), ElementsAre(2, 3));
    EXPECT_THAT(upload(RecordNumbers, 5, UINT32_MAX), ElementsAre(5, 6));
    EXPECT_THAT(upload(RecordNumbers, 7, 9), ElementsAre());

    // With an emptied log, the upload still succeeds and carries no records.
    fileReplace("\\Trend\\log\\Well", {});
    EXPECT_THAT(upload(LatestRecords, 0, 3), ElementsAre());
}

TEST_F(TrendTransfers, ARecordLargerThanTheTransferBufferFailsTheUpload)
{
    Definition wide = define({item()});
    wide.settings.recordSize = wide.settings.definedRecordSize = 40000;
    ASSERT_EQ(download(wide), Done);
    feed({1, 2});
    // Recording itself works at this size, which leaves the upload's buffer as the reason for the
    // failure.
    ASSERT_EQ(regFloat({slot, 1, 1}), 2);
    EXPECT_EQ(run(FileTransfer::upload, {.path = "\\Trend\\Well", .count = 1}), UploadFailed);
}

TEST_F(TrendTransfers, AnUploadOfTheFolderSendsItsDefaultTrendWithTheDefinition)
{
    feed({1, 2});
    ASSERT_EQ(run(FileTransfer::upload, {.path = "\\Trend\\", .count = 2}), Done);
    // The transfer head of 25 bytes, the definition file without the 3 bytes it shares with that
    // head, one item and two records.
    ASSERT_EQ(reply.size(), 25u + 81 + 67 + 2 * 8);
    EXPECT_EQ(textIn(reply), "\\Trend\\Well");
    EXPECT_EQ(load<u32>(reply, 22 + 68), 2u);
    EXPECT_EQ(load<float>(reply, reply.size() - 4), 2);
}

TEST_F(TrendTransfers, CurrentValuesComeByNameOrByMapRow)
{
    // No step follows, so 42 can appear in the reply only if the request itself samples the
    // source.
    writeRegFloat({values, 0, 0}, 42);
    ASSERT_EQ(run(FileTransfer::upload, {.kind = FileUploadKind::CurrentValues, .path = "\\Trend\\well"}), Done);
    EXPECT_THAT(std::span(reply).first(10), ElementsAre(10, 129, 8, 0, 0, 0, 1, 0, 0, 0));
    EXPECT_EQ(load<float>(reply, 14), 42);

    std::vector<u8> record(8);
    // An unassigned row gives no bytes, but asking for it creates the map file.
    EXPECT_EQ(readAppRecord(slot, 245, 3, record), 0u);
    EXPECT_EQ(fileSizeOf("\\Trend\\Cfg\\TrendMap.cfg"), 808u);
    writeRegString({slot, 246, 3}, "Well");
    EXPECT_EQ(readAppRecord(slot, 245, 3, record), 8u);
    EXPECT_EQ(load<float>(record, 4), 42);
    EXPECT_EQ(readRegisterAs<RegText>({slot, 246, 32}), std::nullopt);
}

TEST_F(TrendTransfers, ADownloadKeepsTheRecordsOnlyWhileTheLayoutStays)
{
    // The flag tells whether the change keeps the records. Those that alter the layout, down to a
    // single flag bit, start an empty log.
    const std::pair<std::function<void(Definition&)>, bool> cases[] = {
        {[](Definition& d) { d.settings.postTriggerRecords = 9; }, true},
        {[](Definition& d) { d.settings.layoutId = 1; }, false},
        {[](Definition& d) { d.settings.flags |= 0x80; }, false},
        {[](Definition& d) { d.settings.capacity = 6; }, false},
        {[](Definition& d) { d.items.resize(d.settings.itemCount = 3); }, false},
    };
    for (const auto& [change, keeps] : cases) {
        Definition definition = define({item()});
        // Brings back the plain definition after the change of the case before.
        download(definition);
        EXPECT_EQ(fileSizeOf("\\Trend\\Well"), 84u + 67);
        feed({7, 7, 7});
        change(definition);
        EXPECT_EQ(download(definition), Done);
        feed({8});
        // Age 2 is the record just before the 8: a 7 if the log was kept, otherwise 0.
        EXPECT_EQ(regFloat({slot, 1, 2}), keeps ? 7 : 0);
    }
}

// Repeats one download with the power cut after 0, 1, 2 and more writes, until a run completes
// uncut, so each write is tried as the breaking point. Whatever the moment, the definition, the
// log's size and the newest record must belong together.
TEST_F(TrendTransfers, APowerCutInADownloadLeavesTheOldTrendOrTheNew)
{
    for (const bool keeps : {true, false}) {
        Definition changed = keeps ? define({item()}) : define({item(), item()});
        // The new definition is stopped so that no fresh record covers what the log held after the
        // cut.
        changed.settings.stateSource.operand = static_cast<u32>(TrendMode::Stopped);
        bool wasCut = true;
        for (u32 writes = 0; wasCut; ++writes) {
            SCOPED_TRACE(testing::Message() << "keeps " << keeps << ", writes " << writes);
            run(FileTransfer::remove, {.path = "\\Trend\\Well"});
            Definition old = define({item()});
            old.settings.stateSource = input(1);
            download(old);
            writeRegFloat({values, 0, 1}, 1);
            feed({7, 7, 7});
            // Stops the old trend; the newest record then remains a 7 up to the cut.
            writeRegFloat({values, 0, 1}, 0);
            device.restart();

            fileSystem().faults().cutPowerAfter(writes);
            FileTransferContext context{.targetPath = "\\Trend\\Well"};
            receive(context, changed);
            FileTransferRequest request;
            // Called directly because transfer() expects an answer of 82, which a cut download
            // does not give.
            FileTransfer call(context, request);
            const u32 answered = requestRegister(slot, 255, FileTransfer::download, call);
            // Asked before the test cuts the power itself, so it tells of the planned cut alone.
            wasCut = fileSystem().faults().powerIsCut();
            // A download that the cut cut short is not answered as taken.
            EXPECT_EQ(answered, wasCut ? 0u : 82u);
            device.cutPower();
            device.boot();
            fileReplace("\\Trend\\Other", {}); // has the folder listed again
            device.step();
            fileDelete("\\Trend\\Other");

            // The file size reveals which definition survived. When only the state source changed,
            // both have one item, and the 7s must be there either way.
            const bool hasNewLayout = fileSizeOf("\\Trend\\Well") == 84 + 2 * 67;
            EXPECT_EQ(regU8({slot, 243, 0}), hasNewLayout ? 2 : 1);
            EXPECT_EQ(fileSizeOf("\\Trend\\log\\Well"), hasNewLayout ? 5 * 12u : 5 * 8u);
            EXPECT_EQ(regFloat({slot, 1, 1}), hasNewLayout ? 0 : 7);
        }
    }
}

TEST_F(TrendTransfers, ABadDownloadLeavesTheTrendAsItWas)
{
    // The size claimed by the head, the bytes really supplied, and the answer. 0xFFFC is the
    // 16-bit complement of 3, while 107 is not that of 107; both heads are refused. A claim of 200
    // with 100 bytes present runs short, 200 without the last mark is unfinished, and 50 bytes
    // cannot hold a definition.
    const struct {
        TransferBlockHead head;
        size_t data;
        TransferResult result;
    } cases[] = {
        {{107, 107, {}, 1}, 100, BadBlock},
        {{3, 0xFFFC, {}, 1}, 100, BadBlock},
        {TransferBlockHead::of(32768, true), 100, BadBlock},
        {TransferBlockHead::of(24, true), 24, BadBlock},
        {TransferBlockHead::of(200, true), 100, BufferFailed},
        {TransferBlockHead::of(200, false), 200, NoLastBlock},
        {TransferBlockHead::of(50, true), 50, HeaderFailed},
    };
    feed({1});
    for (const auto& c : cases) {
        FileTransferContext context{.blocksReceived = 1, .targetPath = "\\Trend\\Well"};
        context.input.WriteValue(c.head);
        context.input.Write(std::vector<u8>(c.data));
        EXPECT_EQ(transfer(slot, FileTransfer::download, context, request), c.result);
    }
    // No step ran during the transfers, so 2 directly follows 1 if the trend is untouched.
    feed({2});
    EXPECT_THAT(logged(), ElementsAre(0, 1, 2));
}

TEST_F(TrendTransfers, OnlyFilesDirectlyInTheTrendFolderCanBeReached)
{
    // Covers other folders, subfolders, parent steps, forward slashes, a wildcard, a bare name and
    // a folder whose name merely begins alike.
    for (const char* path : {"\\appTable.cfg", "\\Trend\\..\\appTable.cfg", "/Trend/log/Well", "\\Trend\\log",
                             "\\Trend2\\Well", "\\Trend\\W*", "\\..\\Flash\\x", "Well", "\\Trend\\..\\ws\\Well"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(download(define({item()}), path), CannotCreate);
        for (const u32 command : {FileTransfer::list, FileTransfer::upload, FileTransfer::remove})
            EXPECT_EQ(run(command, {.path = path}), NoSuchFile);
        EXPECT_EQ(run(FileTransfer::upload, {.kind = FileUploadKind::CurrentValues, .path = path}), UploadFailed);
    }
    // Plain bytes of the size that a real request answers with are not taken as one, for reading
    // or writing.
    std::vector<u8> raw(82, 0x41);
    EXPECT_EQ(readRegister(slot, 255, 0, raw) + writeRegister(slot, 255, 3, raw), 0u);

    ASSERT_EQ(run(FileTransfer::list, {.path = "\\trend\\"}), Done);
    ASSERT_EQ(reply.size(), 8u + 67);
    EXPECT_EQ(textIn(Bytes(reply).subspan(8 + 25)), "Casing");
    EXPECT_EQ(run(FileTransfer::remove, {.path = "\\Trend\\Well"}), Done);
    // Removing a file leaves its folder in the request's path.
    EXPECT_EQ(request.path, "\\Trend");
    EXPECT_EQ(run(FileTransfer::remove, {.path = "\\Trend\\Well"}), NoSuchFile);
}

} // namespace
} // namespace qd
