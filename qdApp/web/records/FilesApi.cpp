#include "comm/CommRegisters.h"
#include "comm/ports/PortSettings.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "platform/LetterCase.h"
#include "qdCommon/Files.h"
#include "qdCommon/Paths.h"
#include "system/security/SecurityFile.h"
#include "system/security/WebUsersFile.h"
#include "web/Api.h"
#include "web/WebApp.h"
#include "web/records/RecordsApi.h"

#include <algorithm>
#include <charconv>
#include <fmt/format.h>

namespace qd {
namespace {

constexpr size_t packetLogCapacity = 20010;
constexpr size_t fileListCapacity = 8192;
/// The most that a page can answer, so a larger file is never read.
constexpr size_t largestFileText = 1 << 20;
constexpr AppRegister packetLogRecords{0, 19}; ///< of a communications app: its packet log's size in records

/// A packet log: records of a time stamp, 80 characters and CR LF, and the counter behind them.
constexpr u32 packetRecordSize = 100, packetCounterSize = 10;

std::optional<u32> numberIn(std::string_view text)
{
    u32 value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() ? std::optional(value) : std::nullopt;
}

bool isCommunicationApp(int slot)
{
    return slot >= 0 && slot < 255 && isInCategory(getAppType(slot), AppCategory::Communication);
}

std::optional<std::string> appFolder(int slot)
{
    const auto app = slot >= 0 && slot < 255 ? getApp(slot) : AppRef();
    return app ? std::optional(app->AppDir()) : std::nullopt;
}

/// The web users' password digests and the security keys: no page is given them, nor a copy of them elsewhere. The
/// users are managed through their own requests, which never show a digest.
bool isSecret(std::string_view path)
{
    const std::string_view name = fileNameOf(path);
    return equalsIgnoreCase(name, fileNameOf(webUsersPath)) || equalsIgnoreCase(name, fileNameOf(securityFilePath));
}

/// A folder that the pages name below the data root, without "..".
std::optional<std::string> dataFolder(std::string_view folder)
{
    const auto path = confinedDevicePath(
        folder.starts_with('\\') || folder.starts_with('/') ? std::string(folder) : "\\" + std::string(folder));
    return path ? std::optional(dataPath(*path)) : std::nullopt;
}

// The number lists of the Modbus map and request files: every field in decimal, all joined by "~".

constexpr u32 mapHeadSize = 10, requestHeadSize = 20, gaugeBlockSize = 58, gaugeHeadSize = 26, gaugeEntries = 8;
constexpr u32 entrySize = 4, mostEntries = 4000;

/// The position of a Modbus function code among those a request block may hold; 3 for any other.
u32 functionPosition(u8 code)
{
    constexpr u8 codes[] = {1, 2, 3, 4, 5, 6, 8, 15, 16, 255};
    const auto* found = std::ranges::find(codes, code);
    return found == std::end(codes) ? 3 : static_cast<u32>(found - std::begin(codes));
}

class NumberList {
public:
    NumberList(ConstBytes file, size_t capacity) : file_(file), capacity_(capacity) {}

