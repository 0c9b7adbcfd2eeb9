#include "framework/Services.h"

#include "devices/transmitters/JmtRegisters.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "system/SystemRegisters.h"

#include <algorithm>

namespace qd {
namespace {

constexpr u32 systemSlot = 0;

std::optional<SecurityCode> securityCodeOfLevel(int level)
{
    const auto system = getAppAs<SystemSettings>(systemSlot);
    return system ? std::optional(system->SecurityCodeOfLevel(level)) : std::nullopt;
}

} // namespace

void postSystemEvent(u32 slot, u32 eventCode, std::string_view text, RegType type, u32 valueSize, ConstBytes oldValue,
                     ConstBytes newValue)
{
    constexpr RegAddr eventLog(systemSlot, 27, 0);
    const auto copyValue = [&](Bytes field, ConstBytes value) {
        if (type == RegTypeSTRING)
            copyBytes(field, bytesOfText(textIn(value).substr(0, field.size() - 1)));
        else
            copyBytes(field, value.first(std::min<size_t>({valueSize, value.size(), field.size()})));
    };
    EventRecord record{};
    record.text = text;
    record.appSlot = static_cast<u16>(slot);
    record.eventCode = static_cast<u16>(eventCode);
    record.valueType = static_cast<u16>(type);
    record.valueSize = static_cast<u16>(valueSize);
    copyValue(record.oldValue, oldValue);
    copyValue(record.newValue, newValue);
    writeRegister(eventLog, bytesOf(record));
}

bool getSystemTcpLocalFlag()
{
    const auto system = getAppAs<SystemSettings>(systemSlot);
    return system && system->TcpLocalFlag();
}

std::optional<SecurityCode> getSecurityCodeLevel1()
{
    return securityCodeOfLevel(1);
}

std::optional<SecurityCode> getSecurityCodeLevel2()
{
    return securityCodeOfLevel(2);
}

void showAppStatus(u8 slot, u8 status)
{
    if (const auto display = getAppAs<StatusDisplay>(findAppOfType(AppType::Display)))
        display->SetAppStatusChar(slot, status);
}

void requestWebXmlRefresh()
{
    constexpr u8 layoutOnly = 2;
    writeRegU8(SystemRegister::layoutCommand, layoutOnly);
}

float readBatteryVoltage()
{
    constexpr u32 supplyArray = 3;
    constexpr u32 battery = 5;
    return regFloat({findAppOfType(AppType::Io), supplyArray, battery});
}

void cancelJmtCalibrations()
{
    constexpr u32 entriesPerTransmitter = 3;
    for (const u8 slot : slotsOfType(AppType::Transmitters)) {
        const u8 transmitters = regU8(TransmitterRegister::deviceCount.in(slot));
        for (u32 transmitter = 0; transmitter < transmitters; ++transmitter)
            writeRegU8(TransmitterRegister::holdsDisplay.next(transmitter * entriesPerTransmitter).in(slot), 0);
    }
}

} // namespace qd
