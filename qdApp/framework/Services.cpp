#include "framework/Services.h"

#include "framework/AppRegistry.h"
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
    writeRegister(SystemRegister::eventRecord, bytesOf(record));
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

void announceAppSizeChange()
{
    if (const auto& refresh = appRegistry().catalog.refreshAppTypes)
        refresh();
}

void requestWebXmlRefresh()
{
    constexpr u8 layoutOnly = 2;
    writeRegU8(SystemRegister::layoutCommand, layoutOnly);
}

} // namespace qd
