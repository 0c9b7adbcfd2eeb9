#pragma once

#include "comm/ports/PortSettings.h"
#include "framework/BaseApp.h"
#include "measurement/GasAnalysis.h"

/// \file
/// The stored blocks of the chromatograph master and its slave, byte for byte as they lie in their files.

namespace qd {

constexpr u32 chromatographStreams = 4;

/// Limits in the order high and low of the components, of the relative density, of the heating value.
enum class AnalysisLimit : u8 { ComponentHigh, ComponentLow, DensityHigh, DensityLow, HeatingHigh, HeatingLow };

/// "\Thermsdata.cfg"
struct ThermsSettings {
    AppName name;
    AppName station;
    u8 reserved64[2];
    u16 forwardCount;
    u16 countingMask;  ///< bit s - 1: analyses of stream s are counted, and so reach the meter runs
    u16 newAnalysis;   ///< not 0 while an announced analysis waits
    u8 analysisSource; ///< 1 polled, 0 from the analyser apps of this device
    u8 sourceSlot[chromatographStreams];
    u8 reserved77;
    u16 codeOverride[32]; ///< of code table 1, then 2; 0 keeps the polled code
    u8 statusReadEnabled; // the enables of the poll steps
    u8 valueReadEnabled;
    u8 secondReadEnabled;
    u8 acknowledgeEnabled;
    u8 extraBlockEnabled;
    u8 deviceAddress;
    u8 registerMap;  ///< 0, 1 or 2
    u8 detectByTime; ///< 0 by the new-analysis word, 1 by the time stamp
    u8 reserved150[2];
    float limits[6]; ///< by `AnalysisLimit`
    u8 splitByPercent[chromatographStreams];
    float splitPercent[20]; ///< of heavy component k for stream s at 4k + s - 1
    FixedText<64> pollPort; ///< of the app whose host polls the chromatograph; "None" for our own
    u8 reserved324[8];      ///< the last four were a run-time address, never used from the file
    u8 map2CodeReadEnabled;
    u8 map2TableReadsEnabled;
    u8 map2NewTable[chromatographStreams];
    u8 map2TableEnabled[chromatographStreams];
    u8 map2ExtraEnabled;
    u8 reserved343;
    u16 map2Extra[3 * chromatographStreams]; ///< first register, then further ones, of each stream; 0 ends the list
    u8 reserved368[4];
};
static_assert(sizeof(ThermsSettings) == 372 && offsetof(ThermsSettings, forwardCount) == 66);
static_assert(offsetof(ThermsSettings, limits) == 152 && offsetof(ThermsSettings, pollPort) == 260);
static_assert(offsetof(ThermsSettings, map2CodeReadEnabled) == 332 && offsetof(ThermsSettings, map2Extra) == 344);

/// Words of the chromatograph's status block that the master looks at.
namespace ThermsWord {
constexpr u32 stream = 33;
constexpr u32 timeStamp = 40; ///< five words
constexpr u32 flags = 45;
constexpr u16 notTaken = 0x4000; ///< of `flags`
constexpr u32 newAnalysis = 57;
constexpr u32 valid = 58;
constexpr u32 mode = 59;
} // namespace ThermsWord

/// "\HVar.DAT": what was polled, and the latest analysis of each stream.
struct ThermsHistory {
    u16 status[60];
    float values[40];
    u8 codeTable; ///< 1: the codes are words 16 to 31
    u8 reserved281;
    u16 currentStream;
    u32 analysisTime[chromatographStreams];
    u32 reserved300[chromatographStreams];
    float records[chromatographStreams][44];
    u16 chromatographStatus[28];
    float extraBlock[8];
    u16 map2Codes[16];
    float map2Tables[chromatographStreams][20]; ///< date, time, 13 components and four further values
    float map2Extra[chromatographStreams][3];
};
static_assert(sizeof(ThermsHistory) == 1508 && offsetof(ThermsHistory, records) == 316);
static_assert(offsetof(ThermsHistory, chromatographStatus) == 1020 && offsetof(ThermsHistory, map2Tables) == 1140);

/// A device to which each new analysis of some streams is sent. Its file holds the first four bytes, in 76.
struct ForwardRecord {
    u16 streamMask;
    u8 enable;
    u8 address;
    u8 pending = 0; ///< set by a new analysis, cleared by the host that sends it
    u8 result = 0;
};
constexpr u32 forwardFileSize = 76;

/// "\ThermsSlvdata.cfg"
struct ThermsSlaveData {
    float input[44]; ///< the record as a master last wrote it
    AppName name;
    AppName station;
    u8 reserved240[4];
};
static_assert(sizeof(ThermsSlaveData) == 244 && offsetof(ThermsSlaveData, name) == 176);

/// The 26 values of a stream that hosts read: the record's first 25 words, then its neo-pentane.
constexpr u32 streamViewSize = 26;
using StreamView = std::array<float, streamViewSize>;
StreamView streamViewOf(std::span<const float, 44> record);

/// The line that chromatographs and their receivers have by default: 9600 baud, 7 data bits, even parity, RS-485.
void setChromatographLine(PortSettings& settings, u16 timeoutMs);

} // namespace qd
