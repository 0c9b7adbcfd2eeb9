#pragma once

#include "native/Requests.h"

#include <span>

/// \file
/// The device's own record requests, run in memory against an app without a port: the batch of packets that a host
/// sends and the single file request. The reply holds the answers one behind the other, in the order asked. One
/// thread per reply; the apps are reached through their register requests, each under the app's own lock.

namespace qd {

/// Stands before a batch of packets: bytes 0-1 its length 21 and 2-3 the complement, byte 6 the number of packets,
/// bytes 13-14 which app of the kind that the packets address (counted from 0).
using PacketHeader = std::array<u8, 25>;

namespace PacketType {
enum : u8 {
    RecordByLetter = 5, ///< "P" archive descriptor, "Q" current data, "R" configuration
    RecordsBySequence = 6,
    RecordsByDays = 7,
    SiteCode = 8,
    ItemFile = 12,
};
} // namespace PacketType

/// Each packet is {u16 length, u16 its complement} and as many bytes; byte 1 of them is its type. Meter-run packets
/// reach the measurement app of that number, item-file packets the analyser (type 41) of that number. A packet that
/// is malformed ends the batch; one that reaches no app adds nothing.
void processRequestPackets(const PacketHeader& header, CSpillBuffer& requests, CSpillBuffer& reply);

/// An 82-byte file request behind its {78, complement}; an upload (request type 0) goes to the trend app that keeps
/// the named file. Returns the transfer's result.
TransferResult processFileRequest(CSpillBuffer& requests, FileTransferContext& transfer);

/// The packet's length words.
std::vector<u8> framePacket(std::span<const u8> payload);

} // namespace qd
