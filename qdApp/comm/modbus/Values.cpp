#include "comm/modbus/Values.h"

#include <algorithm>

namespace qd::modbus {
namespace {

constexpr int wordBits = 16;

constexpr bool isWide(ValueKind kind)
{
    return kind == ValueKind::UInt32 || kind == ValueKind::Float;
}

constexpr size_t inWholeWords(size_t bytes)
{
    return bytes + bytes % 2;
}

} // namespace

bool RegisterBus::readNumbers(std::span<const RegAddr> addresses, ValueKind kind, std::span<u32> bits)
{
    for (size_t i = 0; i < addresses.size(); ++i) {
        const auto value = readNumber(addresses[i], kind);
        if (!value)
            return false;
        bits[i] = *value;
    }
    return true;
}

size_t ValueCodec::wireSize(ValueKind kind, RegAddr address) const
{
    if (kind == ValueKind::Structure)
        return inWholeWords(bus_.element(address).size);
    return isWide(kind) ? sizeof(u32) : sizeof(u16);
}

bool ValueCodec::append(Pdu& to, ValueKind kind, std::span<const RegAddr> sources) const
{
    if (kind == ValueKind::Structure)
        return std::ranges::all_of(sources, [&](RegAddr source) { return appendStructure(to, source); });
    std::vector<u32> values(sources.size());
    if (!bus_.readNumbers(sources, kind, values))
        return false;
    appendNumbers(to, kind, values);
    return true;
}

bool ValueCodec::appendStructure(Pdu& to, RegAddr source) const
{
    const auto element = bus_.element(source);
    std::vector<u8> value(inWholeWords(element.size));
    if (bus_.readBytes(source, Bytes(value).first(element.size)) == 0)
        return false;
    if (!element.isText)
        std::ranges::reverse(value);
    to.insert(to.end(), value.begin(), value.end());
    return true;
}

void ValueCodec::appendNumbers(Pdu& to, ValueKind kind, std::span<const u32> values) const
{
    const size_t start = to.size();
    to.resize(start + values.size() * wireSize(kind, {}));
    u8* next = to.data() + start;
    const auto putWord = [&next](u32 word) {
        *next++ = static_cast<u8>(word >> 8);
        *next++ = static_cast<u8>(word);
    };
    for (const u32 bits : values) {
        const u32 ordered = isWide(kind) ? inWordOrder(bits) : bits;
        if (isWide(kind))
            putWord(ordered >> wordBits);
        putWord(ordered);
    }
}

bool ValueCodec::store(ConstBytes wire, ValueKind kind, RegAddr target) const
{
    if (isWide(kind))
        return bus_.writeNumber(target, kind, inWordOrder(u32{wordAt(wire, 0)} << wordBits | wordAt(wire, 2)));
    if (kind != ValueKind::Structure)
        return bus_.writeNumber(target, kind, kind == ValueKind::Bit ? wire[1] : wordAt(wire, 0));

    const auto element = bus_.element(target);
    std::vector<u8> value(wire.begin(), wire.end());
    if (!element.isText)
        std::ranges::reverse(value);
    value.resize(element.size);
    return bus_.writeBytes(target, value);
}

u32 ValueCodec::inWordOrder(u32 bits) const
{
    return format_.layout() == RegisterFormat::lowWordFirst ? std::rotl(bits, wordBits) : bits;
}

} // namespace qd::modbus
