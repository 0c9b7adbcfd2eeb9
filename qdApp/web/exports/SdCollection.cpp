/*
 * Collects the logged data of apps into one file by building request packets, processing them
 * within the device and appending the replies. A command is parsed into a number and items of slot
 * and word; each item goes to the collector for its app's type, which fills a request buffer, has
 * it processed and adds what comes back. CreateCollectionFile has to come first, since
 * RunCollection does nothing unless the file exists.
 */
#include "web/exports/SdCollection.h"

#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "measurement/local/LocalRequests.h"
#include "qdCommon/Files.h"
#include "qdCommon/Text.h"
#include "system/SystemRegisters.h"
#include "web/exports/CollectionFile.h"

#include <algorithm>
#include <fmt/format.h>
#include <limits>

namespace qd::exports {
namespace {

constexpr std::string_view collectionFolder = "\\SD Card\\web";
constexpr size_t scannedCharacters = 1024;
constexpr size_t longestWord = 67;
constexpr u32 maxSlotNumber = 255;
constexpr size_t fileNameField = 10;

// A template in which addressed fills in the app number. The analyser's header differs from this
// one in its seventh byte alone.
constexpr PacketHeader meterRunHeader = {0x15, 0x00, 0xEA, 0xFF, 0x02, 0x03, 0x07, 0xF7, 0x22, 0x00, 0x04, 0x00, 0x80,
                                         0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr PacketHeader analyserHeader = {0x15, 0x00, 0xEA, 0xFF, 0x02, 0x03, 0x01, 0xF7, 0x22, 0x00, 0x04, 0x00, 0x80,
                                         0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// Offset of the 16-bit app number in both headers, which hold zeros there until it is stored.
constexpr size_t targetAt = 13;

/// The mask that an analyser is asked for when the word gives none.
constexpr u8 defaultMask[] = {0x1F, 0xEC, 0xC0, 0x00};
// Six leading bytes, 64 for a file name or mask, then two 4-byte numbers at 70 and 74, which end
// exactly at 78.
constexpr size_t fileRequestPayload = 78;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isFileNameCharacter(char c)
{
    // The cast keeps bytes from 0x80 up from turning negative where char is signed, which would
    // make them look like control characters.
    return static_cast<unsigned char>(c) >= ' ' && std::string_view("\\/:*?\"<>| ").find(c) == std::string_view::npos;
}

u8 countBelow(const std::vector<u8>& slots, u8 slot)
{
    // The request header counts the apps of one kind from 0 and not by slot: among slots 2, 5 and
    // 9, slot 9 is number 2.
    return static_cast<u8>(std::ranges::count_if(slots, [slot](u8 other) { return other < slot; }));
}

PacketHeader addressed(PacketHeader header, u16 number)
{
    store(header, number, targetAt);
    return header;
}

std::vector<u8> payloadOf(std::initializer_list<u8> bytes)
{
    return bytes;
}

void collectTubeDatabase(const std::string& path, u8 slot, s32 n)
{
    CSpillBuffer requests, reply;
    // A non-zero n starts the sequence requests at n + 1 cut to 16 bits: 100 gives 101, 65535
    // gives 0. Zero asks with all bits set.
    const u32 start = n != 0 ? static_cast<u16>(n + 1) : 0xFFFFFFFF;
    std::vector<std::vector<u8>> payloads = {
        // The site code -3.0 marks the collection in the run's event log.
        payloadOf({0x01, PacketType::SiteCode, 0x00, 0x00, 0x40, 0xC0}),
        payloadOf({0x01, PacketType::RecordByLetter, 'P', 0x00, 0x00}),
        payloadOf({0x01, PacketType::RecordByLetter, 'Q', 0x00, 0x00}),
        payloadOf({0x01, PacketType::RecordByLetter, 'R', 0x00, 0x00}),
    };
    for (const u8 letter : {'T', 'U', 'S'}) {
        std::vector<u8> records = {0x01, PacketType::RecordsBySequence, letter, 0x00, 0x00, 0, 0, 0, 0};
        store(records, start, 5);
        payloads.push_back(std::move(records));
    }
    for (const auto& payload : payloads)
        requests.Write(framePacket(payload));
    requests.Seek(0);
    processRequestPackets(addressed(meterRunHeader, countBelow(slotsIn(AppCategory::Measurement), slot)), requests,
                          reply);
    if (reply.Size() > 0)
        appendReplyToCollection(path, reply, ReplyMode::MeterRun);
}

void collectMaskedAppData(const std::string& path, u8 slot, s32 n, std::string_view word)
{
    std::vector<u8> payload(fileRequestPayload);
    std::ranges::copy(std::initializer_list<u8>{0x01, PacketType::ItemFile, 0x00, 0x00, 0x10, 0x00}, payload.begin());
    // A word that starts with 0 takes the default mask as a whole, even when more numbers follow.
    if (word.starts_with('0'))
        std::ranges::copy(defaultMask, payload.begin() + 6);
    else
        store(payload, parseItemMask(0, word), 6);
    store(payload, n != 0 ? static_cast<u32>(n) : 0xFFFFFFFF, 70);
    CSpillBuffer requests, reply;
    requests.Write(framePacket(payload));
    requests.Seek(0);
    processRequestPackets(addressed(analyserHeader, countBelow(slotsOfType(AppType::Type41), slot)), requests, reply);
    if (reply.Size() > 0)
        appendReplyToCollection(path, reply, ReplyMode::Analyser);
}

/// "\TREND\" and the name, zero-filled to the 64 bytes of the request's name; a name that does not fit in whole, or
/// is no plain file name, gives none.
std::optional<FixedText<64>> trendFileItem(std::string_view name)
{
    const std::string path = "\\TREND\\" + std::string(name);
    // The folder part takes 7 characters, so a name of 56 fits and leaves a final zero, while one
    // of 57 does not.
    if (path.size() >= 64 || !isPlainName(name))
        return std::nullopt;
    return FixedText<64>(path);
}

void collectTrendFiles(const std::string& path, s32 n, std::string_view word)
{
    for (const std::string_view part : split(word, '-')) {
        std::vector<u8> payload(fileRequestPayload);
        std::ranges::copy(std::initializer_list<u8>{0x01, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x1F, 0xEC, 0xC0},
                          payload.begin());
        // Zero stays zero here, while an analyser's request turns it into all ones.
        store(payload, n != 0 ? static_cast<u32>(n) : 0u, 70);
        store(payload, u32{0xFFFFFFFF}, 74);
        // The test is on the whole word: after a leading 0 each part sends the same request
        // without a file name. Otherwise a part that gives no name is left out and the rest are
        // still asked for.
        if (!word.starts_with('0')) {
            const auto item = trendFileItem(part);
            if (!item)
                continue;
            store(payload, *item, 6);
        }
        CSpillBuffer requests;
        FileTransferContext transfer;
        requests.Write(framePacket(payload));
        requests.Seek(0);
        processFileRequest(requests, transfer);
        if (transfer.output.Size() > 0)
            appendReplyToCollection(path, transfer.output, ReplyMode::TrendFile);
    }
}

} // namespace

std::string collectionFileName(std::string_view stationId)
{
    constexpr size_t head = 8, tail = 2;
    std::string name(stationId.substr(0, head));
    // "STATION12345" gives "STATION1.23L", nine characters give "STATION1.2" without the L, and
    // exactly eight leave a bare dot at the end.
    if (stationId.size() >= head)
        name += '.' + std::string(stationId.substr(head, tail)) + (stationId.size() >= head + tail ? "L" : "");
    std::ranges::replace_if(
        name, [](char c) { return !isFileNameCharacter(c); }, '_');
    // Either name would mean a folder and not a file.
    if (name == "." || name == "..")
        std::ranges::fill(name, '_');
    return name;
}

std::string collectionFilePath(std::string_view stationId)
{
    return fmt::format("{}\\{:>{}}", collectionFolder, collectionFileName(stationId), fileNameField);
}

CollectionCommand parseCollectionCommand(std::string_view text)
{
    text = text.substr(0, scannedCharacters);
    CollectionCommand command;
    std::string_view first = trimLeft(text, " ");
    first = first.substr(0, first.find(' '));
    // takeInteger moves first past the number, so a rest as in "12x" makes it no N. The range is
    // checked before the cast, which would otherwise cut the value.
    const auto n = takeInteger(first);
    command.wellFormed =
        n && first.empty() && *n >= std::numeric_limits<s32>::min() && *n <= std::numeric_limits<s32>::max();
    command.n = command.wellFormed ? static_cast<s32>(*n) : 0;
    for (size_t blank = text.find(' '); blank != text.npos; blank = text.find(' ', blank + 1)) {
        std::string_view item = text.substr(blank + 1);
        item = item.substr(0, item.find(' '));
        // Only the first dash splits: "3-1-4" is slot 3 with the word "1-4". Without a dash, dash
        // + 1 wraps to 0, which substr accepts, and the test below turns the item away.
        const size_t dash = item.find('-');
        const std::string_view number = item.substr(0, dash), word = item.substr(dash + 1);
        if (dash == item.npos || number.empty() || !std::ranges::all_of(number, isDigit) || word.empty() ||
            word.size() > longestWord) {
            // Blanks in a row separate nothing; anything else that is no item makes the command one to refuse.
            command.wellFormed = command.wellFormed && item.empty();
            continue;
        }
        // A number beyond a byte names no slot: cut to its low byte it would collect another app.
        command.wellFormed = command.wellFormed && number.size() <= 3 && parseUnsigned(number) <= maxSlotNumber;
        // Listed even when the number is refused; RunCollection looks at wellFormed before it
        // touches an item.
        command.items.push_back({static_cast<u8>(parseUnsigned(number)), std::string(word)});
    }
    return command;
}

u32 parseItemMask(u32 mask, std::string_view word)
{
    // The position is the item number, so "2-4" gives 0x2 | 0x2000 = 0x2002. Items 0 and 1 share a
    // bit, and item 6 sets two.
    constexpr u32 bitsOfItem[] = {0x8000, 0x8000, 0x2, 0x4000, 0x2000, 0x1000,   0xC00,   0x40,
                                  0x20,   0x10,   0x8, 0x4,    0x1,    0x800000, 0x400000};
    for (const std::string_view part : split(word, '-')) {
        // The first part that is no number ends the reading and the bits so far stay: "2-x-4"
        // gives 0x2. A number above 14 is merely skipped.
        if (part.empty() || !std::ranges::all_of(part, isDigit))
            break;
        const u32 item = parseUnsigned(part);
        if (item < std::size(bitsOfItem))
            mask |= bitsOfItem[item];
    }
    return mask;
}

void collectAppDatabase(const std::string& path, u8 slot, s32 n, std::string_view word)
{
    const AppType type = getAppType(slot);
    if (isInCategory(type, AppCategory::Measurement))
        collectTubeDatabase(path, slot, n);
    else if (type == AppType::Type41)
        collectMaskedAppData(path, slot, n, word);
    else if (type == AppType::Trend || type == AppType::AnalysisTrend)
        collectTrendFiles(path, n, word);
}

std::optional<std::string> SdCollector::CreateCollectionFile()
{
    const std::string path = collectionFilePath(regString(SystemRegister::stationId));
    dirCreateTree(collectionFolder, PathKind::Absolute);
    File file = fileCreate(path, PathKind::Absolute);
    // The path is given out only when the new file also closes without an error.
    return file && file.close() ? std::optional(path) : std::nullopt;
}

bool SdCollector::IsWellFormed(std::string_view command) const
{
    return parseCollectionCommand(command).wellFormed;
}

// Without a file nothing is asked: a meter run would record a collection that never took place.
void SdCollector::RunCollection(const std::optional<std::string>& path, std::string_view command)
{
    if (!path || !fileExists(*path, PathKind::Absolute))
        return;
    const CollectionCommand parsed = parseCollectionCommand(command);
    // One bad item refuses the whole command, so no part of it is collected.
    if (!parsed.wellFormed)
        return;
    // Replies are appended in the order of the command, and an app named twice is collected twice.
    for (const CollectionItem& item : parsed.items)
        collectAppDatabase(*path, item.slot, parsed.n, item.word);
}

} // namespace qd::exports
