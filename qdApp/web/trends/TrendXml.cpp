/*
 * Turns trends into XML for the pages. The names and units of a trend's variables are read
 * straight from its definition file in the trend app's folder, while the list of trends and the
 * records come through the trend app's transfer register, in the binary layout that a host gets.
 * Each reply is checked against its own length before anything is loaded from it. The builders
 * answer with a TrendAnswer, and the webApp functions pass on its text alone, whether it was done
 * or not. Nothing is kept between calls: each works on its own request, context and text.
 */
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "measurement/TrendApp.h"
#include "native/Requests.h"
#include "qdCommon/Files.h"
#include "web/trends/TrendText.h"
#include "web/trends/TrendWeb.h"

#include <fmt/core.h>

#include <algorithm>

namespace qd {
namespace {

/// An upload to a host opens with the 25 bytes of the name that it asked for, then the definition from its fourth
/// byte on, its record count replaced by the records that follow.
constexpr size_t uploadNameSize = 25;
// CfgHeader3 is the part of the definition that an upload leaves out. Starting the head that many
// bytes before the end of the name puts its remaining fields where they belong: with three bytes
// left out, at 25 - 3 = 22. The CfgHeader3 of a head loaded from there holds the end of the name
// and must not be used.
constexpr size_t uploadHeadOffset = uploadNameSize - sizeof(CfgHeader3);
constexpr size_t uploadItemsOffset = uploadHeadOffset + sizeof(TrendDefinitionFile);
constexpr std::string_view trendFolderOfHosts = "\\Trend\\";

/// A text that refuses what would not fit its capacity with the terminating zero, and stays as it was.
class BoundedText {
public:
    explicit BoundedText(size_t capacity) : capacity_(capacity) {}

