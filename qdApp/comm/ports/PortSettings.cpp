#include "comm/ports/PortSettings.h"

#include "platform/LetterCase.h"

namespace qd {

bool namesAPort(std::string_view portName)
{
    return !portName.empty() && !startsWithIgnoreCase(portName, "none");
}

LineFormat PortSettings::lineFormat() const
{
    return {.baud = baudRates[baudCode < std::size(baudRates) ? baudCode : baudCode9600],
            .dataBits = static_cast<u8>(dataBits == 7 ? 7 : 8),
            .parity = parity <= Parity::Odd ? parity : Parity::None,
            .stopBits = static_cast<u8>(stopBits == 2 ? 2 : 1)};
}

void setSerialDefaults(PortSettings& settings, const SerialDefaults& line)
{
    settings.baudCode = baudCode9600;
    settings.dataBits = line.dataBits;
    settings.parity = line.parity;
    settings.stopBits = 1;
    settings.lineInterface = LineInterface::Rs485;
    settings.timeoutMs = line.timeoutMs;
    settings.interruptPriority = line.interruptPriority;
    settings.threadPriority = line.threadPriority;
}

} // namespace qd