    template <class T>
    void field(u32 offset)
    {
        add(fmt::format("{}", load<T>(file_, offset)));
    }
    void add(std::string number) { pending_.push_back(std::move(number)); }
    /// Ends an item: it is kept only when the whole of it fits.
    bool endItem()
    {
        std::string item = fmt::format("{}", fmt::join(pending_, "~"));
        pending_.clear();
        const size_t needed = (text_.empty() ? 0 : 1) + item.size();
        if (!full_ && text_.size() + needed < capacity_)
            text_ += (text_.empty() ? "" : "~") + item;
        else
            full_ = true;
        return !full_;
    }
    void entries(u32 from, u32 count)
    {
        for (u32 i = 0; i < count && endItem(); ++i) {
            const u32 at = from + i * entrySize;
            field<u8>(at);
            field<u8>(at + 1);
            field<u16>(at + 2);
        }
        endItem();
    }
    std::string take() { return std::move(text_); }

private:
    ConstBytes file_;
    size_t capacity_;
    std::vector<std::string> pending_;
    std::string text_;
    bool full_ = false;
};

/// The entries that a list shows of a file of `fileSize` bytes with a head of `headSize`.
u32 entriesShown(u32 fileSize, u32 headSize)
{
    return std::min((fileSize - headSize) / entrySize, mostEntries);
}

// Each takes the file's first bytes, as far as its list can go, and the size of the whole file.

std::string registerMapList(ConstBytes file, u32 fileSize, size_t capacity)
{
    if (fileSize < mapHeadSize)
        return {};
    const u32 count = entriesShown(fileSize, mapHeadSize);
    NumberList list(file, capacity);
    list.field<u8>(0), list.field<u16>(1), list.field<u8>(3), list.field<u8>(4), list.field<u16>(5);
    list.add(std::to_string(count));
    list.field<u8>(9);
    list.entries(mapHeadSize, count);
    return list.take();
}

std::string requestBlockList(ConstBytes file, u32 fileSize, size_t capacity)
{
    if (fileSize < requestHeadSize)
        return {};
    const u32 count = entriesShown(fileSize, requestHeadSize);
    NumberList list(file, capacity);
    list.field<u8>(0), list.field<u16>(1), list.field<u8>(3), list.field<u8>(4), list.field<u8>(5);
    // The trigger appears both as its parts and as one word.
    list.field<s16>(6), list.field<u32>(4), list.field<u8>(8), list.field<u8>(9), list.field<s16>(10);
    list.field<u8>(12), list.field<u8>(13);
    list.add(std::to_string(functionPosition(file[14])));
    list.field<u16>(15);
    list.add(std::to_string(count));
    list.field<u8>(19);
    list.entries(requestHeadSize, count);
    return list.take();
}

std::string gaugeBlockList(ConstBytes file, u32 fileSize, size_t capacity)
{
    if (fileSize < gaugeBlockSize)
        return {};
    NumberList list(file, capacity);
    list.field<u8>(0), list.field<u16>(1), list.field<u8>(3), list.field<u8>(4), list.field<s16>(5);
    list.field<u32>(8);
    for (const u32 group : {12, 16, 20})
        list.field<u8>(group), list.field<u8>(group + 1), list.field<s16>(group + 2);
    list.field<u8>(24), list.field<u8>(25);
    list.entries(gaugeHeadSize, gaugeEntries);
    return list.take();
}

} // namespace

std::string webAppGetPacketLogData(int slot)
{
    const auto folder = isCommunicationApp(slot) ? appFolder(slot) : std::nullopt;
    if (!folder || !dirExists(*folder))
        return {};
    const auto wanted = numberIn(CqdwebApp::FormatRegisterValue(packetLogRecords.in(slot)));
    const std::string path = joinPath(*folder, "packet.log");
    if (!wanted || *wanted == 0 || fileSizeOf(path) > packetLogCapacity)
        return {};
    const auto file = fileReadAll(path);
    if (!file || file->size() < packetCounterSize)
        return {};
    const size_t records = std::min<size_t>((file->size() - packetCounterSize) / packetRecordSize, *wanted);
    std::string text;
    for (size_t i = 0; i < records; ++i) {
        const auto* record = file->data() + i * packetRecordSize;
        if (record[0] != 0)
            text.append(reinterpret_cast<const char*>(record), packetRecordSize);
    }
    return text;
}

std::string webAppGetDirectoryFileList(int slot, std::string_view folder, std::string_view extension)
{
    if (!extension.empty() && !isPlainName(extension))
        return {};
    const auto directory = folder.empty() ? appFolder(slot) : dataFolder(folder);
    if (!directory || !dirExists(*directory))
        return {};
    std::vector<std::string> names;
    const std::string pattern = fmt::format("*.{}", extension.empty() ? "*" : extension);
    for (const FileInfo& entry : findFiles(dataPathJoin(*directory, pattern)))
        if (!entry.isDirectory() && !entry.name.starts_with('.'))
            names.push_back(entry.name);
    std::string text = fmt::format("{}", fmt::join(names, "~"));
    return text.size() < fileListCapacity ? text : std::string();
}

std::string webAppReadFile(std::string_view path)
{
    const auto confinedPath = confinedDevicePath(path);
    const bool isReadable =
        confinedPath && !isSecret(*confinedPath) && fileSizeOf(*confinedPath, PathKind::Absolute) <= largestFileText;
    const auto content = isReadable ? fileReadAll(*confinedPath, PathKind::Absolute) : std::nullopt;
    if (!content || content->empty())
        return fmt::format("Error while reading file {}", path);
    // The pages take the text up to its first zero byte.
    const std::string text(content->begin(), content->end());
    return text.substr(0, text.find('\0'));
}

std::string webAppGetRequestBlocksRegMapsData(int slot, std::string_view fileName)
{
    const auto protocol = isCommunicationApp(slot) ? readRegisterAs<u8>(CommRegister::protocol.in(slot)) : std::nullopt;
    const std::string folder = CqdwebApp::FormatRegisterValue(CommRegister::modbusFolder.in(slot));
    if (!protocol || folder.empty() || folder == "???" || !isPlainName(fileName))
        return {};
    // A map or a block shows at most its first entries, so the rest of a file, of any size, is never read.
    const std::string path = joinPath(folder, fileName);
    const u32 fileSize = fileSizeOf(path);
    if (fileSize < mapHeadSize)
        return {};
    std::vector<u8> file(std::min(fileSize, std::max(requestHeadSize + mostEntries * entrySize, gaugeBlockSize)));
    if (fileReadFrom(path, file) != file.size())
        return {}; // it has changed meanwhile
    const size_t capacity = entriesShown(fileSize, mapHeadSize) * 14 + 128;
    switch (static_cast<ProtocolType>(*protocol)) {
    case ProtocolType::ModbusAsciiSlave:
    case ProtocolType::ModbusRtuSlave:
    case ProtocolType::ModbusTcpServer: return registerMapList(file, fileSize, capacity);
    case ProtocolType::ModbusAsciiHost:
    case ProtocolType::ModbusRtuHost:
    case ProtocolType::ModbusTcpClient: return requestBlockList(file, fileSize, capacity);
    case ProtocolType::TankGauge: return gaugeBlockList(file, fileSize, capacity);
    default: return {};
    }
}

} // namespace qd
