#pragma once

#include "comm/CommApp.h"

namespace qd {

constexpr std::string_view noPortName = "None";

/// True for the Modbus hosts of a serial line.
constexpr bool isSerialHost(ProtocolType type)
{
    return type == ProtocolType::ModbusAsciiHost || type == ProtocolType::ModbusRtuHost;
}

/// The file by which a device app has another app's Modbus host fetch its requests, so that several share one line.
class HostRequestFile {
public:
    /// "\<baseName><slot>-<instance + 1>.MRB", which names register 0 of `requestArray`.
    HostRequestFile(const CcommApp& owner, std::string_view baseName, u8 requestArray);
    /// The same with another number in the slot's place, for an app whose files have always been named so.
    HostRequestFile(const CcommApp& owner, std::string_view baseName, u8 requestArray, u8 nameSlot);

    /// Puts the file with the serial host that has this port, and takes it from any other. False when there is no
    /// such host, and for the owner's own port, which changes no file. The caller holds no app's lock.
    bool moveTo(std::string_view portName) const;
    /// It looks in every host's folder, so nobody has to remember where the file was put.
    void withdraw() const;

private:
    RegAddr source_;
    std::string name_;
};

} // namespace qd
