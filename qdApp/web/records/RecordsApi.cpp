#include "web/records/RecordsApi.h"

#include "measurement/TubeRegisters.h"
#include "measurement/TubeRequests.h"
#include "web/WebApp.h"
#include "web/records/TubeExports.h"

#include <charconv>

namespace qd {
namespace {

using records::TubeLog;

/// The buffers that the pages have always been given.
constexpr size_t dailyCapacity = 40960, logCapacity = 262144, eventCapacity = 102400;
constexpr size_t dayValuesCapacity = 40960;
constexpr size_t tubeValuesCapacity = 8192, allTubesValuesCapacity = 40960;
/// The only parameter of an input's I/O point that the pages may read or set: its calibrated offset.
constexpr int pageParameter = 6;

std::string collect(TubeLog log, int slot, int n, size_t capacity)
{
    if (slot < 0 || slot > 255 || n < 0)
        return {};
    return records::collectTubeRecords(log, static_cast<u32>(slot), static_cast<u32>(n), capacity).value_or("");
}

bool isCount(int count)
{
    return count > 0 && count <= 0xFFFF;
}

std::optional<MeterInput> meterInput(int input)
{
    return input >= 0 && input <= 2 ? std::optional(static_cast<MeterInput>(input)) : std::nullopt;
}

/// Digits, "-" and "." only, and the whole of it a number.
std::optional<float> decimalIn(std::string_view text)
{
    if (text.empty() || text.find_first_not_of("0123456789-.") != text.npos)
        return std::nullopt;
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() ? std::optional(value) : std::nullopt;
}

using Pair = CalibrationChecksRequest::Pair;

/// Exactly `count` pairs "first,second", joined by "~".
std::optional<std::vector<Pair>> pointsIn(std::string_view text, int count)
{
    std::vector<Pair> pairs;
    for (size_t start = 0;;) {
        const size_t end = text.find('~', start);
        const std::string_view item = text.substr(start, end == text.npos ? text.npos : end - start);
        const size_t comma = item.find(',');
        const auto first = comma == item.npos ? std::nullopt : decimalIn(item.substr(0, comma));
        const auto second = comma == item.npos ? std::nullopt : decimalIn(item.substr(comma + 1));
        if (!first || !second)
            return std::nullopt;
        pairs.push_back({*first, *second});
        if (end == text.npos)
            break;
        start = end + 1;
    }
    return static_cast<int>(pairs.size()) == count ? std::optional(pairs) : std::nullopt;
}

} // namespace

std::string webAppCollectDailyTubeData(int slot, int n)
{
    return collect(TubeLog::Daily, slot, n, dailyCapacity);
}

std::string webAppCollectLogTubeData(int slot, int n)
{
    return collect(TubeLog::Log, slot, n, logCapacity);
}

std::string webAppCollectEventTubeData(int slot, int n)
{
    return collect(TubeLog::Events, slot, n, eventCapacity);
}

std::string webAppGetTubeRecVal(int slot, int array, int count)
{
    const auto values = slot >= 0 && array > 0 && isCount(count)
                            ? CqdwebApp::GetTubeRecordValues(slot, array, static_cast<u16>(count), tubeValuesCapacity)
                            : std::nullopt;
    return values.value_or("Error while fetching tube record");
}

std::string webAppGetAllTubesRecVal(int array, int count)
{
    const bool offered = array == TubeArray::LogVolumeByAge || array == TubeArray::DayVolumeByAge;
    const auto values = offered && isCount(count)
                            ? CqdwebApp::GetAllTubesRecordValues(array, static_cast<u16>(count), allTubesValuesCapacity)
                            : std::nullopt;
    return values.value_or("Error while fetching all tubes' record");
}

std::string webAppGetAllTubesDayRecVal(int days, std::string_view node, std::string_view scope)
{
    const auto scopeOf = webtext::scopeNamed(scope);
    const auto values = days > 0 && days <= 255 && !node.empty() && scopeOf
                            ? records::collectDayValues(*scopeOf, node, static_cast<u32>(days), dayValuesCapacity)
                            : std::nullopt;
    return values.value_or("Error while fetching all tubes' day record");
}

std::string webAppCalGetTube(int slot, int input, int parameter)
{
    const auto which = meterInput(input);
    const auto value = which && slot >= 0 && parameter == pageParameter
                           ? CqdwebApp::GetTubeCalibrationValue(slot, *which, pageParameter)
                           : std::nullopt;
    return value.value_or("Error in getting Cal Tube");
}

std::string webAppCalSetTube(int slot, int input, int parameter, std::string_view value)
{
    const auto which = meterInput(input);
    const auto number = decimalIn(value);
    const bool done = which && number && slot >= 0 && parameter == pageParameter &&
                      CqdwebApp::SetTubeCalibrationValue(slot, *which, pageParameter, *number);
    return done ? "1" : "Error in setting Cal Tube";
}

int webAppBatchCals(int slot, int input, int points, std::string_view pointText)
{
    const auto which = input >= 0 && input <= 3 ? std::optional(static_cast<MeterInput>(input)) : std::nullopt;
    const auto pairs = points == 1 || points == 3 || points == 5 ? pointsIn(pointText, points) : std::nullopt;
    if (slot < 0 || !which || !pairs)
        return 0;
    BatchCalibration record{};
    record.input = *which;
    record.pointCount = static_cast<u32>(points);
    // Three points lie at the first, the middle and the last place of five.
    const u32 spacing = points == 3 ? 2 : 1;
    for (size_t i = 0; i < pairs->size(); ++i) {
        record.points[i * spacing][0] = (*pairs)[i].first;
        record.points[i * spacing][1] = (*pairs)[i].second;
    }
    return CqdwebApp::WriteBatchCalibration(slot, record) ? 1 : 0;
}

int webAppBatchCalChecks(int slot, int input, int points, std::string_view pointText)
{
    const auto pairs = points >= 1 && points <= 11 ? pointsIn(pointText, points) : std::nullopt;
    if (slot < 0 || input < 0 || input > 3 || !pairs)
        return 0;
    CalibrationChecksRequest request;
    request.kind = static_cast<CalibrationChecksRequest::Kind>(input);
    request.pairs = *pairs;
    return CqdwebApp::WriteCalibrationChecks(slot, request) ? 1 : 0;
}

} // namespace qd
