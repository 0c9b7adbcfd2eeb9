#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "qdCommon/Text.h"
#include "system/SystemRegisters.h"
#include "web/Sessions.h"
#include "web/WebApp.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fmt/format.h>

namespace qd {
namespace {

constexpr std::string_view unreadable = "???";
constexpr s64 wordBits = 32;

template <class Integer>
std::string formatInteger(ConstBytes value)
{
    return std::to_string(load<Integer>(value));
}

/// Six decimals and no padding: a value below 10 reads as its digits, as a larger one does. Rounded from the float's
/// exact value, half to even, as printf's "%.6f" does; "nan" and "inf" with their signs.
std::string formatFloat(ConstBytes value)
{
    // The largest float has 39 digits before the point.
    std::array<char, 64> text{};
    const auto written =
        std::to_chars(text.data(), text.data() + text.size(), load<float>(value), std::chars_format::fixed, 6);
    return std::string(text.data(), written.ptr);
}

std::string formatText(ConstBytes value)
{
    return std::string(load<RegText>(value).view());
}

std::string formatAddress(ConstBytes value)
{
    return formatDottedAddress(load<RegAddr>(value));
}

/// Always a whole word, of which the register takes as many low bytes as it has.
bool parseInteger(std::string_view text, Bytes value)
{
    store(value, parseUnsigned(text));
    return takeInteger(text).has_value();
}

bool parseFloat(std::string_view text, Bytes value)
{
    const auto number = takeReal(text);
    return number && std::isfinite(static_cast<float>(*number)) && store(value, static_cast<float>(*number));
}

bool parseText(std::string_view text, Bytes value)
{
    return store(value, RegText(text));
}

bool parseAddress(std::string_view text, Bytes value)
{
    const auto address = parseDottedAddress(text);
    return address && store(value, *address);
}

struct TextForm {
    RegType type;
    std::string (*format)(ConstBytes value);
    bool (*parse)(std::string_view text, Bytes value);
};

constexpr TextForm textForms[] = {
    {RegTypeSCHAR, formatInteger<s8>, parseInteger},  {RegTypeUCHAR, formatInteger<u8>, parseInteger},
    {RegTypeSINT, formatInteger<s16>, parseInteger},  {RegTypeUINT, formatInteger<u16>, parseInteger},
    {RegTypeSLONG, formatInteger<s32>, parseInteger}, {RegTypeULONG, formatInteger<u32>, parseInteger},
    {RegTypeFLOAT, formatFloat, parseFloat},          {RegTypeSTATUSFLOAT, formatFloat, parseFloat},
    {RegTypeSTRING, formatText, parseText},           {RegTypeREGISTER, formatAddress, parseAddress},
};

const TextForm* textFormOf(RegType type)
{
    const TextForm* found = std::ranges::find(textForms, canonicalType(type), &TextForm::type);
    return found == std::end(textForms) ? nullptr : found;
}

/// Other record registers expect structures, which no text from a browser may stand in for.
bool takesCommandText(RegAddr address)
{
    return (address.app == SystemRegister::layoutCommands.app &&
            address.array == SystemRegister::layoutCommands.array) ||
           (getAppType(address.app) == AppType::Web && address.array == WebArray::collection);
}

/// An app that holds a register's address reads or writes there later, on its own thread and for whoever set it up,
/// and a block that starts there reaches the next indexes too. So only someone who may change the web settings may
/// point a register at their arrays, directly or through registers that hold addresses in turn.
bool leadsToWebSettings(RegAddr address)
{
    constexpr int longestChain = 16;
    for (int hop = 0; hop <= longestChain; ++hop) {
        if (getAppType(address.app) == AppType::Web &&
            (address.array == WebArray::switches || address.array == WebArray::numbers))
            return true;
        RegValueBuffer value{};
        if (getRegisterType(address.app, address.array) != RegTypeREGISTER || !readRegister(address, value))
            return false;
        address = load<RegAddr>(value);
    }
    return false;
}

bool writeBitField(RegAddr address, s64 firstBit, s64 bitCount, std::string_view text)
{
    const std::string currentText = CqdwebApp::FormatRegisterValue(address);
    std::string_view digits = currentText;
    const auto current = takeInteger(digits);
    const auto bits = takeInteger(text);
    if (!current || !bits || firstBit < 0 || firstBit >= wordBits || bitCount < 0)
        return false;
    const u64 field = ((u64{1} << std::min(bitCount, wordBits)) - 1) << firstBit;
    const u64 word = (static_cast<u64>(*current) & ~field) | static_cast<u64>(*bits) << firstBit;
    return CqdwebApp::WriteRegisterValue(address, std::to_string(static_cast<s32>(word)));
}

} // namespace

std::string CqdwebApp::FormatRegisterValue(RegAddr address)
{
    // Type and size are asked first, because reading a record or a handle can have effects.
    const RegType type = getRegisterType(address.app, address.array);
    if (type == RegTypeRECORD)
        return "";
    const TextForm* form = textFormOf(type);
    RegValueBuffer value{};
    if (!form || getRegisterSize(address.app, address.array) > value.size() || !readRegister(address, value))
        return std::string(unreadable);
    return form->format(value);
}

std::optional<std::string> CqdwebApp::ReadRegisterText(std::string_view address)
{
    const auto parsed = parseDottedAddress(address);
    return parsed ? std::optional(FormatRegisterValue(*parsed)) : std::nullopt;
}

std::optional<std::string> CqdwebApp::WhyNoRegisterText(std::string_view address)
{
    const auto parsed = parseDottedAddress(address);
    if (!parsed)
        return fmt::format("\"{}\" is not an address: app.array.index, three plain numbers, app and array up to 255 "
                           "and index up to 65535",
                           address);
    if (getAppType(parsed->app) == AppType::None)
        return fmt::format("{}: slot {} holds no app", address, +parsed->app);
    const RegType type = getRegisterType(parsed->app, parsed->array);
    if (type == RegTypeInvalid)
        return fmt::format("{}: the app in slot {} has no array {}", address, +parsed->app, +parsed->array);
    if (type == RegTypeRECORD)
        return std::nullopt;
    RegValueBuffer value{};
    if (!textFormOf(type) || getRegisterSize(parsed->app, parsed->array) > value.size())
        return fmt::format("{}: its type has no text form (a 64-bit integer, a time, a double or a block)", address);
    if (!readRegister(*parsed, value))
        return fmt::format("{}: array {}.{} has no index {}, or its app cannot read it now", address, +parsed->app,
                           +parsed->array, +parsed->index);
    return std::nullopt;
}

bool CqdwebApp::WriteRegisterValue(RegAddr address, std::string_view text)
{
    const RegType type = getRegisterType(address.app, address.array);
    if (type == RegTypeRECORD)
        return takesCommandText(address) && writeRegister(address, bytesOfText(std::string(text) + '\0'));
    const TextForm* form = textFormOf(type);
    RegValueBuffer value{};
    if (!form || !form->parse(text, value))
        return false;
    if (type == RegTypeREGISTER && leadsToWebSettings(load<RegAddr>(value)) && !WebCaller::mayManage())
        return false;
    return writeRegister(address, value);
}

bool CqdwebApp::WriteRegisterText(std::string_view address, std::string_view text)
{
    // "app.array.index", or "app.array.index.firstBit.bitCount" for a bit field; each a plain decimal number.
    constexpr size_t plain = 3;
    constexpr size_t bitField = 5;
    const std::vector<std::string_view> numbers = split(address, '.');
    if (numbers.size() != plain && numbers.size() != bitField)
        return false;
    const size_t addressLength = numbers[plain - 1].data() + numbers[plain - 1].size() - address.data();
    const auto parsed = parseDottedAddress(address.substr(0, addressLength));
    if (!parsed)
        return false;
    if (numbers.size() == plain)
        return WriteRegisterValue(*parsed, text);
    // A bit number goes through the address parser too, which takes digits only.
    const auto bitNumber = [](std::string_view number) -> s64 {
        const auto asIndex = parseDottedAddress("0.0." + std::string(number));
        return asIndex ? asIndex->index : -1;
    };
    return writeBitField(*parsed, bitNumber(numbers[plain]), bitNumber(numbers[plain + 1]), text);
}

} // namespace qd
