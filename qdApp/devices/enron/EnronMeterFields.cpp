/*
 * Answers the host's reads and writes of fields whose values lie mainly in a device's meter run or
 * in the system app. The functions return the number of bytes given or taken, and 0 when they
 * refuse. The app's own device data is used while its lock is held; AppUnlock then lets go of it
 * for the register access to the other apps. Single characters and bits have no registers of their
 * own there, so a write reads the whole text or byte, changes the part and writes it back.
 */
#include "devices/enron/EnronTables.h"

#include "devices/enron/EnronEncodings.h"
#include "measurement/TubeRegisters.h"
#include "system/SystemRegisters.h"

/// \file
/// The values of each device's meter run, its texts two characters a register, and single bits of its bytes.

namespace qd {

using namespace enron;
using App = CEnronIfcApp;

namespace {

/// Two characters of a text from character 2k on, the first in the low byte.
u16 charPair(std::string_view text, u32 k)
{
    // Characters past the end read as zero: for the text ABC, pair 0 is 0x4241 and pair 1 is
    // 0x0043.
    const auto at = [&](size_t i) { return i < text.size() ? static_cast<u8>(text[i]) : u8{0}; };
    return static_cast<u16>(at(2 * k) | at(2 * k + 1) << 8);
}

/// The two characters in place, zero-padded as far as they reach.
std::string withCharPair(std::string text, u32 k, u16 pair, size_t room)
{
    if (text.size() < 2 * k + 2)
        text.resize(std::min<size_t>(2 * k + 2, room), '\0');
    if (2 * k < text.size())
        text[2 * k] = static_cast<char>(pair & 0xFF);
    if (2 * k + 1 < text.size())
        text[2 * k + 1] = static_cast<char>(pair >> 8);
    // The text ends at its first zero, so a pair set beyond a gap is cut off with the gap: AB with
    // pair 2 set stays AB. A longer text has to be written from the front.
    return text.substr(0, text.find('\0'));
}

} // namespace

std::optional<AppRegister> CEnronIfcApp::Tables::MeterByteOfType(AppType type, u32 field)
{
    // The same field lies in different registers by meter type, and types 69 and 70 have one
    // register for both fields. No value means that the type has no such byte, and the callers
    // refuse.
    switch (static_cast<u8>(type)) {
    case 20: return field == 1 ? AppRegister{31, 0} : AppRegister{31, 2};
    case 21: return field == 1 ? AppRegister{35, 0} : AppRegister{35, 1};
    case 53: return field == 1 ? AppRegister{6, 14} : AppRegister{6, 15};
    case 55: return field == 1 ? AppRegister{6, 7} : AppRegister{6, 8};
    case 69:
    case 70: return AppRegister{31, 0};
    case 72: return field == 1 ? AppRegister{35, 0} : AppRegister{31, 2};
    default: return std::nullopt;
    }
}

u32 CEnronIfcApp::Tables::ReadValue(App& app, u32 array, Field f, Bytes to)
{
    const auto meter = app.DeviceMeter(f.device);
    if (!meter)
        return 0;
    // Kept in this app's device and not in the meter run, so it is read before the lock is let go.
    if (array == 128 && f.field == 9)
        return put(to, app.devices_[f.device].hostLong);
    const AppUnlock unlock(app);
    switch (array) {
    case 114: {
        const auto word = readRegisterAs<u16>(
            (f.field == 0 ? TubeRegister::revisionTag : TubeRegister::revisionFlags).in(meter->slot));
        return word ? put(to, *word) : 0;
    }
    case 124: {
        const auto at =
            f.field == 0 ? std::optional(TubeRegister::analysisState) : MeterByteOfType(meter->type, f.field);
        const auto byte = at ? readRegisterAs<u8>(at->in(meter->slot)) : std::nullopt;
        return byte ? put(to, *byte) : 0;
    }
    case 128: {
        const auto value = app.ReadMeterLong(*meter, f.field);
        return value ? put(to, *value) : 0;
    }
    case 129: {
        const auto value = app.ReadMeterWord(*meter, f.field);
        return value ? put(to, *value) : 0;
    }
    default: {
        const auto value = app.ReadMeterFloat(*meter, array, f.field);
        return value ? put(to, *value) : 0;
    }
    }
}

u32 CEnronIfcApp::Tables::WriteValue(App& app, u32 array, Field f, ConstBytes from)
{
    Device& device = app.devices_[f.device];
    if (array == 128) {
        const auto value = taken<u32>(from);
        // Field 0 sets the system's clock and field 9 keeps the host's number; the others cannot
        // be written. Neither needs a meter run, and both change the device while the lock is
        // still held.
        if (!value || (f.field != 0 && f.field != 9))
            return 0;
        if (f.field == 9)
            return device.hostLong = *value, 4;
        device.lastSetDate = mmddyy(*value);
        device.lastSetTime = static_cast<float>(hhmmss(*value));
        const AppUnlock unlock(app);
        return writeRegU32(SystemRegister::dateAndTime, *value) != 0 ? 4 : 0;
    }
    const auto meter = app.DeviceMeter(f.device);
    if (!meter)
        return 0;
    // The register that the field reads, and the run's answer as the host's.
    const AppUnlock unlock(app);
    if (array == 130) {
        const auto parameter = f.field == 0 ? TemperatureParameter(*meter) : std::nullopt;
        const auto value = taken<float>(from);
        return parameter && value && writeRegFloat(*parameter, *value) != 0 ? 4 : 0;
    }
    // Field 0 of array 124 can be read but not written. In the arrays that are left, only field 3
    // can be written, and it goes to the flow direction register.
    const auto at = array == 124   ? (f.field != 0 ? MeterByteOfType(meter->type, f.field) : std::nullopt)
                    : f.field == 3 ? FlowDirectionRegister(*meter)
                                   : std::nullopt;
    if (!at)
        return 0;
    // The host's bytes are passed on as they came. A success is answered with the field's size:
    // one byte for array 124, two for the flow direction.
    return writeRegister(at->in(meter->slot), from) != 0 ? (array == 124 ? 1 : 2) : 0;
}

// ---- Texts and bits

u32 CEnronIfcApp::Tables::ReadText(App& app, u32 array, Field f, Bytes to)
{
    if (array == 110)
        return put(to, charPair(MeterId(app, f.device), f.field));
    // These texts belong to the system app, so the device number makes no difference to them.
    const RegAddr source = array == 111   ? SystemRegister::stationId
                           : array == 112 ? SystemRegister::location
                                          : SystemRegister::partNumber;
    const AppUnlock unlock(app);
    return put(to, charPair(regString(source), f.field));
}

u32 CEnronIfcApp::Tables::WriteText(App& app, u32 array, Field f, ConstBytes from)
{
    const auto pair = taken<u16>(from);
    if (!pair)
        return 0;
    if (array == 110) {
        const auto meter = app.DeviceMeter(f.device);
        if (!meter)
            return 0;
        const std::string text = withCharPair(MeterId(app, f.device), f.field, *pair, regValueSize - 1);
        const AppUnlock unlock(app);
        return writeRegString(TubeRegister::meterIdentifier.in(meter->slot), text) != 0 ? 2 : 0;
    }
    const AppUnlock unlock(app);
    const std::string text = withCharPair(regString(SystemRegister::location), f.field, *pair, regValueSize - 1);
    return writeRegString(SystemRegister::location, text) != 0 ? 2 : 0;
}

// Single bits of the run's byte registers.
namespace {
AppRegister bitSource(u32 array)
{
    switch (array) {
    case 115: return TubeRegister::factors1985;
    case 116: return TubeRegister::options1992;
    case 117: return TubeRegister::factors1992;
    case 118: return TubeRegister::meterOptions;
    case 119: return {TubeArray::States, 52};
    case 120: return TubeRegister::staticFactors;
    default: return {TubeArray::States, 53};
    }
}
} // namespace

u32 CEnronIfcApp::Tables::ReadBit(App& app, u32 array, Field f, Bytes to)
{
    const auto meter = app.DeviceMeter(f.device);
    if (!meter)
        return 0;
    const AppUnlock unlock(app);
    const auto byte = readRegisterAs<u8>(bitSource(array).in(meter->slot));
    // The field is the bit's number from the low end: in 0x12, field 1 reads 1 and field 3 reads
    // 0.
    return byte ? put<u8>(to, (*byte >> f.field) & 1) : 0;
}

u32 CEnronIfcApp::Tables::WriteBit(App& app, u32 array, Field f, ConstBytes from)
{
    const auto value = taken<u8>(from);
    const auto meter = app.DeviceMeter(f.device);
    if (!value || !meter)
        return 0;
    const AppUnlock unlock(app);
    const RegAddr at = bitSource(array).in(meter->slot);
    const auto byte = readRegisterAs<u8>(at);
    // Without the present byte the other seven bits could not be kept, so nothing is written.
    if (!byte)
        return 0;
    // For 0x12 and field 3 the mask is 0x08: any value but 0 writes 0x1A, and 0 writes 0x12 again.
    const u8 mask = static_cast<u8>(1u << f.field);
    return writeRegU8(at, static_cast<u8>(*value != 0 ? *byte | mask : *byte & ~mask)) != 0 ? 1 : 0;
}

} // namespace qd
