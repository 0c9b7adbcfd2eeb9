/*
 * Builds the 14 characters that a device's display shows, out of a configured item or, failing
 * that, a measured value. An entry is chosen by time or by hold, its two fields are formatted, and
 * the text is packed into registers. A field that names a register is read with the app's lock
 * released, so nothing that points into the device table may be kept across the formatting.
 */
#include "devices/transmitters/JmtApp.h"

#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "qdCommon/Time.h"

#include <algorithm>
#include <cstdio>
#include <fmt/core.h>

namespace qd {
namespace {

constexpr int fieldWidth = 7;

/// The item, or without items the quantity, whose turn it is.
u32 chooseEntry(JmtDisplay& display)
{
    // Hold 3 gives entry 2. Cursor and switch time stay untouched, so the rotation later goes on
    // from where it stopped.
    if (display.hold)
        return display.hold - 1u;

    constexpr u32 secondsPerQuantity = 5;
    u32 entry = display.cursor % jmtQuantityCount;
    u32 seconds = secondsPerQuantity;
    // Passes over items with 0 seconds, taking the cursor along: with times 0, 0, 5 and the cursor
    // at 0, entry 2 is chosen. The count of tries ends the loop when all items are skipped.
    for (size_t tried = 0; tried < display.items.size(); ++tried, ++display.cursor) {
        entry = display.cursor % display.items.size();
        seconds = display.items[entry].seconds;
        if (seconds != 0)
            break;
    }
    // Moves the cursor for the next call; this one still returns the entry already chosen.
    if (const u32 now = nowSeconds(); periodDue(now, display.switchTime, seconds)) {
        display.switchTime = now;
        ++display.cursor;
    }
    return entry;
}

template <class Value>
std::string print(const char* format, int width, int precision, Value value)
{
    char text[regValueSize];
    std::snprintf(text, sizeof text, format, width, precision, value);
    return text;
}

std::optional<std::string> printValue(RegType type, ConstBytes value, int width, int precision)
{
    constexpr float tooLongForAField = 1e6f;
    // For integers the precision is the least number of digits: 5 with width 7 and precision 2
    // prints as five spaces and 05.
    const auto integer = [&](long long number) { return print("%*.*lld", width, precision, number); };
    switch (canonicalType(type)) {
    case RegTypeSCHAR: return integer(load<s8>(value));
    case RegTypeUCHAR: return integer(load<u8>(value));
    case RegTypeSINT: return integer(load<s16>(value));
    case RegTypeUINT: return integer(load<u16>(value));
    case RegTypeSLONG: return integer(load<s32>(value));
    case RegTypeULONG: return integer(load<u32>(value));
    case RegTypeFLOAT:
    case RegTypeSTATUSFLOAT: {
        const double number = load<float>(value);
        // NaN takes the general form too, as no comparison with it is true.
        return number < tooLongForAField ? print("%*.*f", width, precision, number) : fmt::format("{:g}", number);
    }
    // The width is negated, so a positive one aligns text left where it aligns numbers right; its
    // absolute value also cuts the text.
    case RegTypeSTRING: return print("%*.*s", -width, std::abs(width), std::string(textIn(value)).c_str());
    default: return std::nullopt;
    }
}

} // namespace

void CjmtApp::BuildDisplayText(u32 d)
{
    constexpr std::string_view labels[jmtQuantityCount] = {"InH20", "PSIA", "Deg F"};
    const u32 entry = chooseEntry(devices_[d].display);
    std::string text;
    if (entry < devices_[d].display.items.size()) {
        // A copy, because FormatField may release the lock and the item could vanish with a
        // rebuilt table. For the same reason the device is looked up again before the text is
        // stored.
        const JmtDisplayItem item = devices_[d].display.items[entry];
        text = FormatField(item, 0).value_or("");
        if (const auto second = FormatField(item, 1)) {
            text.resize(fieldWidth, ' ');
            text += *second;
        }
    } else {
        const u32 quantity = entry % jmtQuantityCount;
        text = fmt::format("{:<7}{:7.2f}", labels[quantity], devices_[d].value[quantity]);
    }

    // The loop below reads all 14 bytes, so a shorter text is padded and a longer one cut.
    text.resize(JmtDisplay::registerCount * sizeof(u16), ' ');
    if (JmtDeviceRecord* const device = Device(d))
        for (size_t i = 0; i < JmtDisplay::registerCount; ++i)
            device->display.text[i] = modbus::wordAt(bytesOfText(text), i * sizeof(u16));
}

std::optional<std::string> CjmtApp::FormatField(const JmtDisplayItem& item, u32 field)
{
    const std::string_view text = item.fields[field];
    if (const auto address = parseDottedAddress(text))
        return FormatRegisterValue(*address, item.width, item.precision);
    return std::string(text.substr(0, fieldWidth));
}

std::optional<std::string> CjmtApp::FormatRegisterValue(RegAddr address, int width, int precision)
{
    // Reading a display's text builds it, so a display that showed one might never be finished.
    if (address.array == JmtArray::displayText && getAppType(address.app) == AppType::Transmitters)
        return std::nullopt;
    const AppUnlock unlock(*this);
    RegValueBuffer value;
    const RegType type = readRegisterRaw(address, value);
    return printValue(type, value, std::clamp(width, -fieldWidth, fieldWidth), std::min(precision, fieldWidth));
}

} // namespace qd
