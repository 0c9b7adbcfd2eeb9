#pragma once

#include "native/SpillBuffer.h"

#include <array>

/// \file
/// Record requests of the native protocol, run in memory against a meter run: the web fetches a run's records as
/// host software does, so that it sees them exactly as a host would. Only what the web sends is served: the archive
/// descriptor and the records of one log. Any request thread; each caller has its own buffers.

namespace qd::records {

/// The head of a batch of request packets: its length and complement, the number of packets at byte 6 and the
/// run's number among the meter runs at bytes 13 and 14.
using RequestHead = std::array<u8, 25>;

constexpr size_t largestPacket = 275;

enum class PacketType : u8 { RecordByLetter = 5, RunRecords = 6, RunRecordsByDay = 7 };

/// Letters of the records that the packets ask for.
namespace Letter {
constexpr u8 archiveDescriptor = 'P';
constexpr u8 daily = 'T';
constexpr u8 log = 'U';
constexpr u8 events = 'S';
} // namespace Letter

/// As many as there are.
constexpr u16 everyRecord = 0xFFFF;

/// The head for a batch of `packets` to the `tube`-th meter run.
RequestHead requestHeadFor(u16 tube, u8 packets);

/// Appends one packet: its length, the complement of that and the payload.
bool appendPacket(CSpillBuffer& request, ConstBytes payload);

/// Serves each packet of the request, from its position, into the reply, in order. A packet that is damaged ends the
/// batch; one that asks for what is not served here is passed over.
///
/// For run records the start value 0 asks for every record, and d > 0 for those of the last d contract days, the
/// running one counted first. When the reply holds the archive descriptor, it tells how many records of each log
/// follow it.
void processRequestPackets(const RequestHead& head, CSpillBuffer& request, CSpillBuffer& reply);

} // namespace qd::records
