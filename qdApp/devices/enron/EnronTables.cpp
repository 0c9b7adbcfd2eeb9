#include "devices/enron/EnronApp.h"
#include "devices/enron/EnronEncodings.h"

#include "comm/ModbusSlave.h"
#include "framework/AppTable.h"
#include "framework/RegisterTable.h"
#include "framework/Registers.h"
#include "measurement/TubeRegisters.h"
#include "qdCommon/Time.h"
#include "system/SystemRegisters.h"

#include <cmath>
#include <fmt/core.h>

namespace qd {

using namespace enron;
using App = CEnronIfcApp;

namespace {

/// Registers per device of the arrays that hold one block for each device.
struct ArrayShape {
    u32 array;
    u32 stride; ///< 0: the array is one block for the app
    u32 count;  ///< of a block
};
// clang-format off
constexpr ArrayShape shapes[] = {
    {100, 0, 2}, {101, 0, 2}, {103, 0, 1},
    {104, 7, 7}, {105, 10, 10}, {106, 11, 11}, {107, 1, 1}, {108, 1, 1}, {109, 1, 1},
    {110, 5, 5}, {111, 12, 12}, {112, 0, 12}, {113, 6, 6}, {114, 2, 2},
    {115, 8, 8}, {116, 8, 8}, {117, 8, 8}, {118, 8, 8}, {119, 8, 8}, {120, 8, 8}, {123, 8, 8},
    {121, 500, 500}, {122, 1, 1}, {124, 3, 3}, {125, 8, 8}, {126, 8, 8}, {127, 8, 8}, {128, 10, 10},
    {129, 5, 5}, {130, 5, 5}, {131, 34, 34}, {132, 6, 6},
};
// clang-format on
constexpr u32 firstEventArray = 137;
constexpr u32 firstDailyArray = 147;
constexpr u32 firstHourlyArray = 157;
constexpr u32 archiveArrays = 10;
constexpr u32 fullEventBlock = recordsPerBlock * eventRecordSize;

const ArrayShape* shapeOf(u32 array)
{
    for (const ArrayShape& shape : shapes)
        if (shape.array == array)
            return &shape;
    return nullptr;
}

/// Device and field of an index; none for an index past the devices.
struct Field {
    u32 device;
    u32 field;
};
std::optional<Field> fieldOf(u32 array, u32 index, u32 devices)
{
    const ArrayShape* shape = shapeOf(array);
    if (!shape)
        return std::nullopt;
    if (shape->stride == 0)
        return index < shape->count ? std::optional<Field>({0, index}) : std::nullopt;
    const Field f{index / shape->stride, index % shape->stride};
    return f.device < devices ? std::optional(f) : std::nullopt;
}

template <class T>
u32 put(Bytes to, T value)
{
    return to.size() < sizeof(T) ? 0 : (store(to, value), static_cast<u32>(sizeof(T)));
}

template <class T>
std::optional<T> taken(ConstBytes from)
{
    return from.size() < sizeof(T) ? std::nullopt : std::optional(load<T>(from));
}

/// Two characters of a text from character 2k on, the first in the low byte.
u16 charPair(std::string_view text, u32 k)
{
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
    return text.substr(0, text.find('\0'));
}

template <class T>
T meterValue(u8 slot, AppRegister address)
{
    return readRegisterAs<T>(address.in(slot)).value_or(T{});
}

} // namespace

struct CEnronIfcApp::Tables {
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

// ---- Dispatch

u32 CEnronIfcApp::Tables::Read(App& app, u32 array, u32 index, Bytes to)
{
    if (array >= firstEventArray && array < firstEventArray + archiveArrays)
        return index == 0 ? app.ReadEventBlock(array - firstEventArray, to) : 0;
    if (array >= firstDailyArray && array < firstHourlyArray + archiveArrays) {
        const bool daily = array < firstHourlyArray;
        const u32 d = array - (daily ? firstDailyArray : firstHourlyArray);
        return index == 0 && d < app.DeviceCount() ? app.ReadArchive(d, daily, to) : 0;
    }
    const auto f = fieldOf(array, index, app.DeviceCount());
    if (!f)
        return 0;
    switch (array) {
    case 100: return ReadSettings(app, f->field, to);
    case 103: return put<u8>(to, regU8(SystemRegister::lowBatteryCount) != 0);
    case 104: return ReadDeviceByte(app, *f, to);
    case 105: return ReadDeviceWord(app, *f, to);
    case 106: return ReadDeviceFloat(app, *f, to);
    case 107: return app.ReadArchive(f->device, true, to);
    case 108: return app.ReadArchive(f->device, false, to);
    case 109: return app.ReadEventBlock(f->device, to);
    case 110:
    case 111:
    case 112:
    case 113: return ReadText(app, array, *f, to);
    case 121: return put<u16>(to, app.EventListEntry(f->device, f->field));
    case 122: return put<u16>(to, static_cast<u16>(app.EventBlockSize(f->device)));
    case 114:
    case 124:
    case 125:
    case 126:
    case 127:
    case 128:
    case 129:
    case 130:
    case 131:
    case 132: return ReadValue(app, array, *f, to);
    default: return ReadBit(app, array, *f, to);
    }
}

u32 CEnronIfcApp::Tables::Write(App& app, u32 array, u32 index, ConstBytes from)
{
    if (array >= firstEventArray && array < firstEventArray + archiveArrays) {
        if (index != 0 || array - firstEventArray >= app.DeviceCount() || from.empty())
            return 0;
        // As a number or as its text: "0" acknowledges nothing.
        app.AcknowledgeEvents(array - firstEventArray, from[0] != 0 && from[0] != '0');
        return 1;
    }
    const auto f = fieldOf(array, index, app.DeviceCount());
    if (!f)
        return 0;
    switch (array) {
    case 100: return WriteSettings(app, f->field, from);
    case 101: return Notice(app, f->field, from);
    case 104: return WriteDeviceByte(app, *f, from);
    case 105: return WriteDeviceWord(app, *f, from);
    case 106: return WriteDeviceFloat(app, *f, from);
    case 109: return from.empty() ? 0 : (app.AcknowledgeEvents(f->device, from[0] != 0 && from[0] != '0'), 1);
    case 110:
    case 112: return WriteText(app, array, *f, from);
    case 121: {
        const auto value = taken<u16>(from);
        return value && app.WriteEventListEntry(f->device, f->field, *value) ? 2 : 0;
    }
    case 124:
    case 128:
    case 129:
    case 130: return WriteValue(app, array, *f, from);
    case 103:
    case 107:
    case 108:
    case 111:
    case 113:
    case 114:
    case 122:
    case 125:
    case 126:
    case 127:
    case 131:
    case 132: return 0;
    default: return WriteBit(app, array, *f, from);
    }
}

// ---- App settings and notices

u32 CEnronIfcApp::Tables::ReadSettings(App& app, u32 field, Bytes to)
{
    return put<u8>(to, field == 0 ? app.block_.deviceCount : app.block_.perDeviceLogs);
}

u32 CEnronIfcApp::Tables::WriteSettings(App& app, u32 field, ConstBytes from)
{
    const auto value = taken<u8>(from);
    if (!value)
        return 0;
    if (field == 0) {
        // A count the table cannot have is refused, not taken as done.
        if (*value > mostDevices)
            return 0;
        app.AllocDevices(*value);
        return 1;
    }
    if (app.block_.perDeviceLogs == 0 && *value != 0) {
        app.block_.perDeviceLogs = *value;
        for (u32 d = 0; d < app.DeviceCount(); ++d) {
            app.RefreshCapacity(d);
            app.ResetEventPositions(d);
        }
    }
    app.block_.perDeviceLogs = *value;
    return 1;
}

// 0: a meter run has logged an event. 1: the register that the host knows a run's event code by.
u32 CEnronIfcApp::Tables::Notice(App& app, u32 field, ConstBytes from)
{
    if (field == 0) {
        if (from.size() >= sizeof(TubeEventNotice)) {
            app.LogMeterEvent(load<TubeEventNotice>(from));
            return 2;
        }
        const auto slot = taken<u8>(from);
        if (!slot)
            return 0;
        TubeEventNotice notice{.slot = *slot};
        {
            const AppUnlock unlock(app);
            const u16 newest = meterValue<u16>(*slot, TubeRegister::eventSequence);
            if (readRegister(*slot, TubeArray::Events, newest, writableBytesOf(notice.record)) < sizeof notice.record)
                return 2;
        }
        app.LogMeterEvent(notice);
        return 2;
    }
    struct [[gnu::packed]] Lookup {
        u8 slot;
        u16 code;
    };
    const auto asked = taken<Lookup>(from);
    if (!asked)
        return 0;
    u16 answer = 0xFFFF;
    for (u32 d = 0; d < app.DeviceCount(); ++d)
        if (app.devices_[d].meterSlot == asked->slot && app.DeviceMeter(d)) {
            const u16 entry = app.EventListEntry(d, asked->code);
            answer = entry != 0 ? entry : asked->code;
            break;
        }
    // The answer goes back in the caller's value, where the code was.
    store(Bytes(const_cast<u8*>(from.data()), from.size()).subspan(1), answer);
    return 2;
}

// ---- Device bytes, words and floats

u8 CEnronIfcApp::Tables::StatusBits(App& app, u32 d, bool clear)
{
    constexpr u8 eventsPending = 0x08;
    constexpr u8 holding = 0x01;
    constexpr u8 measuring = 0x20;
    Device& device = app.devices_[d];
    for (u32 other = 0; other < app.DeviceCount(); ++other)
        if (app.devices_[other].pendingCount != 0)
            device.statusBits |= eventsPending;
    const u8 stored = device.statusBits;
    if (clear)
        device.statusBits = 0;
    bool hold = false;
    {
        const AppUnlock unlock(app);
        hold = regU8(SystemRegister::lowBatteryCount) != 0;
    }
    return static_cast<u8>(stored | (hold ? holding : measuring));
}

u32 CEnronIfcApp::Tables::ReadDeviceByte(App& app, Field f, Bytes to)
{
    Device& device = app.devices_[f.device];
    switch (f.field) {
    case 0: return put(to, device.hostByte);
    case 1: return put(to, device.registerGroup);
    case 2: return put(to, StatusBits(app, f.device, true));
    case 3: return put(to, StatusBits(app, f.device, false));
    case 4: return put(to, device.meterSlot);
    case 5: {
        const AppType type = getAppType(device.meterSlot);
        return put<u8>(to, isInCategory(type, AppCategory::EnronMeterType) ? static_cast<u8>(type) : 0);
    }
    case 6: {
        const auto meter = app.DeviceMeter(f.device);
        if (!meter)
            return 0;
        const AppUnlock unlock(app);
        const auto carry = readRegisterAs<u8>(TubeRegister::carryWholeUnits.in(meter->slot));
        return carry ? put(to, *carry) : 0;
    }
    default: return 0;
    }
}

u32 CEnronIfcApp::Tables::WriteDeviceByte(App& app, Field f, ConstBytes from)
{
    const auto value = taken<u8>(from);
    if (!value)
        return 0;
    Device& device = app.devices_[f.device];
    switch (f.field) {
    case 0: device.hostByte = *value; return 1;
    case 1:
        device.registerGroup = *value;
        app.InitEventRegisterList(f.device, *value);
        return 1;
    case 4:
        app.OnMeterChanged(f.device, *value);
        if (Device* again = app.Dev(f.device))
            again->meterSlot = *value;
        app.WriteRangeMaps(f.device);
        return 1;
    case 6: {
        const auto meter = app.DeviceMeter(f.device);
        if (!meter)
            return 0;
        const AppUnlock unlock(app);
        return writeRegU8(TubeRegister::carryWholeUnits.in(meter->slot), *value) != 0 ? 1 : 0;
    }
    default: return 0;
    }
}

u32 CEnronIfcApp::Tables::ReadDeviceWord(App& app, Field f, Bytes to)
{
    const u32 log = app.LogOf(f.device);
    const Device& device = app.devices_[f.device];
    switch (f.field) {
    case 0: return put(to, device.meterChanged);
    case 1: return put<u16>(to, 0);
    case 2: return put(to, device.sentPosition);
    case 3: return put(to, device.acknowledgedPosition);
    case 4: return put(to, device.pendingCount);
    case 5: return put(to, device.writePosition);
    case 6: return put(to, device.hostWord);
    case 7: {
        const auto slave = app.GetProtocolAs<CmbsProtocol>();
        const u16 index = slave ? slave->archiveRecord : 0;
        app.devices_[f.device].archiveIndexCopy = index;
        return put(to, index);
    }
    case 8: return put(to, device.listCursor);
    case 9: return put(to, app.EventListEntry(f.device, device.listCursor % 0x8000));
    default: (void)log; return 0;
    }
}

u32 CEnronIfcApp::Tables::WriteDeviceWord(App& app, Field f, ConstBytes from)
{
    const auto value = taken<u16>(from);
    if (!value)
        return 0;
    Device& device = app.devices_[f.device];
    // A position that no walk round the ring reaches is refused.
    const bool onRing = *value < app.Wrap(f.device);
    switch (f.field) {
    case 1:
        if (*value != 1)
            return 2;
        app.AcknowledgeEvents(f.device, true);
        return 1;
    case 2: return onRing ? (device.sentPosition = *value, 2) : 0;
    case 3: return onRing ? (device.acknowledgedPosition = *value, 2) : 0;
    case 4: return *value <= app.LogCapacity(f.device) ? (device.pendingCount = *value, 2) : 0;
    case 6: device.hostWord = *value; return 2;
    case 7:
        if (const auto slave = app.GetProtocolAs<CmbsProtocol>())
            slave->archiveRecord = *value;
        device.archiveIndexCopy = *value;
        return 2;
    case 8: device.listCursor = *value; return 2;
    case 9: return app.WriteEventListEntry(f.device, device.listCursor % 0x8000, *value) ? 2 : 0;
    default: return 0;
    }
}

std::string CEnronIfcApp::Tables::MeterId(App& app, u32 d)
{
    const auto meter = app.DeviceMeter(d);
    if (!meter)
        return {};
    const AppUnlock unlock(app);
    return regString(TubeRegister::meterIdentifier.in(meter->slot));
}

u32 CEnronIfcApp::Tables::ReadDeviceFloat(App& app, Field f, Bytes to)
{
    const auto meter = app.DeviceMeter(f.device);
    const bool hhmmDotSs = meter && (meter->type == AppType::SuDpRun31 || meter->type == AppType::SuLinearRun35);
    switch (f.field) {
    case 0:
    case 1: return meter ? put(to, static_cast<float>(app.ArchivePointer(f.device, f.field == 0))) : 0;
    case 2: {
        app.UpdatePendingCount(app.LogOf(f.device));
        return put(to, app.devices_[f.device].pendingEvents);
    }
    case 3: {
        if (!meter)
            return 0;
        // The table may have changed while the run was read.
        const float id = static_cast<float>(std::atof(MeterId(app, f.device).substr(0, 32).c_str()));
        const float number = std::isfinite(id) ? id : 0.0f;
        if (Device* again = app.Dev(f.device))
            again->meterIdNumber = number;
        return put(to, number);
    }
    case 4: {
        if (!meter)
            return 0;
        u8 hour = 0;
        {
            const AppUnlock unlock(app);
            hour = meterValue<u8>(meter->slot, TubeRegister::contractHour);
        }
        if (Device* again = app.Dev(f.device))
            again->contractHour = hour;
        return put(to, static_cast<float>(hour));
    }
    case 5: return put(to, app.devices_[f.device].hostValueB);
    case 6: return put(to, app.devices_[f.device].hostValueA);
    case 7: return put(to, app.devices_[f.device].partNumberValue);
    case 8: return put(to, app.devices_[f.device].revisionValue);
    case 9: {
        const auto time = static_cast<float>(hhmmss(nowSeconds()));
        return put(to, hhmmDotSs ? time * 0.01f : time);
    }
    case 10: return put(to, mmddyy(nowSeconds()));
    default: return 0;
    }
}

u32 CEnronIfcApp::Tables::WriteDeviceFloat(App& app, Field f, ConstBytes from)
{
    const auto value = taken<float>(from);
    if (!value)
        return 0;
    const auto meter = app.DeviceMeter(f.device);
    Device& device = app.devices_[f.device];
    switch (f.field) {
    case 3: {
        if (!meter)
            return 0;
        constexpr float largestId = 1e10f;
        const float id = *value < largestId ? *value : 0.0f;
        device.meterIdNumber = id;
        const std::string text = fmt::format("{}", static_cast<long long>(std::isfinite(id) ? id : 0.0f));
        const AppUnlock unlock(app);
        return writeRegString(TubeRegister::meterIdentifier.in(meter->slot), text) != 0 ? 4 : 0;
    }
    case 4: {
        // Only a whole hour of the day; the run's refusal is the host's answer.
        constexpr float lastHour = 23;
        if (!meter || !(*value >= 0 && *value <= lastHour) || *value != std::floor(*value))
            return 0;
        const u8 hour = static_cast<u8>(*value);
        {
            const AppUnlock unlock(app);
            if (writeRegU8(TubeRegister::contractHour.in(meter->slot), hour) == 0)
                return 0;
        }
        if (Device* again = app.Dev(f.device))
            again->contractHour = hour;
        return 4;
    }
    case 5: device.hostValueB = *value; return 4;
    case 9: return app.SetClockFromFloat(f.device, *value, false) ? 4 : 0;
    case 10: return app.SetClockFromFloat(f.device, *value, true) ? 4 : 0;
    default: return 0;
    }
}

// An impossible date or time, or one that is no number, leaves the clock as it is.
bool CEnronIfcApp::SetClockFromFloat(u32 d, float value, bool date)
{
    const auto meter = DeviceMeter(d);
    const bool hundredths =
        !date && meter && (meter->type == AppType::SuDpRun31 || meter->type == AppType::SuLinearRun35);
    const double scaled = static_cast<double>(value) * (hundredths ? 100.0 : 1.0);
    constexpr double beyondSixDigits = 1e6;
    if (!std::isfinite(scaled) || scaled < 0 || scaled >= beyondSixDigits)
        return false;
    const u32 digits = static_cast<u32>(scaled);
    const u32 high = digits / 10000;
    const u32 middle = digits / 100 % 100;
    const u32 low = digits % 100;
    DateRecord now = secondsToDate(nowSeconds());
    if (date) {
        constexpr u8 monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const u32 fullYear = low + (low < 70 ? 2000 : 1900);
        const bool leap = (fullYear % 4 == 0 && fullYear % 100 != 0) || fullYear % 400 == 0;
        if (high < 1 || high > 12 || middle < 1 || middle > monthDays[high - 1] || (high == 2 && middle == 29 && !leap))
            return false;
        now.month = static_cast<u8>(high);
        now.day = static_cast<u8>(middle);
        now.year = static_cast<u8>(low);
    } else {
        if (high > 23 || middle > 59 || low > 59)
            return false;
        now.hour = static_cast<u8>(high);
        now.minute = static_cast<u8>(middle);
        now.second = static_cast<u8>(low);
    }
    const AppUnlock unlock(*this);
    return writeRegU32(SystemRegister::dateAndTime, dateToSeconds(now)) != 0;
}

// ---- Meter values

std::optional<AppRegister> CEnronIfcApp::Tables::MeterByteOfType(AppType type, u32 field)
{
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
    const auto at = array == 124   ? (f.field != 0 ? MeterByteOfType(meter->type, f.field) : std::nullopt)
                    : f.field == 3 ? FlowDirectionRegister(*meter)
                                   : std::nullopt;
    if (!at)
        return 0;
    return writeRegister(at->in(meter->slot), from) != 0 ? (array == 124 ? 1 : 2) : 0;
}

// ---- Texts and bits

u32 CEnronIfcApp::Tables::ReadText(App& app, u32 array, Field f, Bytes to)
{
    if (array == 110)
        return put(to, charPair(MeterId(app, f.device), f.field));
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
    if (!byte)
        return 0;
    const u8 mask = static_cast<u8>(1u << f.field);
    return writeRegU8(at, static_cast<u8>(*value != 0 ? *byte | mask : *byte & ~mask)) != 0 ? 1 : 0;
}

// ---- The table

RegisterArray CEnronIfcApp::Tables::Record(u32 array, std::string name)
{
    return Column<RegText>(array, std::move(name)).sizedBy([array](App& app) -> u32 {
        const bool events = array == 109 || (array >= firstEventArray && array < firstEventArray + archiveArrays);
        if (events) {
            const u32 d = array == 109 ? 0 : array - firstEventArray;
            // Room for a block even when none waits, so that "none" is an answer.
            const u32 block = d < app.DeviceCount() ? app.EventBlockSize(d) : 0;
            return block != 0 ? block : fullEventBlock;
        }
        const u32 d = array == 107 || array == 108 ? 0 : (array - firstDailyArray) % archiveArrays;
        return app.ArchiveRecordSize(d);
    });
}

const RegisterMap& CEnronIfcApp::Registers() const
{
    static const RegisterMap map = [this] {
        using T = Tables;
        std::vector<RegisterArray> arrays;
        arrays.push_back(T::Column<u8>(100, "Settings: 0 devices, 1 not 0 when each keeps its own event log"));
        arrays.push_back(T::Column<u16>(101, "Event notice from a meter run; event register lookup", false));
        arrays.push_back(T::Column<u8>(103, "Supply low"));
        arrays.push_back(T::Column<u8>(104, "Device bytes: host byte, register group, status, meter slot, type"));
        arrays.push_back(T::Column<u16>(105, "Device words and event positions"));
        arrays.push_back(T::Column<float>(106, "Device floats: pointers, events, meter ID, contract hour, clock"));
        arrays.push_back(T::Record(107, "Daily archive record of each device"));
        arrays.push_back(T::Record(108, "Hourly archive record of each device"));
        arrays.push_back(T::Record(109, "Event block of each device"));
        arrays.push_back(T::Column<u16>(110, "Meter ID, two characters a register"));
        arrays.push_back(T::Column<u16>(111, "Station ID, two characters a register"));
        arrays.push_back(T::Column<u16>(112, "Location, two characters a register"));
        arrays.push_back(T::Column<u16>(113, "Part number, two characters a register"));
        arrays.push_back(T::Column<u16>(114, "Meter software revision, then its flags"));
        for (const u32 array : {115u, 116u, 117u, 118u, 119u, 120u, 123u})
            arrays.push_back(T::Column<u8>(array, fmt::format("Bits of meter byte register, array {}", array)));
        arrays.push_back(T::Column<u16>(121, "Event register list"));
        arrays.push_back(T::Column<u16>(122, "Event block length"));
        arrays.push_back(T::Column<u8>(124, "Meter bytes by meter type"));
        arrays.push_back(
            T::Column<float>(125, "The last log period: DP, pressure, temperature, extension, volume, energy, times"));
        arrays.push_back(T::Column<float>(126, "The day in progress, as the last log period"));
        arrays.push_back(T::Column<float>(127, "Accumulations"));
        arrays.push_back(T::Column<u32>(128, "Times and 32-bit values"));
        arrays.push_back(T::Column<u16>(129, "16-bit values"));
        arrays.push_back(T::Column<float>(130, "Further floats"));
        arrays.push_back(T::Column<float>(131, "Calculation values by meter type"));
        arrays.push_back(T::Column<float>(132, "Pulse counts of a linear run"));
        for (u32 d = 0; d < archiveArrays; ++d) {
            arrays.push_back(T::Record(firstEventArray + d, fmt::format("Event block of device {}", d + 1)));
            arrays.push_back(T::Record(firstDailyArray + d, fmt::format("Daily archive of device {}", d + 1)));
            arrays.push_back(T::Record(firstHourlyArray + d, fmt::format("Hourly archive of device {}", d + 1)));
        }
        return RegisterMap(CcommApp::Registers(), std::move(arrays));
    }();
    return map;
}

u32 CEnronIfcApp::GetRegisterCount(u32 array)
{
    const AppLock lock(*this);
    if (const ArrayShape* shape = shapeOf(array))
        return shape->stride == 0 ? shape->count : shape->count * DeviceCount();
    if (array >= firstEventArray && array < firstHourlyArray + archiveArrays)
        return 1;
    return CcommApp::GetRegisterCount(array);
}

} // namespace qd
