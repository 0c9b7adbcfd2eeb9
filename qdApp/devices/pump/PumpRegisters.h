#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The pump interface's registers that the pages and other apps use. Arrays 100 to 106 hold each pump's registers at
/// pump times 1000 plus group times 100 plus item, the pump counted from 0; arrays 107 to 112 at pump times 1000 plus
/// item. A header alone: there is nothing to link.

namespace qd {

namespace PumpArray {
enum : u8 {
    bytes = 100,         ///< u8: settings, state, drive settings and drive values
    signedWords = 101,   ///< s16: drive values
    words = 102,         ///< u16
    longs = 103,         ///< u32
    floats = 104,        ///< f32
    addresses = 105,     ///< address: sources and targets in other apps
    texts = 106,         ///< text: name, state texts, request names
    rawAnswer = 107,     ///< u16: answer words, items 0 to 99
    requestStatus = 108, ///< u8: items 0 to 39
    requestTimes = 109,  ///< u32
    requestCounts = 110, ///< u32
    eventCodes = 111,    ///< u8: newest first
    eventTimes = 112,    ///< u32
    nextRequest = 254,
    app = 255, ///< u8
};
} // namespace PumpArray

namespace PumpRegister {
constexpr AppRegister pumpCount{255, 0};      ///< u8, pumps on the line
constexpr AppRegister eventLogLength{255, 3}; ///< u8, events shown per pump
constexpr AppRegister driveType{100, 1};      ///< u8, of pump 0; next(1000 * p) for pump p
constexpr AppRegister controlMode{100, 2};    ///< u8, 0 off, 1 manual, 2 automatic, 3 test
constexpr AppRegister runState{100, 104};     ///< u8, 0 stopped, 1 running
constexpr AppRegister faultState{100, 107};   ///< u8, 0 no fault, 1 fault, 2 fault in its delay
constexpr AppRegister driveLink{100, 109};    ///< u8, 0 lost, 1 answering, 255 not polled yet
constexpr AppRegister runStateText{106, 1};   ///< text
constexpr AppRegister pumpName{106, 0};       ///< text
} // namespace PumpRegister

} // namespace qd
