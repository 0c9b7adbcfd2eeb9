#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The registers of every communications app, for the apps, the web and the pages that use them. `CommRegister::x.in
/// (slot)` is the address of the app in that slot. A header alone: there is nothing to link.

namespace qd {

namespace CommRegister {

constexpr AppRegister baudRate{0, 2};         ///< u8, 0 to 7: 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200
constexpr AppRegister protocol{0, 6};         ///< u8, a `ProtocolType`
constexpr AppRegister station{0, 11};         ///< u8, the slave's station address
constexpr AppRegister registerFormat{0, 12};  ///< u8
constexpr AppRegister uploadsUnderWay{0, 16}; ///< u8, not 0 while the host counts record uploads across calls
constexpr AppRegister portType{0, 22};        ///< u8, 0 serial, 1 TCP, 6 Bluetooth
constexpr AppRegister portSecurity{0, 37};    ///< u8, 0 off, 1 on, 2 by the security switch
constexpr AppRegister replyTimeout{1, 0};     ///< u16, ms
constexpr AppRegister counters{2, 0};         ///< u32, the first counter; `CommCounter` orders them
constexpr AppRegister modbusFolder{3, 0};     ///< text, the folder of map and request files
constexpr AppRegister protocolName{3, 1};     ///< text
constexpr AppRegister portName{3, 3};         ///< text, "COM1:", "502" for a server, "None"

} // namespace CommRegister

/// Of the holding-registers app.
namespace HoldingRegister {
constexpr AppRegister arrayCount{255, 255}; ///< u16
constexpr AppRegister arrayName{252, 0};    ///< text, of array 0; the others follow it
constexpr AppRegister arraySize{255, 0};    ///< u16, registers of array 0; the others follow it
} // namespace HoldingRegister

/// The counters of the port, in their order from `CommRegister::counters` on.
enum class CommCounter : u8 {
    FramesReceived,
    FramesSent,
    BadFrames, ///< noise, a bad check, an unfinished frame
    Exceptions,
    GoodPolls,
    FailedPolls,
    Overruns, ///< passes of a host that took longer than a tick
    Retries,
    Timeouts,
    BytesReceived,
    BytesSent,
    Count
};

} // namespace qd
