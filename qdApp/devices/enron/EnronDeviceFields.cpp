/*
 * Answers the host's reads and writes of a device's bytes, words and floats by field number. A
 * value is taken from the device table, or from the meter run or the system with the app's lock
 * let go. While the lock is open the table may be replaced, so a device is then fetched again
 * through Dev before it is changed. A result of 0 means that the field has no value or that the
 * write was refused. Both clock fields end in SetClockFromFloat.
 */
#include "devices/enron/EnronTables.h"

#include "comm/ModbusSlave.h"
#include "devices/enron/EnronEncodings.h"
#include "framework/AppTable.h"
#include "measurement/TubeRegisters.h"
#include "system/SystemRegisters.h"

#include <cmath>
#include <fmt/core.h>

/// \file
/// The bytes, words and floats of each device, among them its clock.

namespace qd {

using namespace enron;
using App = CEnronIfcApp;

// Adds the live bits to the stored ones and, with `clear`, empties the stored byte after taking
// its value. Stored 0x40 with events pending and no low battery count gives 0x40 + 0x08 + 0x20 =
// 0x68; once cleared, the next read gives 0x28 while events are still pending.
u8 CEnronIfcApp::Tables::StatusBits(App& app, u32 d, bool clear)
{
    constexpr u8 eventsPending = 0x08;
    constexpr u8 holding = 0x01;
    constexpr u8 measuring = 0x20;
    Device& device = app.devices_[d];
    // Pending events of any device set the bit, not just those of device d.
    for (u32 other = 0; other < app.DeviceCount(); ++other)
        if (app.devices_[other].pendingCount != 0)
            device.statusBits |= eventsPending;
    // Taken before the clearing and before the lock is let go, since `device` may not be used
    // after that.
    const u8 stored = device.statusBits;
    if (clear)
        device.statusBits = 0;
    bool hold = false;
    {
        const AppUnlock unlock(app);
        hold = regU8(SystemRegister::lowBatteryCount) != 0;
    }
    // Exactly one of the two bits is added, and neither is stored in the device.
    return static_cast<u8>(stored | (hold ? holding : measuring));
}

u32 CEnronIfcApp::Tables::ReadDeviceByte(App& app, Field f, Bytes to)
{
    // The device number is used as an index unchecked, here and in the other field methods, so the
    // caller must pass one below DeviceCount.
    Device& device = app.devices_[f.device];
    switch (f.field) {
    case 0: return put(to, device.hostByte);
    case 1: return put(to, device.registerGroup);
    // Reading field 2 clears the stored bits; field 3 gives the same byte and leaves them.
    case 2: return put(to, StatusBits(app, f.device, true));
    case 3: return put(to, StatusBits(app, f.device, false));
    case 4: return put(to, device.meterSlot);
    case 5: {
        const AppType type = getAppType(device.meterSlot);
        // Reads 0 when the slot's app is not in the Enron meter category.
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
        // The event register list depends on the group, so a new group sets the list up again.
        app.InitEventRegisterList(f.device, *value);
        return 1;
    case 4:
        // Called while the device still holds its old slot, so both the old and the new one are
        // known there.
        app.OnMeterChanged(f.device, *value);
        // Fetched again and not through `device`, which would dangle if the table had been
        // replaced meanwhile.
        if (Device* again = app.Dev(f.device))
            again->meterSlot = *value;
        // Comes after the new slot is stored, so the maps are written with it in place.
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
        // The slave holds the one archive index for all devices; the device gets a copy of it as
        // it is read. Without a Modbus slave the index is 0.
        const u16 index = slave ? slave->archiveRecord : 0;
        app.devices_[f.device].archiveIndexCopy = index;
        return put(to, index);
    }
    case 8: return put(to, device.listCursor);
    // The cursor's top bit is dropped for the lookup: 0x8005 reaches entry 5, as 5 does. The
    // stored cursor keeps the bit.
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
        // Just the value 1 acknowledges; another is accepted without effect.
        if (*value != 1)
            return 2;
        app.AcknowledgeEvents(f.device, true);
        return 1;
    // The comma expression stores the position and yields 2, the bytes taken.
    case 2: return onRing ? (device.sentPosition = *value, 2) : 0;
    case 3: return onRing ? (device.acknowledgedPosition = *value, 2) : 0;
    // The count may equal the capacity, as when the whole log is pending. An unknown capacity is
    // 0, and then 0 alone is accepted.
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

// Gives an empty text when the device has no usable meter run, which ReadDeviceFloat would turn
// into 0.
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
    // These two run types have the time as HHMM.SS and the rest as HHMMSS: 13:45:30 is 1345.30 or
    // 134530.
    const bool hhmmDotSs = meter && (meter->type == AppType::SuDpRun31 || meter->type == AppType::SuLinearRun35);
    switch (f.field) {
    case 0:
    // Field 0 is the daily pointer, field 1 the hourly one.
    case 1: return meter ? put(to, static_cast<float>(app.ArchivePointer(f.device, f.field == 0))) : 0;
    case 2: {
        // Brings the count up to date first, so the host does not get a stale number.
        app.UpdatePendingCount(app.LogOf(f.device));
        return put(to, app.devices_[f.device].pendingEvents);
    }
    case 3: {
        if (!meter)
            return 0;
        // The table may have changed while the run was read.
        const float id = static_cast<float>(std::atof(MeterId(app, f.device).substr(0, 32).c_str()));
        // An identifier without a leading number gives 0, and so does one that reads as infinity
        // or NaN. A float holds whole numbers exactly up to 16777216, so "123456789" reaches the
        // host as 123456792.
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
            // The inner block takes the lock back before the table is touched again.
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
        // NaN fails the comparison and so becomes 0, like anything from 1e10 up.
        const float id = *value < largestId ? *value : 0.0f;
        device.meterIdNumber = id;
        // The identifier is written as a whole number, its fraction cut off: 1234.7 becomes
        // "1234".
        const std::string text = fmt::format("{}", static_cast<long long>(std::isfinite(id) ? id : 0.0f));
        // `device` is not used past this point, as the table may change once the lock is open.
        const AppUnlock unlock(app);
        return writeRegString(TubeRegister::meterIdentifier.in(meter->slot), text) != 0 ? 4 : 0;
    }
    case 4: {
        // Only a whole hour of the day; the run's refusal is the host's answer.
        constexpr float lastHour = 23;
        // Written as a negated range so that NaN is refused too; 5.5 fails the floor test.
        if (!meter || !(*value >= 0 && *value <= lastHour) || *value != std::floor(*value))
            return 0;
        const u8 hour = static_cast<u8>(*value);
        {
            // The run is written first, so a refusal leaves the device's own copy of the hour
            // unchanged.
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
    // A date is never scaled; a time is for the run types whose clock reads as HHMM.SS.
    const bool hundredths =
        !date && meter && (meter->type == AppType::SuDpRun31 || meter->type == AppType::SuLinearRun35);
    const double scaled = static_cast<double>(value) * (hundredths ? 100.0 : 1.0);
    constexpr double beyondSixDigits = 1e6;
    // Tested before the cast, because converting a negative, too large or non-finite number to an
    // unsigned integer is undefined.
    if (!std::isfinite(scaled) || scaled < 0 || scaled >= beyondSixDigits)
        return false;
    const u32 digits = static_cast<u32>(scaled);
    // Splits six digits into pairs: the time 134530 gives 13, 45 and 30, the date 22924 gives
    // month 2, day 29 and year 24.
    const u32 high = digits / 10000;
    const u32 middle = digits / 100 % 100;
    const u32 low = digits % 100;
    // Starts from the current clock, so setting the date keeps the time of day and setting the
    // time keeps the date.
    DateRecord now = secondsToDate(nowSeconds());
    if (date) {
        constexpr u8 monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // Two-digit years turn at 70: 69 is 2069 and 70 is 1970.
        const u32 fullYear = low + (low < 70 ? 2000 : 1900);
        const bool leap = (fullYear % 4 == 0 && fullYear % 100 != 0) || fullYear % 400 == 0;
        // The month is checked first because it indexes the table. February has 29 there, and the
        // last test takes that day away outside leap years: 29 February passes for 24 and fails
        // for 23.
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
    // Everything is worked out before the lock is let go for the write. If the system takes
    // nothing, the result is false and the host's write is refused.
    const AppUnlock unlock(*this);
    return writeRegU32(SystemRegister::dateAndTime, dateToSeconds(now)) != 0;
}

} // namespace qd
