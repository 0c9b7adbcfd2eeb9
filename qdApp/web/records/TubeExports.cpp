#include "web/records/TubeExports.h"

#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "measurement/TubeDescriptors.h"
#include "measurement/TubeLogs.h"
#include "measurement/TubeRegisters.h"
#include "measurement/local/LocalRequests.h"
#include "web/events/EnumTexts.h"
#include "web/events/EventFormat.h"

#include <fmt/format.h>
#include <vector>

namespace qd::records {
namespace {

/// How one column is taken from a record and written.
enum class Field : u8 { Time, Float, Byte, Word, Long, Alarms };

struct Column {
    Field field;
    u16 offset; ///< of the alarms: of the first of three bytes, which are read second, first, third
};

using Columns = std::vector<Column>;

constexpr Column time(u16 at)
{
    return {Field::Time, at};
}
constexpr Column real(u16 at)
{
    return {Field::Float, at};
}

/// Where the two volume columns and the end time of each kind lie in a daily record.
struct DailyLayout {
    u16 volume, secondVolume;
    std::optional<u16> endTime;
};

DailyLayout dailyLayoutOf(MeterKind kind)
{
    switch (kind) {
    case MeterKind::Coriolis: return {17, 101, {}};
    case MeterKind::Liquid: return {121, 133, 145};
    default: return {17, 13, {}};
    }
}

Columns dailyColumns(MeterKind kind)
{
    const DailyLayout layout = dailyLayoutOf(kind);
    Columns columns{time(0)};
    if (layout.endTime)
        columns.push_back(time(*layout.endTime));
    columns.insert(
        columns.end(),
        {real(60), real(40), real(80), real(layout.volume), real(layout.secondVolume), real(21), {Field::Alarms, 37}});
    for (const u16 statistics : {60, 40, 80})
        for (const u16 field : {4, 8, 12, 16})
            columns.push_back(real(static_cast<u16>(statistics + field)));
    columns.insert(columns.end(), {{Field::Byte, 12}, {Field::Long, 33}, {Field::Long, 25}});
    if (kind == MeterKind::Differential)
        columns.push_back({Field::Long, 29});
    columns.push_back({Field::Word, 4});
    return columns;
}

Columns logColumns(MeterKind kind)
{
    Columns columns{time(0)};
    if (kind == MeterKind::Liquid)
        columns.push_back(time(82));
    const u16 firstVolume = kind == MeterKind::Coriolis ? 38 : kind == MeterKind::Liquid ? 58 : 18;
    const u16 secondVolume = kind == MeterKind::Liquid ? 70 : 22;
    columns.insert(columns.end(), {real(6),
                                   real(10),
                                   real(14),
                                   real(firstVolume),
                                   real(secondVolume),
                                   real(26),
                                   {Field::Alarms, 34},
                                   {Field::Word, 30},
                                   {Field::Word, 32},
                                   {Field::Word, 4}});
    return columns;
}

std::string formatColumn(const Column& column, ConstBytes record, MeterKind kind)
{
    switch (column.field) {
    case Field::Time: return webtext::formatDateTime(load<u32>(record, column.offset));
    case Field::Float: return fmt::format("{:9.3f}", load<float>(record, column.offset));
    case Field::Byte: return fmt::format("{}", load<u8>(record, column.offset));
    case Field::Word: return fmt::format("{}", load<u16>(record, column.offset));
    case Field::Long: return fmt::format("{}", load<u32>(record, column.offset));
    case Field::Alarms: {
        const auto byte = [&](u32 at) { return load<u8>(record, column.offset + at); };
        return formatTubeAlarmFlags(kind, {byte(1), byte(0), byte(2)});
    }
    }
    return {};
}

/// Room that must stay free for one more record.
size_t marginOf(TubeLog log)
{
    switch (log) {
    case TubeLog::Daily: return 1212;
    case TubeLog::Log: return 456;
    case TubeLog::Events: return 216;
    }
    return 0;
}

/// The header alone, then each record but the running one (of the daily and log records, the last) whose time is
/// set and not before `earliest`, while the margin stays free.
std::string formatRecords(TubeLog log, AppType type, ConstBytes records, u32 recordSize, size_t capacity, s64 earliest)
{
    const MeterKind kind = meterKindOf(type);
    std::string text(exportHeader(log, kind));
    u32 count = records.size() / recordSize;
    if (log != TubeLog::Events)
        count = count > 0 ? count - 1 : 0;
    const Columns columns = log == TubeLog::Daily ? dailyColumns(kind) : logColumns(kind);
    for (u32 i = 0; i < count; ++i) {
        const ConstBytes record = records.subspan(size_t{i} * recordSize, recordSize);
        if (load<u32>(record) == 0 || load<u32>(record) < earliest)
            continue;
        if (capacity < text.size() + marginOf(log))
            break;
        if (log == TubeLog::Events) {
            text += ',' + webtext::formatTubeEventLine(load<TubeEventRecord>(record), static_cast<u8>(type));
            continue;
        }
        for (const Column& column : columns)
            text += ',' + formatColumn(column, record, kind);
    }
    return text;
}

/// The descriptor's tally and size of the records asked for.
std::pair<u16, u16> recordsOf(TubeLog log, const TubeArchiveDescriptor& descriptor)
{
    switch (log) {
    case TubeLog::Daily: return {descriptor.recordsFollowing.daily, descriptor.recordSizes.daily};
    case TubeLog::Log: return {descriptor.recordsFollowing.log, descriptor.recordSizes.log};
    case TubeLog::Events: return {descriptor.recordsFollowing.event, descriptor.recordSizes.event};
    }
    return {};
}

u8 letterOf(TubeLog log)
{
    switch (log) {
    case TubeLog::Daily: return 'T';
    case TubeLog::Log: return 'U';
    case TubeLog::Events: return 'S';
    }
    return 0;
}

/// The archive descriptor and the records of one log, as the run answers a host.
std::vector<u8> fetchRecords(TubeLog log, u32 slot, u32 n)
{
    constexpr u16 everyRecord = 0xFFFF;
    PacketHeader header = {0x15, 0x00, 0xEA, 0xFF, 0x02, 0x03, 0x02, 0xC0, 0x5E, 0x00, 0x04, 0x00, 0x80,
                           0,    0,    0x00, 0x00, 0x02, 0,    0,    0,    0,    0,    0,    0};
    store(Bytes(header), tubeNumberOf(slot), 13);
    constexpr u8 descriptorRequest[] = {0x01, PacketType::RecordByLetter, 'P', 0x00, 0x00};
    u8 recordsRequest[9] = {0x00, PacketType::RecordsByDays, letterOf(log)};
    store(Bytes(recordsRequest), everyRecord, 3);
    store(Bytes(recordsRequest), static_cast<u16>(n == 0 ? 0 : n + 1), 5);
    CSpillBuffer request, reply;
    if (request.Write(framePacket(descriptorRequest)) == 0 || request.Write(framePacket(recordsRequest)) == 0 ||
        !request.Seek(0))
        return {};
    processRequestPackets(header, request, reply);
    return reply.Contents();
}

} // namespace

MeterKind meterKindOf(AppType type)
{
    if (type == AppType::CoriolisRun)
        return MeterKind::Coriolis;
    if (type == AppType::LiquidRun)
        return MeterKind::Liquid;
    return isInCategory(type, AppCategory::Linear) ? MeterKind::Linear : MeterKind::Differential;
}

std::string_view exportHeader(TubeLog log, MeterKind kind)
{
    // Pages have always found the columns of the daily statistics behind these two runs of blanks.
    static const std::string blanks(32, ' ');
    static const std::string dailyHeaders[] = {
        "25,Date/Time,DP,SP,TF,Volume,Integral,Energy,Alarms,DP Min,DP Max," + blanks +
            "DP Percent Low,DP Percent Hi,SP Min,SP Max,SP Percent Low,SP Percent Hi,TF Min,TF Max,TF Percent Low,"
            "TF Percent Hi," +
            blanks + "Contract Hr,Period Time,Flow Time,Back Flow,SN",
        "24,Date/Time,Count,SP,TF,Volume,Avol,Energy,Alarms,Cnt Min,Cnt Max," + blanks +
            "Avol Percent Low,Avol Percent Hi,SP Min,SP Max,SP Percent Low,SP Percent Hi,TF Min,TF Max,TF Percent Low,"
            "TF Percent Hi," +
            blanks + "Contract Hr,Period Time,Flow Time,SN",
        "24,Date/Time,Count,SP,TF,Volume,Mass,Energy,Alarms,Cnt Min,Cnt Max," + blanks +
            "Mass Percent Low,Mass Percent Hi,SP Min,SP Max,SP Percent Low,SP Percent Hi,TF Min,TF Max,TF Percent Low,"
            "TF Percent Hi," +
            blanks + "Contract Hr,Period Time,Flow Time,SN",
        "25,Start Date/Time,End Date/Time,Pulses,PF,TF,Indicated Volume,Net Standard Volume,Energy,Alarms,Pulse Min,"
        "Pulse Max," +
            blanks +
            "IV Percent Low,IV Percent Hi,PF Min,PF Max,PF Percent Low,PF Percent Hi,TF Min,TF Max,TF Percent Low,"
            "TF Percent Hi," +
            blanks + "Contract Hr,Period Time,Flow Time,SN",
    };
    static constexpr std::string_view logHeaders[] = {
        "11,Date/Time,DP,SP,TF,Integral,Volume,Energy,Alarms,Flow Time,Period Time,SN",
        "11,Date/Time,Count,SP,TF,Avol,Volume,Energy,Alarms,Flow Time,Period Time,SN",
        "11,Date/Time,Count,SP,TF,Mass,Volume,Energy,Alarms,Flow Time,Period Time,SN",
        "12,Start Date/Time,End Date/Time,Pulses,PF,TF,Indicated Volume,Net Standard Volume,Energy,Alarms,Flow Time,"
        "Period Time,SN",
    };
    const auto row = static_cast<size_t>(kind);
    switch (log) {
    case TubeLog::Daily: return dailyHeaders[row];
    case TubeLog::Log: return logHeaders[row];
    case TubeLog::Events: return "5,Date/Time,Event,Old Value,New Value,SN";
    }
    return {};
}

/// Position 12 is the bit of external power, which is set in every second that the board has it: a state, not an
/// alarm, so that "LL" on it would stand on every record of a healthy site. The column leaves it out.
std::string formatTubeAlarmFlags(MeterKind kind, std::array<u8, 3> bytes)
{
    static constexpr std::string_view differential[24] = {
        "AH ", "AL ", "DH ", "DL ", "ZF ", "BF ", "RS ", "AC ", "TE ", "AE ", "DE ", "LC ",
        "",    "AN ", "MG ", "CE ", "",    "",    "",    "AS ", "FH ", "FL ", "TH ", "TL ",
    };
    static constexpr std::string_view linear[24] = {
        "AH ", "AL ", "UH ", "UL ", "ZF ", "BF ", "RS ", "AC ", "TE ", "AE ", "DE ", "LC ",
        "",    "AN ", "MG ", "CE ", "CM ", "ID ", "EH ", "EL ", "FH ", "FL ", "TH ", "TL ",
    };
    const auto& codes = kind == MeterKind::Differential ? differential : linear;
    std::string text;
    for (u32 position = 0; position < 24; ++position) {
        if (bytes[position / 8] & (0x80u >> (position % 8)))
            text += codes[position];
    }
    return text;
}

u16 tubeNumberOf(u32 slot)
{
    u16 below = 0;
    for (const u8 run : slotsIn(AppCategory::Measurement))
        below += run < slot ? 1 : 0;
    return below;
}

std::optional<std::string> collectTubeRecords(TubeLog log, u32 slot, u32 n, size_t capacity)
{
    // The tube number of a slot without a meter run is that of the next run, whose records are not the ones asked
    // for.
    if (!isInCategory(getAppType(slot), AppCategory::Measurement))
        return std::nullopt;
    const std::vector<u8> reply = fetchRecords(log, slot, n);
    const auto descriptor = load<TubeArchiveDescriptor>(reply);
    const auto [count, size] = recordsOf(log, descriptor);
    const size_t first = descriptor.length;
    if (reply.size() < sizeof descriptor || size == 0 || first > reply.size() ||
        size_t{count} * size > reply.size() - first)
        return std::string();
    // Events by days begin with the newest of the day before the first; the page shows the days asked for.
    const s64 earliest = log == TubeLog::Events && n > 0
                             ? contractDaysBegin(nowSeconds(), n + 1, regU8(TubeRegister::contractHour.in(slot)))
                             : 0;
    return formatRecords(log, getAppType(slot), ConstBytes(reply).subspan(first, size_t{count} * size), size, capacity,
                         earliest);
}

} // namespace qd::records
