#pragma once

#include "devices/enron/EnronApp.h"
#include "framework/RegisterTable.h"
#include "framework/Registers.h"

#include <optional>
#include <string>

/// \file
/// Private to the app's register tables: the reads and writes behind its arrays, and the helpers that they share.

namespace qd {
namespace enron {

/// Device and field of an index of an array.
struct Field {
    u32 device;
    u32 field;
};

/// Stores a value, when it fits, and tells its size; 0 when it does not.
template <class T>
u32 put(Bytes to, T value)
{
    return to.size() < sizeof(T) ? 0 : (store(to, value), static_cast<u32>(sizeof(T)));
}

/// A value from its bytes; none when they are too few.
template <class T>
std::optional<T> taken(ConstBytes from)
{
    return from.size() < sizeof(T) ? std::nullopt : std::optional(load<T>(from));
}

template <class T>
T meterValue(u8 slot, AppRegister address)
{
    return readRegisterAs<T>(address.in(slot)).value_or(T{});
}

} // namespace enron

struct CEnronIfcApp::Tables {
    using App = CEnronIfcApp;
    using Field = enron::Field;

    static u32 Read(App& app, u32 array, u32 index, Bytes to);
    static u32 Write(App& app, u32 array, u32 index, ConstBytes from);

    static u32 ReadSettings(App& app, u32 field, Bytes to);
    static u32 WriteSettings(App& app, u32 field, ConstBytes from);
    static u32 Notice(App& app, u32 field, ConstBytes from);
    static u32 ReadDeviceByte(App& app, Field f, Bytes to);
    static u32 WriteDeviceByte(App& app, Field f, ConstBytes from);
    static u32 ReadDeviceWord(App& app, Field f, Bytes to);
    static u32 WriteDeviceWord(App& app, Field f, ConstBytes from);
    static u32 ReadDeviceFloat(App& app, Field f, Bytes to);
    static u32 WriteDeviceFloat(App& app, Field f, ConstBytes from);
    static u32 ReadText(App& app, u32 array, Field f, Bytes to);
    static u32 WriteText(App& app, u32 array, Field f, ConstBytes from);
    static u32 ReadBit(App& app, u32 array, Field f, Bytes to);
    static u32 WriteBit(App& app, u32 array, Field f, ConstBytes from);
    static u8 StatusBits(App& app, u32 d, bool clear);
    static std::string MeterId(App& app, u32 d);
    static u32 ReadValue(App& app, u32 array, Field f, Bytes to);
    static u32 WriteValue(App& app, u32 array, Field f, ConstBytes from);
    static std::optional<AppRegister> MeterByteOfType(AppType type, u32 field);

    template <class T>
    static RegisterArray Column(u32 array, std::string name, bool saves = true)
    {
        return registerColumn<T>(
            array,
            anyReg(std::move(name))
                .readsBytes([array](App& app, u32 index, Bytes to) { return Read(app, array, index, to); })
                .writesBytes([array](App& app, u32 index, ConstBytes from) { return Write(app, array, index, from); })
                .saves(saves));
    }
    static RegisterArray Record(u32 array, std::string name);
};

} // namespace qd
