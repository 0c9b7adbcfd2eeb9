#pragma once

#include "comm/modbus/Values.h"
#include "qdCommon/Fields.h"

namespace qd {

constexpr std::string_view requestFilePattern = "*.MRB";

using ModbusFunction = modbus::Function;

/// When a request is sent. Any other value means Never.
enum class TriggerKind : u8 {
    Interval = 0,         ///< every so many seconds
    IntervalRegister = 1, ///< the trigger register holds the seconds
    Register = 2,         ///< when the trigger register is not 0; it is set to 0 first
    Always = 3,
    Never = 255, ///< skipped without a status
};

enum class RequestFlag : u8 {
    ListHoldsData = 0x01, ///< the list holds the values to write, not their addresses
    MoreFollow = 0x02,    ///< the host asks the same register for the next request at once
};

/// What the host writes into a request's status register. Any other value is the device's exception code.
namespace PollStatus {
constexpr u8 success = 0;
constexpr u8 cannotSend = 254; ///< the request makes no sense, or a value for it could not be read
constexpr u8 noReply = 255;
} // namespace PollStatus

/// The head of a request block file. Its list follows, unless the function is Fetch.
struct [[gnu::packed]] ModbusRequestBlockHeader {
    static constexpr u8 fileMarker = 3;
    static constexpr u16 oldestVersion = 0x0100;
    static constexpr u16 newestVersion = 0x0102;

    u8 marker = fileMarker;
    u16 version = newestVersion;
    TriggerKind triggerKind = TriggerKind::Always;
    RegAddr trigger{}; ///< or the interval; with the function Fetch, the register that gives the requests
    RegAddr status{};
    Flags<RequestFlag> flags{};
    u8 station = 0; ///< 0 is a broadcast, to which no reply is awaited
    ModbusFunction function{};
    u16 firstRegister = 0;
    u16 count = 0; ///< of values, not of registers
    ValueKind kind = ValueKind::UInt16;

    u32 intervalSeconds() const { return std::bit_cast<u32>(trigger); }
    void setInterval(u32 seconds)
    {
        triggerKind = TriggerKind::Interval;
        trigger = std::bit_cast<RegAddr>(seconds);
    }
};
static_assert(sizeof(ModbusRequestBlockHeader) == 20);
static_assert(offsetof(ModbusRequestBlockHeader, function) == 14);

/// One request of a Modbus host, with the device registers that its values come from or go to.
struct PollRequest : ModbusRequestBlockHeader {
    std::vector<RegAddr> list;

    /// The entry that makes a host take its requests from a register of type RegTypeBLOCK.
    static PollRequest fetchedFrom(RegAddr source);

    /// Each appends to the list and counts: a register, a run of registers, or a value to write as it stands.
    void add(RegAddr address);
    void addRun(RegAddr first, unsigned registers);
    void addData(u32 bits);
};
using ModbusRequestBlock = PollRequest;

/// Nothing for a file that is damaged.
std::optional<PollRequest> parseRequestFile(ConstBytes file);
std::vector<u8> encodeRequestFile(const PollRequest& request);

/// Replaces the file whole and creates the folders above it. A running host notices.
bool writeRequestFile(std::string_view path, const PollRequest& request);

} // namespace qd
