#pragma once

#include "comm/modbus/PollRequest.h"
#include "devices/pump/PumpTables.h"

namespace qd::pump {

/// Arrays of the pump app that its requests name.
constexpr u8 rawAnswerArray = 107;
constexpr u8 requestStatusArray = 108;
constexpr u32 rawAnswerWords = 100;
constexpr u32 indexesPerPump = 1000;
/// The word that a loopback request sends, and that its drive's answer echoes.
constexpr u16 loopbackWord = 0x55AA;

/// Where a pump's requests go and where their answers and status land.
struct RequestTarget {
    u8 slot = 0;                 ///< of the pump app
    u32 pump = 0;                ///< from 0
    u8 station = 0;              ///< of the drive
    bool countedFromOne = false; ///< the host numbers registers from 1, so a drive register is sent one higher
    bool byteWide = false;       ///< writes of one register each, by function 6
};

/// The raw answer word (array 107 item) that word i of an answer from `rawBase` lands in. The answers of some
/// drives reach past the 100 words; they wrap, as the item of an index ignores its hundreds digit.
constexpr u32 rawWordItem(u32 rawBase, u32 i)
{
    return (rawBase + i) % rawAnswerWords;
}

/// A read of request n: its answer words go to array 107 from the row's raw base on. A loopback (function 8)
/// carries its test word instead.
PollRequest pumpReadBlock(const PumpRequestEntry& row, u32 n, const RequestTarget& target);

/// A write of request n's row with its data words, from `firstRegister` (a drive register, counted from 0).
PollRequest pumpWriteBlock(const PumpRequestEntry& row, u32 n, const RequestTarget& target, u16 firstRegister,
                           std::span<const u16> words);

} // namespace qd::pump
