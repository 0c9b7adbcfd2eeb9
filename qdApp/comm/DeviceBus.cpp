#include "comm/DeviceBus.h"

#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "platform/Threads.h"

namespace qd {
namespace {

RegType typeOf(RegAddr address)
{
    return canonicalType(getRegisterType(address.app, address.array));
}

bool holdsAFloat(RegType type)
{
    return type == RegTypeFLOAT || type == RegTypeSTATUSFLOAT;
}

/// Whether a value of that kind, in a zeroed buffer, is already what a register of that type takes.
bool passesAsItIs(ValueKind kind, RegType type)
{
    if (holdsAFloat(type))
        return kind == ValueKind::Float || kind == ValueKind::UInt32;
    if (type == RegTypeDOUBLE || type == RegTypeSTRING || type == RegTypeREGISTER)
        return false;
    return kind != ValueKind::Float || regTypeWidth(type) == 0;
}

bool isPlainInteger(RegType type)
{
    return type == RegTypeUCHAR || type == RegTypeUINT || type == RegTypeSINT || type == RegTypeULONG ||
           type == RegTypeSLONG;
}

/// Whether a register's own bytes are the value of that kind; for a bit, whether they tell it without a conversion.
bool readsAsItIs(ValueKind kind, RegType type)
{
    if (kind == ValueKind::Bit)
        return isPlainInteger(type) || holdsAFloat(type);
    if (kind == ValueKind::UInt16)
        return type == RegTypeUINT || type == RegTypeSINT;
    if (kind == ValueKind::UInt32 && (type == RegTypeULONG || type == RegTypeSLONG))
        return true;
    return holdsAFloat(type);
}

/// A bit is on where the register's value is not 0, as a read of the number would find: -0.0 is off, NaN on.
u32 bitIn(RegType type, ConstBytes bytes)
{
    if (holdsAFloat(type))
        return load<float>(bytes) != 0;
    switch (regTypeWidth(type)) {
    case sizeof(u8): return load<u8>(bytes) != 0;
    case sizeof(u16): return load<u16>(bytes) != 0;
    default: return load<u32>(bytes) != 0;
    }
}

/// How many addresses from the front are the next registers of the first one's array, one after the other.
size_t consecutive(std::span<const RegAddr> addresses)
{
    const RegAddr first = addresses.front();
    size_t count = 1;
    while (count < addresses.size() && addresses[count] == RegAddr(first.app, first.array, first.index + count))
        ++count;
    return count;
}

/// Reads the registers of one array from the front of `addresses` that read as they are, under the app's lock, which
/// the caller holds. Neighbours are copied in one go where the array knows how. Returns how many.
size_t readInArray(CqdBaseApp& app, std::span<const RegAddr> addresses, ValueKind kind, std::span<u32> bits)
{
    const RegAddr first = addresses.front();
    const RegType type = canonicalType(app.GetArrayType(first.array));
    if (!readsAsItIs(kind, type))
        return 0;
    const u32 width = static_cast<u32>(regTypeWidth(type));
    const size_t valueSize = kind == ValueKind::Bit ? width : kind == ValueKind::UInt16 ? sizeof(u16) : sizeof(u32);
    const auto valueAt = [&](ConstBytes bytes) -> u32 {
        if (kind == ValueKind::Bit)
            return bitIn(type, bytes);
        return kind == ValueKind::UInt16 ? load<u16>(bytes) : load<u32>(bytes);
    };

    struct Values {
        std::vector<u8> read;
    };
    std::vector<u8>& values = perThread<Values>().read; // a read may wait for the app's lock
    size_t done = 0;
    while (done < addresses.size()) {
        const RegAddr next = addresses[done];
        if (next.app != first.app || next.array != first.array || isNullRegAddr(next))
            break;
        const size_t count = width >= valueSize ? consecutive(addresses.subspan(done)) : 1;
        values.resize(count * width);
        const u32 read =
            count > 1 ? app.ReadRegisters(next.array, next.index, static_cast<u32>(count), width, values) : 0;
        for (u32 i = 0; i < read; ++i)
            bits[done++] = valueAt(ConstBytes(values).subspan(size_t{i} * width, valueSize));
        if (read > 0)
            continue;
        RegValueBuffer value{};
        if (app.ReadRegister(next.array, next.index, value) == 0)
            break;
        bits[done++] = valueAt(value);
    }
    return done;
}

/// Reads addresses from the front for as long as they lie in one app and read as they are, under one hold of its lock,
/// so that the values a host asks for together come from one moment. Returns how many.
size_t readRun(std::span<const RegAddr> addresses, ValueKind kind, std::span<u32> bits)
{
    const RegAddr first = addresses.front();
    const AppRef app = getApp(first.app);
    if (!app || isNullRegAddr(first))
        return 0;
    const AppLock lock(*app);
    size_t done = 0;
    while (done < addresses.size() && addresses[done].app == first.app && !isNullRegAddr(addresses[done])) {
        const size_t read = readInArray(*app, addresses.subspan(done), kind, bits.subspan(done));
        if (read == 0)
            break;
        done += read;
    }
    return done;
}

} // namespace

std::optional<u32> DeviceBus::readNumber(RegAddr address, ValueKind kind)
{
    if (kind == ValueKind::UInt16)
        return readRegisterAs<u16>(address);
    if (kind == ValueKind::Bit) {
        const auto value = readRegisterAs<double>(address);
        return value ? std::optional<u32>(*value != 0) : std::nullopt;
    }
    if (kind == ValueKind::UInt32 && !holdsAFloat(typeOf(address)))
        return readRegisterAs<u32>(address);
    const auto value = readRegisterAs<float>(address);
    return value ? std::optional(std::bit_cast<u32>(*value)) : std::nullopt;
}

bool DeviceBus::readNumbers(std::span<const RegAddr> addresses, ValueKind kind, std::span<u32> bits)
{
    for (size_t done = 0; done < addresses.size();) {
        if (const size_t run = readRun(addresses.subspan(done), kind, bits.subspan(done)))
            done += run;
        else if (const auto converted = readNumber(addresses[done], kind))
            bits[done++] = *converted;
        else
            return false;
    }
    return true;
}

bool DeviceBus::writeNumber(RegAddr address, ValueKind kind, u32 bits)
{
    if (isNullRegAddr(address))
        return false;
    if (passesAsItIs(kind, typeOf(address)))
        return writeRegisterV(address.app, address.array, address.index, bits) != 0;
    return (kind == ValueKind::Float ? writeRegFloat(address, std::bit_cast<float>(bits))
                                     : writeRegU32(address, bits)) != 0;
}

DeviceBus::Element DeviceBus::element(RegAddr address)
{
    if (isNullRegAddr(address))
        return {};
    return {getRegisterSize(address.app, address.array), typeOf(address) == RegTypeSTRING};
}

size_t DeviceBus::readBytes(RegAddr address, Bytes into)
{
    return isNullRegAddr(address) ? 0 : readRegister(address, into);
}

bool DeviceBus::writeBytes(RegAddr address, ConstBytes value)
{
    return !isNullRegAddr(address) && writeRegister(address, value) != 0;
}

bool DeviceBus::keepWrites(const std::function<void()>& writes)
{
    SaveBeforeAnswer request;
    writes();
    return request.save();
}

} // namespace qd
