/*
 * Publishes the trends as registers: one array per column for the first trends, lists with a row
 * per trend, and a map file that assigns trend names to rows. The arrays are described once and
 * find their trend by position at each read, so an index without a trend simply yields nothing. A
 * column read at age 0 comes from memory, and an older one from the ring file that the pass
 * writes. The map rows hold names only, and ReadMapRecord turns a row's name into that trend's
 * current record.
 */
#include "framework/RegisterTable.h"
#include "measurement/TrendApp.h"
#include "measurement/TrendState.h"
#include "qdCommon/Time.h"

#include <fmt/core.h>

namespace qd {
namespace {

// The first trends have an array for each column of their records: the time, then the first items.
constexpr u32 trendsWithArrays = 15;
// 15 trends of 16 columns take arrays 0 to 239, right below the first list array at 240. Raising
// either number would make them collide.
constexpr u32 columnsPerTrend = 16;
constexpr u32 mapRecordArray = 245;

constexpr std::string_view mapPath = "\\Trend\\Cfg\\TrendMap.cfg";

} // namespace

const RegisterMap& CtrendApp::Registers() const
{
    // Built on first use and then shared by all apps of this class, which is why the readers are
    // handed the app instead of capturing it.
    static const RegisterMap map = [] {
        std::vector<RegisterArray> arrays = TrendListArrays();
        for (u32 trendIndex = 0; trendIndex < trendsWithArrays; ++trendIndex)
            for (u32 column = 0; column < columnsPerTrend; ++column)
                arrays.push_back(TrendItemArray(trendIndex, column));
        return RegisterMap(std::move(arrays));
    }();
    return map;
}

RegisterArray CtrendApp::TrendItemArray(u32 trendIndex, u32 column)
{
    // The numbers are captured by value, as the lambdas live on in the map after this call.
    const auto read = [=](CtrendApp& app, u32 age, Bytes to) {
        return app.ReadTrendColumn(trendIndex, column, age, to);
    };
    const auto typeOf = [=](CtrendApp& app) {
        const auto type = app.TrendColumnType(trendIndex, column);
        return type ? trendRegisterType(*type) : RegTypeBOOL;
    };
    const std::string name =
        column == 0 ? fmt::format("Trend {} time", trendIndex) : fmt::format("Trend {} item {}", trendIndex, column);
    // Trend 2, item 3 becomes array 2 * 16 + 3 = 35. The index within the array is the age in
    // records.
    return registerArray<u32>(trendIndex * columnsPerTrend + column, name,
                              {anyReg(name + ", n records back").readsBytes(read)})
        .typedBy(typeOf)
        // A column without an item is reported as BOOL, and has no size.
        .sizedBy([=](CtrendApp& app) {
            const RegType type = typeOf(app);
            return type == RegTypeBOOL ? 0 : regTypeWidth(type);
        });
}

std::vector<RegisterArray> CtrendApp::TrendListArrays()
{
    const auto trend = place([](CtrendApp& app, u32 index) -> TrendProgress* {
        return index < app.trends_.size() ? app.trends_[index].get() : nullptr;
    });
    const auto settings = trend[&TrendProgress::settings];
    const auto count = [](CtrendApp& app) { return static_cast<u8>(app.trends_.size()); };
    // The index is ignored here and for the byte, so every index reaches the same single value.
    const auto text = place([](CtrendApp& app, u32) { return &app.textRegister_; });
    const auto byte = place([](CtrendApp& app, u32) { return &app.byteRegister_; });
    return {
        registerColumn<u8>(240, anyReg("Number of trends").reads(count)),
        registerColumn<RegText>(241, anyReg("Trend file name", trend[&TrendProgress::name]).readOnly()),
        registerColumn<RegText>(242, anyReg("Trend description").reads(&CtrendApp::TrendDescription)),
        registerColumn<u8>(243, anyReg("Items of the trend", settings[&TrendSettings::itemCount]).readOnly()),
        registerColumn<u32>(244, anyReg("Capacity of the trend", settings[&TrendSettings::capacity]).readOnly()),
        RegisterArray(mapRecordArray, "Current records", RegTypeRECORD, 0,
                      {anyReg("Current record of the map row's trend").readsBytes(&CtrendApp::ReadMapRecord)}),
        registerColumn<RegText>(
            246, anyReg("Trend of the map row").reads(&CtrendApp::ReadMapRow).writesBytes(&CtrendApp::WriteMapRow)),
        registerColumn<RegText>(253, anyReg("Text for the host's use", text)),
        registerColumn<u8>(254, anyReg("Byte for the host's use", byte)),
        RegisterArray(transferArray, "File transfers", RegTypeRECORD, transferSize, {}),
    };
}

u32 CtrendApp::ReadStructure(u32 array, u32 index, Bytes to)
{
    const AppLock lock(*this);
    return array == mapRecordArray ? ReadMapRecord(index, to) : 0;
}

std::optional<TrendType> CtrendApp::TrendColumnType(u32 trendIndex, u32 column) const
{
    // Column 0 is the time, so a trend of 5 items has columns 0 to 5, and column 6 is the first
    // without a type.
    if (trendIndex >= trends_.size() || column > trends_[trendIndex]->items.size())
        return std::nullopt;
    return column == 0 ? TrendType::Time : trends_[trendIndex]->items[column - 1].settings.type;
}

u32 CtrendApp::ReadTrendColumn(u32 trendIndex, u32 column, u32 age, Bytes to)
{
    const auto type = TrendColumnType(trendIndex, column);
    if (!type)
        return 0;
    const TrendState& trend = *trends_[trendIndex];
    const TrendSettings& settings = trend.settings;
    const TrendItem* const item = column > 0 ? &trend.items[column - 1] : nullptr;
    TrendValue value;
    const Bytes bytes = writableBytesOf(value).first(trendSize(*type));
    if (age > 0) {
        // This also covers a capacity of 0, where any age above 0 is refused before slotBefore
        // would divide by it.
        if (age > settings.capacity || (item && !item->settings.fitsIn(settings.recordSize)))
            return 0;
        // With a capacity of 100, recordsWritten at 250 and records of 20 bytes, age 1 is slot 49
        // at byte 980. An item at offset 4 is then read from byte 984.
        const u32 offset = trend.offsetOfSlot(trend.slotBefore(age)) + (item ? item->settings.offset : 0);
        if (fileReadFrom(RecordFilePath(trend.name), bytes, offset) != bytes.size())
            return 0;
    } else if (item) {
        // With equal intervals each record closes the period that its sample has just filled, and
        // the running result would be that of a statistic without samples. The logged value is
        // shown instead.
        value = settings.sampleInterval == settings.recordInterval ? item->logged : item->result();
    } else {
        value = {nowSeconds()};
    }
    return copyBytes(to, bytes);
}

std::optional<std::string> CtrendApp::TrendDescription(u32 trendIndex) const
{
    TrendDefinitionFile head;
    if (trendIndex >= trends_.size() || !OpenDefinition(trends_[trendIndex]->name).readValue(head))
        return std::nullopt;
    return std::string(textIn(bytesOf(head.description)));
}

void CtrendApp::LoadMapHeader()
{
    // Without a file the header keeps its present values, and the first ReadMapRow creates the map
    // from them.
    if (!fileExists(mapPath))
        return;
    MapHeader stored;
    // A header of another app type or with an unusable row size is not adopted: the map is written
    // anew from mapHeader_, with empty rows.
    if (fileOpen(mapPath).readValue(stored) && stored.header.type == GetType() && stored.rowSize > 0 &&
        stored.rowSize < regValueSize)
        mapHeader_ = stored;
    else
        CreateMap();
}

void CtrendApp::CreateMap() const
{
    // The vector starts out as zeros, so each row after the header reads as an empty name.
    std::vector<u8> image(sizeof mapHeader_ + size_t{mapHeader_.rowCount} * mapHeader_.rowSize);
    store(image, mapHeader_);
    fileReplace(mapPath, image);
}

std::optional<std::string> CtrendApp::ReadMapRow(u32 row) const
{
    if (!fileExists(mapPath))
        CreateMap();
    std::vector<u8> name(mapHeader_.rowSize);
    if (row >= mapHeader_.rowCount || fileReadFrom(mapPath, name, sizeof mapHeader_ + row * name.size()) != name.size())
        return std::nullopt;
    return std::string(textIn(name));
}

u32 CtrendApp::WriteMapRow(u32 row, ConstBytes from)
{
    std::string name(textIn(from));
    // Cut or padded with zeros to the full row, so that a short name leaves no tail of a longer
    // one behind it.
    name.resize(mapHeader_.rowSize);
    if (row < mapHeader_.rowCount)
        fileWriteTo(mapPath, bytesOfText(name), sizeof mapHeader_ + row * name.size());
    return std::min(from.size(), regValueSize);
}

u32 CtrendApp::ReadMapRecord(u32 row, Bytes to)
{
    const auto name = ReadMapRow(row);
    return name ? copyBytes(to, CurrentRecord(*name)) : 0;
}

} // namespace qd
