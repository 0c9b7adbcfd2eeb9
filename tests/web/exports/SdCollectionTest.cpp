/*
 * Checks the collection that the web app writes to the SD card when a command arrives in its
 * register, from the parsing of the command to the bytes in the file. A typical test steps the
 * device, writes the command, reads the file with a parser of its own and compares the sections
 * with their descriptor. That parser checks the framing as it goes, which leaves the contents to
 * the tests. Where no collection may happen, the run's newest event is examined, since a served
 * command leaves a mark there. Smaller tests call the naming, parsing and framing functions
 * directly.
 */
#include "web/exports/SdCollection.h"
#include "ExportsFixture.h"
#include "measurement/TubeDescriptors.h"
#include "measurement/TubeRecords.h"
#include "native/Requests.h"
#include "qdCommon/Files.h"
#include "sumeters/orifice/SuAga3App.h"
#include "web/events/EventFormat.h"
#include "web/exports/CollectionFile.h"

#include <fmt/format.h>
#include <map>

namespace qd::test {
namespace {

using testing::ElementsAre;
using testing::SizeIs;

/// CRC-16 with the reflected polynomial 0xA001 from seed 0, bit by bit, apart from the program's table.
u16 crc16(ConstBytes bytes)
{
    // For the single byte 0x01 the eight steps go 0xA001, 0xF001, 0xD801 and so on to 0xC0C1; no
    // bytes at all give 0.
    u16 crc = 0;
    for (const u8 byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? static_cast<u16>(crc >> 1 ^ 0xA001) : static_cast<u16>(crc >> 1);
    }
    return crc;
}

struct Chunk {
    u8 kind;
    std::vector<u8> data;
};
struct Block {
    // The count that the head claims, kept apart from the chunks found so that tests can compare
    // the two.
    u8 chunkCount;
    std::vector<Chunk> chunks;
};

/// Reads a collection file as a host would, checking every length, complement and CRC on the way.
std::vector<Block> readCollection(ConstBytes file)
{
    std::vector<Block> blocks;
    for (size_t at = 0; at < file.size();) {
        // A block's head is 27 bytes: the length 21, its complement 0xFFEA, 21 bytes that hold the
        // chunk count at offset 6, and a CRC over all before it, so 2 + 2 + 21 + 2. Near the end
        // of the file the view is cut to what is left, so that a torn head shows up in the size
        // check.
        const ConstBytes head = file.subspan(at, std::min<size_t>(27, file.size() - at));
        EXPECT_EQ(head.size(), 27u);
        EXPECT_EQ(load<u16>(head, 0), 21);
        EXPECT_EQ(load<u16>(head, 2), 0xFFEA);
        EXPECT_EQ(load<u16>(head, 25), crc16(head.first(25)));
        Block block{head[6], {}};
        at += 27;
        // Eight bytes must be left for a chunk's head; if the file ends sooner, fewer chunks come
        // back than the count says.
        for (u32 n = 0; n < block.chunkCount && at + 8 <= file.size(); ++n) {
            // The length counts the data and 4 bytes more: 912 bytes of data give 916, and the
            // chunk takes 8 + 912 + 2 = 922 bytes. The limits 5 and 4092 thus mean 1 to 4088 bytes
            // of data, so an empty chunk is an error. The CRC covers the data alone; the kind at
            // offset 7 is outside it.
            const u16 length = load<u16>(file, at);
            EXPECT_EQ(load<u16>(file, at + 2), static_cast<u16>(~length));
            EXPECT_GE(length, 5);
            EXPECT_LE(length, 4092);
            const size_t data = length - 4u;
            const ConstBytes bytes = file.subspan(at + 8, data);
            EXPECT_EQ(load<u16>(file, at + 8 + data), crc16(bytes));
            block.chunks.push_back({file[at + 7], {bytes.begin(), bytes.end()}});
            at += 8 + data + 2;
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

template <class Record>
std::optional<Record> readRecord(RegAddr address)
{
    std::array<u8, 256> buffer{};
    if (readRegister(address, buffer) < sizeof(Record))
        return std::nullopt;
    return load<Record>(buffer);
}

// Joins the chunks of one kind in file order, which undoes the cutting of long sections. Tests
// look kinds up with [], so an absent section reads as an empty one.
std::map<u8, std::vector<u8>> sectionsOf(const Block& block)
{
    std::map<u8, std::vector<u8>> sections;
    for (const Chunk& chunk : block.chunks)
        sections[chunk.kind].insert(sections[chunk.kind].end(), chunk.data.begin(), chunk.data.end());
    return sections;
}

class SdCollectionTest : public ExportsTest {
protected:
    static constexpr double volumePerHour = 36; ///< the run's 36 000 an hour, in the records' thousands

    /// Measures every second up to `end`, waking the device's threads at the end of each log period.
    void measureUntil(LocalSeconds end)
    {
        auto& meter = *getAppAs<TestMeter>(run);
        while (nowSeconds() < end) {
            // The next full hour, or the end if that comes first. On the hour itself it is the
            // hour after, so the loop moves on: at 7200 the division gives 2 and the period ends
            // at 10800.
            const LocalSeconds periodEnd = std::min<LocalSeconds>(end, (nowSeconds() / 3600 + 1) * 3600);
            // The meter gets these seconds directly while the clock stands still; the last second
            // of the period is left to the device's own step below.
            for (LocalSeconds second = nowSeconds() + 1; second < periodEnd; ++second)
                meter.OnSecond(second);
            setLocalTimeSeconds(periodEnd - 1);
            device.step();
        }
    }
    bool command(u32 index, std::string_view text)
    {
        // Index 0 makes the collection file and index 2 adds to one that exists; with no file, the
        // tests expect false from indexes 1 and 2.
        return CqdwebApp::WriteRegisterText(fmt::format("{}.0.{}", web, index), text);
    }
    TubeEventRecord newestEvent() const
    {
        return readRecord<TubeEventRecord>(glossary::meterRun::eventsByAge.in(run)).value_or(TubeEventRecord{});
    }
    static bool isCollectionMark(const TubeEventRecord& event)
    {
        // The code alone is not enough: the new value -3 tells a collection from other markers. A
        // float holds -3 exactly, so == is reliable here.
        return event.code == TubeEvent::Marker && event.newValue.as<float>() == -3.0f;
    }
};

TEST_F(SdCollectionTest, OneFileOfFramedBlocksWithTheRunsDailyVolumesAndOneCollectionEvent)
{
    writeRegString(glossary::systemApp::stationId, "Well 7 Nor");
    // Starting at midnight, with the data reset after the clock has moved, makes the first log day
    // a whole one. The two hours at the end carry the run past the close of the second.
    const LocalSeconds midnight = (nowSeconds() / secondsPerDay + 1) * secondsPerDay;
    setLocalTimeSeconds(midnight);
    getAppAs<TestMeter>(run)->ResetData();
    measureUntil(midnight + 2 * secondsPerDay + 2 * secondsPerHour);

    command(0, fmt::format("0 {}-0", run));
    const auto file = fileReadAll("\\SD Card\\web\\Well_7_N.orL", PathKind::Absolute);
    ASSERT_TRUE(file);
    const std::vector<Block> blocks = readCollection(*file);
    ASSERT_THAT(blocks, SizeIs(1));
    const Block& block = blocks[0];
    ASSERT_EQ(block.chunks.size(), block.chunkCount);
    std::vector<u8> kinds;
    // Neighbouring chunks of one kind count once, so the list shows the order of the sections
    // however many chunks they take.
    for (const Chunk& chunk : block.chunks)
        if (kinds.empty() || kinds.back() != chunk.kind)
            kinds.push_back(chunk.kind);
    auto sections = sectionsOf(block);
    const auto descriptor = load<TubeArchiveDescriptor>(sections['P']);
    EXPECT_EQ(sections['P'].size(), descriptor.length);
    // This run keeps no current-data or configuration record, and its descriptor says so.
    EXPECT_EQ(descriptor.currentDataLength, 0);
    EXPECT_EQ(descriptor.configurationLength, 0);
    EXPECT_THAT(kinds, ElementsAre('P', 'T', 'U', 'S'));
    const u16 daySize = descriptor.recordSizes.daily;
    ASSERT_EQ(sections['T'].size(), size_t{descriptor.recordsFollowing.daily} * daySize);
    ASSERT_EQ(sections['S'].size(), size_t{descriptor.recordsFollowing.event} * sizeof(TubeEventRecord));
    ASSERT_EQ(sections['U'].size(), size_t{descriptor.recordsFollowing.log} * descriptor.recordSizes.log);

    unsigned wholeDays = 0;
    for (size_t at = 0; at < sections['T'].size(); at += daySize) {
        const auto day = load<TubeDailyRecord>(sections['T'], at);
        if (day.time == 0)
            continue;
        // The run's own record of the same sequence number is the reference for what the file
        // carries.
        const auto own = readRecord<TubeDailyRecord>(glossary::meterRun::dailyRecords.next(day.sequence).in(run));
        ASSERT_TRUE(own);
        EXPECT_EQ(float{day.volume}, float{own->volume}) << day.sequence;
        // A day of full length has a volume known beforehand: 24 * 36 = 864, here to within
        // 0.0432.
        if (day.periodSeconds == secondsPerDay) {
            ++wholeDays;
            EXPECT_NEAR(day.volume, 24 * volumePerHour, 24 * volumePerHour * 50e-6);
        }
    }
    EXPECT_EQ(wholeDays, 2u);

    std::vector<std::string> marks;
    for (size_t at = 0; at < sections['S'].size(); at += sizeof(TubeEventRecord))
        if (const auto event = load<TubeEventRecord>(sections['S'], at); isCollectionMark(event))
            marks.push_back(webtext::formatTubeEventLine(event));
    // The event section already holds the mark of the collection it belongs to, so the mark must
    // be recorded before the events are read.
    ASSERT_THAT(marks, SizeIs(1));
    EXPECT_THAT(marks[0], testing::HasSubstr("Local Database Collection,,-3.000000,"));

    // A further command appends a block to the same file.
    command(2, fmt::format("0 {}-0", run));
    const auto longer = fileReadAll("\\SD Card\\web\\Well_7_N.orL", PathKind::Absolute);
    ASSERT_TRUE(longer);
    EXPECT_THAT(readCollection(*longer), SizeIs(2));
    EXPECT_TRUE(std::equal(file->begin(), file->end(), longer->begin()));
}

TEST_F(SdCollectionTest, WithoutACollectionFileNoRunIsAskedAndNoneRecordsACollection)
{
    // With no file to add to, the command must fail before the run is asked, leave no mark and
    // create nothing.
    EXPECT_FALSE(command(1, fmt::format("0 {}-0", run)));
    EXPECT_FALSE(isCollectionMark(newestEvent()));
    EXPECT_TRUE(fileSystem().list("\\SD Card\\web").empty());

    const std::string text = fmt::format("0 {}-0", run);
    EXPECT_EQ(writeRegister({web, 0, 0}, bytesOfText(text + '\0')), text.size() + 1);
    EXPECT_TRUE(isCollectionMark(newestEvent()));
    ASSERT_THAT(fileSystem().list("\\SD Card\\web"), SizeIs(1));
    // The file taken away, the next command to it asks no run either.
    const LocalSeconds marked = newestEvent().time;
    // The clock moves on, so a mark made by the next command would bear a later time than this
    // one.
    device.step();
    ASSERT_TRUE(fileDelete("\\SD Card\\web\\" + fileSystem().list("\\SD Card\\web")[0].name, PathKind::Absolute));
    EXPECT_FALSE(command(2, text));
    EXPECT_EQ(newestEvent().time, marked);
}

TEST_F(SdCollectionTest, ACommandThatCannotBeReadWholeIsRefusedAndAsksNoRun)
{
    const std::string good = fmt::format("0 {}-0", run);
    ASSERT_TRUE(command(0, good));
    ASSERT_THAT(fileSystem().list("\\SD Card\\web"), SizeIs(1));
    const std::string path = "\\SD Card\\web\\" + fileSystem().list("\\SD Card\\web")[0].name;
    const auto before = fileReadAll(path, PathKind::Absolute);
    const LocalSeconds marked = newestEvent().time;
    device.step();

    // Slot 256 + run, cut to a byte, would be the run.
    for (const std::string& bad : {fmt::format("x {}-0", run), fmt::format("0 {}-0 junk", run),
                                   fmt::format("0 {}-0 {}-", run, run), fmt::format("0 {}-0", 256 + run)}) {
        // A bad part spoils the whole command: in three of these texts the item for the run is
        // good, and still it is not served, neither by the index that makes the file nor by the
        // one that adds to it.
        for (const u32 index : {0u, 2u})
            EXPECT_EQ(writeRegister({web, 0, index}, bytesOfText(bad + '\0')), 0u) << bad << " to index " << index;
        EXPECT_EQ(fileReadAll(path, PathKind::Absolute), before) << bad;
        EXPECT_EQ(newestEvent().time, marked) << bad;
    }
}

TEST(SdCollectionFile, TheNameComesFromTheStationIdentifierAndIsOnePlainName)
{
    struct Case {
        std::string_view id, name;
    };
    // Eight characters, a dot, the next two and an L: "Well 7 Nor" gives Well_7_N.orL, and what
    // follows the tenth is dropped. The dot appears from eight characters on, the L from ten.
    // Blanks, colons and slashes of both kinds become underscores, as do the dots of "..", while
    // those in a longer name stay.
    const Case cases[] = {
        {"Well 7 Nor", "Well_7_N.orL"},
        {"Well7NorthFork", "Well7Nor.thL"},
        {"ABCDEFGH", "ABCDEFGH."},
        {"ABCDEFGHI", "ABCDEFGH.I"},
        {"abc", "abc"},
        {"..", "__"},
        {"..\\x/y:z", ".._x_y_z."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exports::collectionFileName(c.id), c.name) << c.id;
    // A short name is filled up with blanks in front: seven before abc make ten characters.
    EXPECT_EQ(exports::collectionFilePath("abc"), "\\SD Card\\web\\       abc");
}

TEST(SdCollectionCommand, NThenEachSlotAndWordBehindABlank)
{
    // A word runs from the first dash to the next blank, further dashes included. Parts that lack
    // a slot, a dash or a word are left out, as is a word of 68 characters, one more than allowed.
    // The good items are still listed, so a caller must look at wellFormed to refuse the whole.
    const auto command = exports::parseCollectionCommand("41 3-0 7-day1-day2 junk 9- -4 12-" + std::string(68, 'w'));
    EXPECT_EQ(command.n, 41);
    ASSERT_THAT(command.items, SizeIs(2));
    EXPECT_EQ(command.items[0].slot, 3);
    EXPECT_EQ(command.items[0].word, "0");
    EXPECT_EQ(command.items[1].slot, 7);
    EXPECT_EQ(command.items[1].word, "day1-day2");
    EXPECT_FALSE(command.wellFormed);
    EXPECT_THAT(exports::parseCollectionCommand("0 " + std::string(1030, ' ') + "3-0").items, SizeIs(0));

    for (const std::string& good :
         std::vector<std::string>{"0", "41 3-0", "-1  3-0 255-x ", "7 3-" + std::string(67, 'w')})
        EXPECT_TRUE(exports::parseCollectionCommand(good).wellFormed) << good;
    // 99999999999 does not fit 32 bits, and 266 lies above 255, the highest slot a byte can hold;
    // cut to a byte it would be slot 10.
    for (const std::string& bad :
         std::vector<std::string>{"", "x 3-0", "4x 3-0", "99999999999 3-0", "41 3-0 junk", "41 3-", "41 -4", "41 266-0",
                                  "41 3-" + std::string(68, 'w')})
        EXPECT_FALSE(exports::parseCollectionCommand(bad).wellFormed) << bad;
}

TEST(SdCollectionCommand, AnItemMaskSetsTheBitsOfEachNumberUpToTheFirstThatIsNone)
{
    // One number may set more than one bit: 6 and 14 together set three. Reading stops at x, so
    // the 4 behind it adds nothing, and 15 sets no bit.
    EXPECT_EQ(exports::parseItemMask(0, "0-2-13"), 0x8000u | 0x2u | 0x800000u);
    EXPECT_EQ(exports::parseItemMask(0, "6-14"), 0xC00u | 0x400000u);
    EXPECT_EQ(exports::parseItemMask(0, "3-x-4"), 0x4000u);
    EXPECT_EQ(exports::parseItemMask(0, "15"), 0u);
}

TEST(SdCollectionFile, ALongSectionIsCutIntoChunksOf4088AndTheRest)
{
    TestDevice device{[](AppCatalog&) {}};
    CSpillBuffer reply;
    std::vector<u8> data(5000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<u8>(i * 7);
    reply.Write(data);
    ASSERT_TRUE(fileReplace("\\SD Card\\one", {}, PathKind::Absolute));
    exports::appendReplyToCollection("\\SD Card\\one", reply, exports::ReplyMode::TrendFile);
    const auto file = fileReadAll("\\SD Card\\one", PathKind::Absolute);
    ASSERT_TRUE(file);
    const auto blocks = readCollection(*file);
    ASSERT_THAT(blocks, SizeIs(1));
    EXPECT_EQ(blocks[0].chunkCount, 2);
    ASSERT_THAT(blocks[0].chunks, SizeIs(2));
    EXPECT_EQ(blocks[0].chunks[0].data.size(), 4088u);
    EXPECT_EQ(blocks[0].chunks[1].data.size(), 912u);
    EXPECT_EQ(blocks[0].chunks[1].kind, exports::ChunkKind::trendFile);
    // One head of 27 bytes, two chunks with 10 bytes of framing each, and the data: 5047 bytes in
    // all.
    EXPECT_EQ(file->size(), 27u + 2 * 10 + 5000);
}

/// A server that only listens.
struct QuietServer : WebServerControl {
    void startWebServer() override {}
    void closePorts() override {}
    void reopenPorts() override {}
    void webServerSetConnectionMode(bool) override {}
};

TEST(SdCollectionOfAnOrificeRun, CarriesItsDescriptorCurrentDataAndConfigurationInWholeChunks)
{
    // Declared before the device, so that the server outlives the web app that is given a
    // reference to it.
    QuietServer server;
    TestDevice device{[&server](AppCatalog& catalog) {
        addSystemApps(catalog);
        addCommApps(catalog);
        addOrificeApps(catalog);
        catalog.makers[AppType::Web] = [&server](const AppSetup& setup) {
            return std::make_unique<CqdwebApp>(setup, server);
        };
    }};
    exports::installWebExports();
    const u8 web = device.addApp(AppType::Web);
    const u8 run = device.addApp(AppType::OrificeRun);
    device.step(5);
    writeRegString(glossary::systemApp::stationId, "abc");
    CqdwebApp::WriteRegisterText(fmt::format("{}.0.0", web), fmt::format("0 {}-0", run));

    // The identifier is kept as ten characters, blanks behind.
    const auto file = fileReadAll("\\SD Card\\web\\ABC_____.__L", PathKind::Absolute);
    ASSERT_TRUE(file);
    const auto blocks = readCollection(*file);
    ASSERT_THAT(blocks, SizeIs(1));
    EXPECT_EQ(blocks[0].chunks.size(), blocks[0].chunkCount);
    auto sections = sectionsOf(blocks[0]);
    const auto descriptor = load<TubeArchiveDescriptor>(sections['P']);
    EXPECT_EQ(sections['P'].size(), descriptor.length);
    // Unlike the test meter, this run has both records, so Q and R must be there and, joined from
    // their chunks, be exactly as long as the descriptor says.
    EXPECT_GT(descriptor.currentDataLength, 0);
    EXPECT_EQ(sections['Q'].size(), descriptor.currentDataLength);
    EXPECT_GT(descriptor.configurationLength, 0);
    EXPECT_EQ(sections['R'].size(), descriptor.configurationLength);
    EXPECT_EQ(sections['S'].size(), size_t{descriptor.recordsFollowing.event} * sizeof(TubeEventRecord));
    device.shutDown();
}

/// A trend app that notes each upload asked of it and answers it with the name asked for, for a few files.
class NotingTrends : public CqdBaseApp {
public:
    explicit NotingTrends(const AppSetup& setup) : CqdBaseApp(setup)
    {
        SetIdentity(AppType::Trend, 1);
        CreateAppDir("Noting");
    }
    u32 ServeRequest(u32 array, u32 index, RegisterRequest& request) override
    {
        auto* const transfer = dynamic_cast<FileTransfer*>(&request);
        // Anything but an upload is answered with 0; the cast gives null for a request of another
        // type.
        if (array != 255 || index != FileTransfer::upload || !transfer)
            return 0;
        // Noted before the answer is chosen, so the test sees refused names as well. A refusal
        // shows in the result alone, as the return value is the same for both outcomes.
        asked.push_back(transfer->request);
        const std::string name(transfer->request.path.view());
        transfer->result = TransferResult::NoSuchFile;
        if (name.starts_with("\\TREND\\")) {
            transfer->context.output.Write(bytesOfText(name));
            transfer->result = TransferResult::Done;
        }
        return 82;
    }

    // Static because the catalogue makes the app and the test reads the list through the class; it
    // must be cleared before use.
    static inline std::vector<FileTransferRequest> asked;
};

TEST(SdCollectionOfTrends, EachPlainNameOfTheWordIsOneUploadAndOneBlock)
{
    QuietServer server;
    TestDevice device{[&server](AppCatalog& catalog) {
        addSystemApps(catalog);
        catalog.add<NotingTrends>(AppType::Trend);
        catalog.makers[AppType::Web] = [&server](const AppSetup& setup) {
            return std::make_unique<CqdwebApp>(setup, server);
        };
    }};
    exports::installWebExports();
    const u8 web = device.addApp(AppType::Web);
    const u8 trends = device.addApp(AppType::Trend);
    NotingTrends::asked.clear();
    // The word is cut at its dashes into three names, of which ..\x is no plain one and is passed
    // over. The 41 comes back as the start of the time window.
    CqdwebApp::WriteRegisterText(fmt::format("{}.0.0", web), fmt::format("41 {}-Daily-..\\x-Hourly", trends));

    ASSERT_THAT(NotingTrends::asked, SizeIs(2));
    for (const FileTransferRequest& request : NotingTrends::asked) {
        EXPECT_EQ(request.mode, FileUploadMode::TimeWindow);
        EXPECT_EQ(request.kind, FileUploadKind::DefinitionAndRecords);
        EXPECT_EQ(request.start, 41u);
        EXPECT_EQ(request.count, 0xFFFFFFFFu);
    }
    EXPECT_EQ(NotingTrends::asked[0].path.view(), "\\TREND\\Daily");
    EXPECT_EQ(NotingTrends::asked[1].path.view(), "\\TREND\\Hourly");

    const auto files = fileSystem().list("\\SD Card\\web");
    ASSERT_THAT(files, SizeIs(1));
    const auto file = fileReadAll("\\SD Card\\web\\" + files[0].name, PathKind::Absolute);
    ASSERT_TRUE(file);
    const auto blocks = readCollection(*file);
    ASSERT_THAT(blocks, SizeIs(2));
    EXPECT_EQ(blocks[1].chunkCount, 1);
    ASSERT_THAT(blocks[1].chunks, SizeIs(1));
    EXPECT_EQ(blocks[1].chunks[0].kind, exports::ChunkKind::trendFile);
    EXPECT_EQ(std::string(blocks[1].chunks[0].data.begin(), blocks[1].chunks[0].data.end()), "\\TREND\\Hourly");

    // The word "0" asks once, for the name that the request carries by default, which no trend app keeps.
    NotingTrends::asked.clear();
    CqdwebApp::WriteRegisterText(fmt::format("{}.0.2", web), fmt::format("0 {}-0", trends));
    ASSERT_THAT(NotingTrends::asked, SizeIs(1));
    EXPECT_EQ(NotingTrends::asked[0].start, 0u);
    // The refused upload adds no block, so there are still the two from before.
    EXPECT_THAT(readCollection(*fileReadAll("\\SD Card\\web\\" + files[0].name, PathKind::Absolute)), SizeIs(2));
    device.shutDown();
}

TEST(SdCollectionFile, AnAnalysersRecordsBecomeChunksOfTheirKindAndTheHeadCountsThem)
{
    TestDevice device{[](AppCatalog&) {}};
    CSpillBuffer reply;
    // An analyser's record has a head of 12 bytes, with the length at offset 0 and the kind at
    // offset 11. As in a chunk, the length is that of the data and 4 more: 6 + 4 = 10.
    const auto record = [&reply](u32 length, u8 kind, std::vector<u8> data) {
        u8 head[12]{};
        store(head, length);
        head[11] = kind;
        reply.Write(head);
        reply.Write(data);
    };
    record(10, 0x41, {1, 2, 3, 4, 5, 6});
    record(4, 0x42, {});
    record(7, 0x43, {7, 8, 9});
    ASSERT_TRUE(fileReplace("\\SD Card\\two", {}, PathKind::Absolute));
    exports::appendReplyToCollection("\\SD Card\\two", reply, exports::ReplyMode::Analyser);
    const auto blocks = readCollection(*fileReadAll("\\SD Card\\two", PathKind::Absolute));
    ASSERT_THAT(blocks, SizeIs(1));
    // Three records give two chunks: the one without data, of length 4, is neither written nor
    // counted, in keeping with the least chunk length of 5.
    EXPECT_EQ(blocks[0].chunkCount, 2);
    ASSERT_THAT(blocks[0].chunks, SizeIs(2));
    EXPECT_EQ(blocks[0].chunks[0].kind, 0x41);
    EXPECT_THAT(blocks[0].chunks[0].data, ElementsAre(1, 2, 3, 4, 5, 6));
    EXPECT_EQ(blocks[0].chunks[1].kind, 0x43);
    EXPECT_THAT(blocks[0].chunks[1].data, ElementsAre(7, 8, 9));
}

} // namespace
} // namespace qd::test
