/*
 * Turns a device's pending command bits into Modbus writes, one a pass, and settles each when its
 * status comes in. The table fixes the order: the request builder sends the first pending entry,
 * and the status handler looks up the first pending entry again to clear its bit, so the next pass
 * moves on to the one after it. A failure drops whatever is still waiting for that device. The
 * mode word goes a similar way: a successful write asks for a read, whose result is then compared
 * with what was written.
 */
#include "devices/transmitters/JmtApp.h"

#include <algorithm>

namespace qd {
namespace {

using enum modbus::Function;
using enum JmtCommand;

/// A command, and where it is one that writes 32-bit values, which they are and where they go.
struct Command {
    JmtCommand bit;
    JmtRegister base{};
    u8 array = 0;
    u32 valuesPerDevice = 0;
    u32 nth = 0;
    u32 count = 1;
    ValueKind kind = ValueKind::Float;
};

constexpr JmtRegister setValues{461, 51};
constexpr JmtRegister tag{5001, 1};
constexpr JmtRegister ranges{5057, 5549};

/// In the order in which they are sent.
constexpr Command commands[] = {
    {BaudCode},
    {Address},
    {Setting504},
    {UnitCodes},
    {SetDp, setValues, JmtArray::setValues, 3, 0},
    {SetSp, setValues, JmtArray::setValues, 3, 1},
    {SetTemperature, setValues, JmtArray::setValues, 3, 2},
    {Tag, tag, JmtArray::tagWords, 8, 0, 8, ValueKind::UInt32},
    {DpRangeFirst, ranges, JmtArray::rangesToSend, 8, 0},
    {DpRangeSecond, ranges, JmtArray::rangesToSend, 8, 1},
    {SpRangeFirst, ranges, JmtArray::rangesToSend, 8, 2},
    {SpRangeSecond, ranges, JmtArray::rangesToSend, 8, 3},
    {TemperatureRangeFirst, ranges, JmtArray::rangesToSend, 8, 6},
    {TemperatureRangeSecond, ranges, JmtArray::rangesToSend, 8, 7},
};

const Command* firstCommandIn(Flags<JmtCommand> bits)
{
    const auto* first = std::ranges::find_if(commands, [&](const Command& command) { return bits.has(command.bit); });
    return first != std::end(commands) ? first : nullptr;
}

// A device's baud code is the port's plus one of these.
constexpr int lowBaudOffset = 1;
constexpr int highBaudOffset = 5;

int portBaudBeforeChange(const JmtDeviceHeader& header)
{
    // Model code 1 with a current code of 8 gives port code 3. A current code of 0 gives a
    // negative result, which SetPortBaud ignores.
    return header.currentBaudCode - (header.modelCode == 1 ? highBaudOffset : lowBaudOffset);
}

int portBaudAfterChange(const JmtDeviceHeader& header)
{
    // Codes 9 and 10 take the high offset on every model: on model 0, code 4 gives port code 3 and
    // code 9 gives port code 4.
    const bool high = header.modelCode == 1 || header.modelCode == 3 || header.baudCode == 9 || header.baudCode == 10;
    return header.baudCode - (high ? highBaudOffset : lowBaudOffset);
}

} // namespace

PollRequest CjmtApp::BuildCommandRequest(u32 d)
{
    JmtDeviceHeader& header = devices_[d].header;
    const JmtModel& model = devices_[d].model();
    // Dereferenced unchecked: BuildStep comes here only with a bit of `Any` set, and the table has
    // an entry for each of those bits. A new command bit needs its entry as well.
    const Command& command = *firstCommandIn(devices_[d].commandBits);
    const RequestBuilder request = RequestTo(d, JmtArray::commandStatus);
    // The station can differ from the device's own address, but the status is still filed under
    // `d`, so that OnCommandStatus finds the right device.
    const auto writeSetting = [&](u8 station, u16 number, u8 array) {
        return RequestBuilder(Slot(), station, {JmtArray::commandStatus, d})
            .build(modbus::Function::WriteRegister, number, ValueKind::UInt16, {{array, d}});
    };

    switch (command.bit) {
    case BaudCode:
        if (baudSwitchPending_)
            SetPortBaud(portBaudBeforeChange(header));
        return writeSetting(modbus::broadcastStation, model.registers.baudCode, JmtArray::baudCode);
    // Sent to the station that is to be renumbered, because `header.address` already holds the new
    // number and requests from RequestTo go there.
    case Address: return writeSetting(header.addressChangeTarget, model.registers.address, JmtArray::address);
    case Setting504: return writeSetting(modbus::broadcastStation, model.registers.setting504, JmtArray::setting504);
    case UnitCodes:
        header.unitCodes = header.usUnits ? model.usUnits : model.metricUnits;
        return request.build(WriteRegisters, model.registers.unitCodes, ValueKind::UInt16,
                             {{JmtArray::unitCodes, d * jmtQuantityCount, jmtQuantityCount}});
    default:
        // For TemperatureRangeFirst on device 1 the value is taken from index 1 * 8 + 6 = 14 and
        // goes to register 5057 + 2 * 6 = 5069, or 5549 + 6 = 5555 in the 32-bit map.
        return request.build(WriteRegisters, RegisterNumber(command.base, command.nth), command.kind,
                             {{command.array, d * command.valuesPerDevice + command.nth, command.count}});
    }
}

void CjmtApp::CommandAllDevices()
{
    const auto bits = Flags<JmtCommand>::fromWord(all_.commandBits);
    for (JmtDeviceRecord& device : devices_)
        device.commandBits = bits;
    if (bits.has(BaudCode))
        baudSwitchPending_ = true;
}

void CjmtApp::OnCommandStatus(u32 d, u8 status)
{
    constexpr u8 clearStatus = 42;
    constexpr Milliseconds timeToChangeBaud = 100;
    JmtDeviceRecord& device = devices_[d];
    device.lastCommandStatus = all_.lastCommandStatus = status == clearStatus ? 0 : status;
    if (status == clearStatus)
        return;
    if (status != PollStatus::success)
        return OnCommandFailed(device);

    const Command* const done = firstCommandIn(device.commandBits);
    if (!done)
        return;
    device.commandBits.clear(done->bit);
    // Only the four low bits are shared by all devices. Address, 0x0002, gives the mask 0xFD;
    // SetDp gives 0xFF and leaves the shared bits alone.
    all_.commandBits &= static_cast<u8>(~(Flags(done->bit) & ForAllDevices).word);
    // The address is now confirmed, so a later failure falls back to this one.
    if (done->bit == Address)
        device.previousAddress = device.header.address;
    if (done->bit == BaudCode) {
        baudSwitchPending_ = false;
        SetPortBaud(portBaudAfterChange(device.header));
        WriteCfg();
        // The lock is released for the pause, during which the device table may be rebuilt:
        // `device` must not be used from here on.
        const AppUnlock unlock(*this);
        pauseRealMs(timeToChangeBaud);
    }
}

void CjmtApp::OnCommandFailed(JmtDeviceRecord& device)
{
    if (device.commandBits.has({Address, Tag}) && device.header.address != device.previousAddress) {
        device.header.address = device.previousAddress;
        WriteCfg();
    }
    // Other devices keep their own pending bits; only this device's and the app-wide ones are
    // dropped.
    device.commandBits = {};
    all_.commandBits = 0;
}

void CjmtApp::SetPortBaud(int code)
{
    if (namesAPort(portSettings_.portName) && code >= 0 && code < std::ssize(baudRates))
        portSettings_.baudCode = static_cast<u8>(code);
}

void CjmtApp::OnModeWriteStatus(u32 d, u16 status)
{
    JmtDeviceHeader& header = devices_[d].header;
    header.modeWriteStatus = status;
    // The read phase follows the write phase within a pass, so the read-back can go out in the
    // same pass.
    if (status == PollStatus::success)
        header.modeReadDue = 1;
    else
        header.modeWord = JmtDeviceHeader::Unreachable;
}

void CjmtApp::OnModeReadStatus(u32 d, u16 status)
{
    JmtDeviceHeader& header = devices_[d].header;
    header.modeReadStatus = status;
    // Needs `modeReadBack` to be stored before the status. With 2457 written and 2456 read back,
    // the mode word becomes `Differs`.
    if (status != PollStatus::success)
        header.modeWord = JmtDeviceHeader::Unreachable;
    else if (header.modeWord != header.modeReadBack)
        header.modeWord = JmtDeviceHeader::Differs;
}

} // namespace qd
