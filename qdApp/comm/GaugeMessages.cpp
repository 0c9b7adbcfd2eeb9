#include "comm/GaugeMessages.h"

#include "platform/FileSystem.h"

#include <charconv>
#include <cmath>
#include <fmt/core.h>

namespace qd {
namespace {

/// Takes a letter and its number off the front of `text`. A level has no exponent: an "E" starts the error code.
template <class Number>
bool takeField(std::string_view& text, char letter, Number& value)
{
    if (!text.starts_with(letter))
        return false;
    const std::string_view digits = text.substr(std::min(text.find_first_not_of(" +", 1), text.size()));
    std::from_chars_result result{};
    if constexpr (std::is_floating_point_v<Number>)
        result = std::from_chars(digits.begin(), digits.end(), value, std::chars_format::fixed);
    else
        result = std::from_chars(digits.begin(), digits.end(), value);
    text = std::string_view(result.ptr, digits.end());
    return result.ec == std::errc() && std::isfinite(value);
}

std::optional<GaugeReading> parseFromStart(std::string_view text)
{
    GaugeReading reading;
    const bool whole = takeField(text, 'U', reading.address) && takeField(text, 'D', reading.level1) &&
                       (!text.starts_with('D') || takeField(text, 'D', reading.level2)) &&
                       takeField(text, 'F', reading.temperature) && takeField(text, 'E', reading.error) &&
                       takeField(text, 'W', reading.warning);
    return whole ? std::optional(reading) : std::nullopt;
}

} // namespace

// A tank at a well site keeps its liquid at the pressure of the air: none is colder than -100 or hotter than 400,
// whether the gauge counts in deg F or deg C, and no tank is a million of any unit of length deep. A gauge whose
// sensor has gone reports such values as 9999.
bool isPossibleGaugeReading(const GaugeReading& reading)
{
    constexpr float coldest = -100, hottest = 400, deepest = 1e6f;
    const auto isLevel = [](float level) { return level >= 0 && level < deepest; };
    return isLevel(reading.level1) && isLevel(reading.level2) && reading.temperature >= coldest &&
           reading.temperature <= hottest;
}

std::string gaugeQuery(u8 address)
{
    return fmt::format("U{:02}?\r\n", address);
}

std::optional<GaugeReading> parseGaugeReply(std::string_view line)
{
    for (size_t start = line.find('U'); start != std::string_view::npos; start = line.find('U', start + 1)) {
        if (const auto reading = parseFromStart(line.substr(start)))
            return reading;
    }
    return std::nullopt;
}

std::optional<GaugeRequest> parseGaugeRequestFile(ConstBytes file)
{
    const auto request = load<GaugeRequest>(file);
    if (file.size() < sizeof request || request.marker != ModbusRequestBlockHeader::fileMarker)
        return std::nullopt;
    return request;
}

bool writeGaugeRequestFile(std::string_view path, const GaugeRequest& request)
{
    return fileSystem().replace(path, bytesOf(request));
}

} // namespace qd
