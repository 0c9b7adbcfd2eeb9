#pragma once

#include "platform/Serial.h"
#include "qdCommon/Fields.h"

namespace qd {

enum class PortType : u8 { Serial = 0, Tcp = 1, Bluetooth = 6 };

enum class ProtocolType : u8 {
    NativeLocal = 0,
    ModbusAsciiSlave = 1,
    NativeRemote = 2,
    ModbusRtuSlave = 5,
    TankGauge = 7,
    ModbusAsciiHost = 8,
    ModbusRtuHost = 9,
    NativeTcp = 10,
    ModbusTcpClient = 11,
    ModbusTcpServer = 12,
    IpMultiplexer = 17,
};

enum class LineInterface : u8 { Rs232, Rs485, Rs422 };

/// Indexed by the baud code.
constexpr u32 baudRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr u8 baudCode9600 = 3;

/// False for a name that is empty or starts with "none", in any letter case.
bool namesAPort(std::string_view portName);

/// The stored settings of a communications app.
struct PortSettings {
    /// A more urgent priority than this is not given to a protocol thread.
    static constexpr u8 mostUrgentPriority = 160;
    static constexpr u8 usualPriority = 180;
    static constexpr u8 usualInterruptPriority = 101;

    FixedText<65> name;     ///< of the app
    FixedText<65> portName; ///< "COM1:"; "10.0.0.5/502" for a TCP client; "502" for a TCP server
    u8 reserved130[5];
    PortType portType;
    ProtocolType protocolType;
    u8 baudCode;
    u8 dataBits;
    Parity parity;
    u8 stopBits;
    LineInterface lineInterface;
    u8 reserved142[2];
    u16 timeoutMs; ///< for a reply
    u8 packetLogRecords;
    u8 securityOption;
    u8 reserved148[3];
    u8 interruptPriority;
    u8 reserved152[4];
    u8 threadPriority;
    u8 reserved157[3];

    /// With 9600 baud, 8 data bits, no parity and 1 stop bit in place of values that mean nothing.
    LineFormat lineFormat() const;
};
static_assert(sizeof(PortSettings) == 160);
static_assert(offsetof(PortSettings, portType) == 135 && offsetof(PortSettings, timeoutMs) == 144);
static_assert(offsetof(PortSettings, interruptPriority) == 151 && offsetof(PortSettings, threadPriority) == 156);

/// What a serial master or slave sets its line to before its settings are stored, besides 9600 baud, one stop bit
/// and RS-485, which they all start with.
struct SerialDefaults {
    u8 dataBits;
    Parity parity;
    u16 timeoutMs;
    u8 interruptPriority = PortSettings::usualInterruptPriority;
    u8 threadPriority = PortSettings::usualPriority;
};
/// Leaves the name, the port and the protocol as they are.
void setSerialDefaults(PortSettings& settings, const SerialDefaults& line);

} // namespace qd
