/*
 * Lets a device app poll through another app's Modbus host by leaving a request file in that
 * host's folder. A move removes the file from the folder of each comm app before it writes one, so
 * two hosts do not fetch the same requests.
 */
#include "devices/HostRequestFile.h"

#include "framework/AppTable.h"

#include <fmt/core.h>

namespace qd {

HostRequestFile::HostRequestFile(const CcommApp& owner, std::string_view baseName, u8 requestArray)
    : HostRequestFile(owner, baseName, requestArray, owner.Slot())
{
}

HostRequestFile::HostRequestFile(const CcommApp& owner, std::string_view baseName, u8 requestArray, u8 nameSlot)
    : source_(owner.Slot(), requestArray, 0),
      name_(fmt::format("\\{}{}-{}.MRB", baseName, nameSlot, owner.Instance() + 1))
{
}

bool HostRequestFile::moveTo(std::string_view portName) const
{
    const auto host = getAppAs<CcommApp>(findCommAppUsingPort(portName));
    // Tested before `withdraw`, so a refused own port leaves the present file where it is.
    if (host && host->Slot() == source_.app)
        return false;
    withdraw();
    return host && isSerialHost(host->GetProtocolTypeCode()) &&
           writeRequestFile(host->ModbusFolder() + name_, PollRequest::fetchedFrom(source_));
}

void HostRequestFile::withdraw() const
{
    for (u32 slot = 0; slot < getAppCount(); ++slot)
        if (const auto host = getAppAs<CcommApp>(slot))
            fileSystem().remove(host->ModbusFolder() + name_);
}

} // namespace qd