    bool add(std::string_view piece)
    {
        // With a capacity of 10, nine characters fit and a tenth is refused. A shorter piece could
        // still fit after a refusal, so callers must stop at the first one or the text gets a gap.
        if (text_.size() + piece.size() >= capacity_)
            return false;
        text_ += piece;
        return true;
    }
    // Moves the text out, so this has to be the last call on the object.
    TrendAnswer answer(bool done) { return {done, std::move(text_)}; }

private:
    size_t capacity_;
    std::string text_;
};

// Gives the reply as it came, or nothing when the register does not take the request or the
// transfer ends other than Done. The name is appended to the folder as it is, so it must have
// passed isTrendName. A negative count asks for 0 records instead of wrapping to a huge u32.
std::vector<u8> uploadTrend(std::string_view name, int records)
{
    FileTransferRequest request{.mode = FileUploadMode::LatestRecords,
                                .kind = FileUploadKind::DefinitionAndRecords,
                                .path = std::string_view(std::string(trendFolderOfHosts) + std::string(name)),
                                .count = static_cast<u32>(std::max(records, 0))};
    FileTransferContext context;
    FileTransfer upload(context, request);
    if (requestRegister(findAppOfType(AppType::Trend), CtrendApp::transferArray, FileTransfer::upload, upload) == 0 ||
        upload.result != TransferResult::Done)
        return {};
    return context.output.Contents();
}

/// What the trend app lists of a file: the name, cut to its field, and the definition from the description to the
/// enable byte.
struct [[gnu::packed]] ListedTrend {
    u8 name[trendNameSize];
    u8 description[25];
    u32 layoutId;
    u32 recordSize;
    u32 capacity;
    LocalSeconds downloadTime;
    u8 enable;
};
// Entries of a listing are found by multiplying this size, so any padding would shift all of them
// after the first.
static_assert(sizeof(ListedTrend) == 67);

struct ListingHead {
    u32 entries;
    u32 freeBytes;
};

/// As the page is to read it: an integer in decimal, a float with six decimals; nothing when it has no bytes.
std::string valueText(ConstBytes record, const TrendItemSettings& item, u32 recordSize)
{
    const u32 size = trendSize(item.type);
    // fitsIn keeps the subspan below within the record. An item refused here adds no comma either,
    // so its column stays empty.
    if (size == 0 || !item.fitsIn(recordSize))
        return {};
    TrendValue value;
    copyBytes(writableBytesOf(value), record.subspan(item.offset, size));
    // Each value brings its own comma, the last of a column too: 1.5 becomes "1.500000,". Signed
    // types go through S32 so that a negative value keeps its sign.
    switch (trendRegisterType(item.type)) {
    case RegTypeFLOAT: return fmt::format("{:.6f},", static_cast<double>(value.asFloat()));
    case RegTypeSCHAR:
    case RegTypeSINT:
    case RegTypeSLONG: return fmt::format("{},", static_cast<s32>(trendConvert(value, item.type, TrendType::S32).bits));
    default: return fmt::format("{},", trendConvert(value, item.type, TrendType::U32).bits);
    }
}

struct Columns {
    u64 first = 0;
    u64 end = 0;
};

/// From 1; a first beyond the variables starts at the first.
Columns columnsOf(int firstVariable, int count, u64 variables)
{
    // Of 10 variables, a first of 3 and a count of 2 give columns 2 to 4, the end excluded. A
    // first of 12 starts at column 0, and a count of 0 or less gives no columns, which leaves
    // trendData with the time alone.
    const u64 first = firstVariable < 1 || u64(firstVariable - 1) >= variables ? 0 : u64(firstVariable - 1);
    return {first, count <= 0 ? first : std::min(first + u64(count), variables)};
}

} // namespace

std::string xmlEscaped(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

TrendAnswer trendVariableNames(std::string_view name, size_t capacity)
{
    BoundedText text(capacity);
    const AppRef app = getApp(findAppOfType(AppType::Trend));
    if (!isTrendName(name) || !app || app->AppDir().empty())
        return text.answer(false);
    const auto file = fileReadAll(joinPath(app->AppDir(), name));
    const auto definition = file ? parseTrendDefinition(*file, TrendFileSize::Exact) : std::nullopt;
    if (!definition)
        return text.answer(false);

    const std::string description(textIn(bytesOf(definition->head.description)));
    if (!text.add(fmt::format("<tf name=\"{}\" desp=\"{}\" maxrecs=\"{}\">", xmlEscaped(name), xmlEscaped(description),
                              definition->head.settings.capacity)))
        return text.answer(false);
    for (size_t i = 0; i < definition->items.size(); ++i) {
        const TrendItemDefinition& item = definition->items[i];
        // Added as one piece, so a text that runs full ends after a whole tv. The id counts from 0
        // but trendData counts from 1: the variable with id 2 is its firstVariable 3.
        if (!text.add(fmt::format("<tv dtype=\"{}\" id=\"{}\" unit=\"{}\">{}</tv>", static_cast<u8>(item.settings.type),
                                  i, xmlEscaped(item.unit.view()), xmlEscaped(item.name.view()))))
            return text.answer(false);
    }
    return text.answer(true);
}

TrendAnswer trendFileList()
{
    const AppRef app = getApp(findAppOfType(AppType::Trend));
    if (!app)
        return {};
    FileTransferRequest request{.path = trendFolderOfHosts};
    FileTransferContext context;
    FileTransfer listing(context, request);
    if (requestRegister(app->Slot(), CtrendApp::transferArray, FileTransfer::list, listing) == 0 ||
        listing.result != TransferResult::Done)
        return {};
    const std::vector<u8> reply = context.output.Contents();
    if (reply.size() < sizeof(ListingHead))
        return {};

    // The listing cuts a name to its field: one that fills it is shown only when it is the whole name.
    const u64 entries =
        std::min<u64>(load<ListingHead>(reply).entries, (reply.size() - sizeof(ListingHead)) / sizeof(ListedTrend));
    // The number of entries is capped by what the reply holds: a head that claims 5 entries over
    // 150 bytes gives 150 / 67 = 2, and no load below reaches past the end.
    std::vector<ListedTrend> trends;
    for (u64 n = 0; n < entries; ++n) {
        const auto trend = load<ListedTrend>(reply, sizeof(ListingHead) + n * sizeof(ListedTrend));
        const std::string_view name = textIn(bytesOf(trend.name));
        if (isTrendName(name) && (name.size() < trendNameSize || fileExists(joinPath(app->AppDir(), name))))
            trends.push_back(trend);
    }
    std::ranges::sort(trends, {}, [](const ListedTrend& trend) { return textIn(bytesOf(trend.name)); });

    std::string text = "<tl>";
    for (const ListedTrend& trend : trends)
        text += fmt::format("<tf name=\"{}\" desp=\"{}\" maxrecs=\"{}\" enabled=\"{}\"/>",
                            xmlEscaped(textIn(bytesOf(trend.name))), xmlEscaped(textIn(bytesOf(trend.description))),
                            u32{trend.capacity}, trend.enable == 1 ? 1 : 0);
    return {true, text + "</tl>"};
}

TrendAnswer trendData(std::string_view name, int firstVariable, int count, int records, size_t capacity)
{
    BoundedText text(capacity);
    if (name.empty() || capacity == 0 || !isTrendName(name))
        return text.answer(false);
    const std::vector<u8> reply = uploadTrend(name, records);
    // A failed upload ends here too, with its empty reply.
    if (reply.size() < uploadItemsOffset)
        return text.answer(true);
    const auto head = load<TrendDefinitionFile>(reply, uploadHeadOffset);
    const TrendSettings& settings = head.settings;
    // The u64 keeps the product from wrapping. The items are allocated only once the reply is
    // known to reach past them, so a large count cannot ask for more than was received. A trend
    // without records stops here as well, with the empty text.
    const u64 recordsOffset = uploadItemsOffset + u64{settings.itemCount} * sizeof(TrendItemDefinition);
    if (reply.size() <= recordsOffset)
        return text.answer(true);

    std::vector<TrendItemDefinition> items(settings.itemCount);
    for (size_t i = 0; i < items.size(); ++i)
        items[i] = load<TrendItemDefinition>(reply, uploadItemsOffset + i * sizeof(TrendItemDefinition));
    const u32 recordSize = settings.recordSize;
    // A record opens with its time, so a size too small for one counts as no records, which also
    // rules out a division by zero. With a record size of 12, 100 bytes hold 8 whole records and
    // the last four bytes are ignored.
    const u64 held = recordSize < sizeof(LocalSeconds) ? 0 : (reply.size() - recordsOffset) / recordSize;
    const u64 present = std::min<u64>(settings.recordCount, held);
    const auto record = [&](u64 n) { return ConstBytes(reply).subspan(recordsOffset + n * recordSize, recordSize); };

    const Columns columns = columnsOf(firstVariable, count, items.size());
    // The time column is counted as a variable: variables 2 to 4 give a numVariables of 4. After
    // the first refusal nothing more is added, so a text that did not fit is an unbroken beginning
    // of the full one.
    bool fits = text.add("<?xml version=\"1.0\" encoding=\"utf-8\" ?>") &&
                text.add(fmt::format("<td numVariables=\"{}\"  nrecs=\"{}\" ><tv name=\"DateTime\" unit=\"seconds\">",
                                     columns.end - columns.first + 1, settings.recordCount));
    for (u64 n = 0; fits && n < present; ++n)
        fits = text.add(fmt::format("{},", load<LocalSeconds>(record(n))));
    fits = fits && text.add("</tv>");
    for (u64 column = columns.first; fits && column < columns.end; ++column) {
        const TrendItemDefinition& item = items[column];
        fits = text.add(
            fmt::format("<tv name=\"{}\" unit=\"{}\">", xmlEscaped(item.name.view()), xmlEscaped(item.unit.view())));
        for (u64 n = 0; fits && n < present; ++n)
            fits = text.add(valueText(record(n), item.settings, recordSize));
        fits = fits && text.add("</tv>");
    }
    return text.answer(fits && text.add("</td>"));
}

std::string webAppGetTrendVariableNames(std::string_view name)
{
    return trendVariableNames(name).text;
}

std::string webAppListTrendFiles()
{
    return trendFileList().text;
}

std::string webAppGetTrendData(std::string_view name, int firstVariable, int count, int records)
{
    return trendData(name, firstVariable, count, records).text;
}

} // namespace qd
