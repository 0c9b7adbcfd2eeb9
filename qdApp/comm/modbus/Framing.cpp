#include "comm/modbus/Framing.h"

#include "qdCommon/Checksums.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace qd::modbus {
namespace {

constexpr u16 crcSeed = 0xFFFF;
constexpr size_t stationSize = 1;
constexpr size_t crcSize = 2;
constexpr size_t rtuOverhead = stationSize + crcSize;
constexpr size_t shortestRtu = 1 + rtuOverhead;
constexpr size_t longestRtu = longestPdu + rtuOverhead;

constexpr char asciiStart = ':';
constexpr std::string_view asciiEnd = "\r\n";
constexpr size_t lrcSize = 1;
constexpr size_t longestAscii = 1 + 2 * (stationSize + longestPdu + lrcSize) + asciiEnd.size();

/// The MBAP header: transaction, protocol, length of the rest, station.
namespace mbap {
constexpr size_t protocolAt = 2;
constexpr size_t lengthAt = 4;
constexpr size_t stationAt = 6;
constexpr u16 modbusProtocol = 0;
} // namespace mbap

/// The length of a function's PDU: so many bytes, the last of which may count further ones.
struct PduShape {
    u8 fixed;
    bool counted = false;
};
struct FunctionShapes {
    Function function;
    PduShape request;
    PduShape reply;
};
constexpr PduShape twoWords{shortPdu};
constexpr PduShape wholeValueWrite{shortPdu + 2};
constexpr PduShape dataRead{at::readData, true};
constexpr PduShape dataWritten{at::writtenData, true};
constexpr PduShape exceptionReply{2};

constexpr FunctionShapes functionShapes[] = {
    {Function::ReadCoils, twoWords, dataRead},
    {Function::ReadDiscreteInputs, twoWords, dataRead},
    {Function::ReadHoldingRegisters, twoWords, dataRead},
    {Function::ReadInputRegisters, twoWords, dataRead},
    {Function::WriteCoil, twoWords, twoWords},
    {Function::WriteRegister, twoWords, twoWords},
    {Function::WriteRegister, wholeValueWrite, wholeValueWrite},
    {Function::WriteCoils, dataWritten, twoWords},
    {Function::WriteRegisters, dataWritten, twoWords},
};

bool crcHolds(ConstBytes frame)
{
    return calcCrc16(crcSeed, frame) == 0;
}

/// The length of the frame at the start of `bytes` when it has that shape, is complete and has the right CRC; else 0.
size_t lengthIfShaped(ConstBytes bytes, PduShape shape)
{
    size_t length = shape.fixed + rtuOverhead;
    if (shape.counted && length <= bytes.size())
        length += bytes[stationSize + shape.fixed - 1];
    return length <= std::min(bytes.size(), longestRtu) && crcHolds(bytes.first(length)) ? length : 0;
}

size_t rtuLengthByFunction(ConstBytes bytes, Direction direction)
{
    if (bytes.size() < shortestRtu)
        return 0;
    const u8 code = bytes[stationSize];
    if (direction == Direction::Replies && (code & exceptionFlag))
        return lengthIfShaped(bytes, exceptionReply);
    for (const FunctionShapes& shapes : functionShapes) {
        if (shapes.function != Function{code})
            continue;
        if (const size_t length =
                lengthIfShaped(bytes, direction == Direction::Requests ? shapes.request : shapes.reply))
            return length;
    }
    return 0;
}

/// The same for a frame of any other function, which only the silence after it ends.
size_t rtuLengthBySilence(ConstBytes bytes, Direction)
{
    if (bytes.size() < shortestRtu || bytes.size() > longestRtu)
        return 0;
    const bool shaped = std::ranges::find(functionShapes, Function{bytes[stationSize]}, &FunctionShapes::function) !=
                        std::end(functionShapes);
    return !shaped && crcHolds(bytes) ? bytes.size() : 0;
}

/// `line` lies between the colon and the line end.
std::optional<Frame> decodeAscii(std::string_view line)
{
    std::vector<u8> bytes(line.size() / 2);
    if (line.size() % 2 != 0 || bytes.size() <= stationSize + lrcSize ||
        bytes.size() > stationSize + longestPdu + lrcSize)
        return std::nullopt;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char* digits = line.data() + 2 * i;
        if (std::from_chars(digits, digits + 2, bytes[i], 16).ptr != digits + 2)
            return std::nullopt;
    }
    if (calcLrc8(bytes) != 0)
        return std::nullopt;
    return Frame{.station = bytes[0], .pdu = Pdu(bytes.begin() + stationSize, bytes.end() - lrcSize)};
}

bool isMbapHeader(ConstBytes bytes)
{
    const size_t length = wordAt(bytes, mbap::lengthAt);
    return wordAt(bytes, mbap::protocolAt) == mbap::modbusProtocol && length > stationSize &&
           length <= stationSize + longestPdu;
}

} // namespace

std::vector<u8> encodeFrame(Framing framing, const Frame& frame)
{
    std::vector<u8> bytes;
    bytes.reserve(mbap::stationAt + stationSize + frame.pdu.size());
    if (framing == Framing::Tcp) {
        appendWord(bytes, frame.transaction);
        appendWord(bytes, mbap::modbusProtocol);
        appendWord(bytes, static_cast<u16>(stationSize + frame.pdu.size()));
    }
    bytes.push_back(frame.station);
    bytes.insert(bytes.end(), frame.pdu.begin(), frame.pdu.end());

    if (framing == Framing::Rtu) {
        const u16 crc = calcCrc16(crcSeed, bytes);
        bytes.insert(bytes.end(), bytesOf(crc).begin(), bytesOf(crc).end());
    } else if (framing == Framing::Ascii) {
        bytes.push_back(calcLrc8(bytes));
        const std::string line = asciiStart + hexEncode(bytes) + std::string(asciiEnd);
        bytes.assign(line.begin(), line.end());
    }
    return bytes;
}

size_t wireSize(Framing framing, const Frame& frame)
{
    const size_t bytes = stationSize + frame.pdu.size();
    if (framing == Framing::Tcp)
        return mbap::stationAt + bytes;
    if (framing == Framing::Rtu)
        return bytes + crcSize;
    return sizeof asciiStart + 2 * (bytes + lrcSize) + asciiEnd.size();
}

Deframer::Deframer(Framing framing, Direction direction, FrameTiming timing)
    : framing_(framing), direction_(direction), timing_(timing)
{
}

void Deframer::feed(ConstBytes bytes, u64 nowMs)
{
    if (bytes.empty() || broken_)
        return;
    if (nowMs - lastByteMs_ > timing_.abandonAfter)
        reject(pending_.size());
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    lastByteMs_ = nowMs;
    searched_ = false;
}

std::optional<Frame> Deframer::next(u64 nowMs)
{
    if (framing_ == Framing::Rtu)
        return nextRtu(nowMs);
    return framing_ == Framing::Ascii ? nextAscii() : nextTcp();
}

Milliseconds Deframer::patience(u64 nowMs) const
{
    if (framing_ != Framing::Rtu || pending_.empty() || searched_)
        return forever;
    return timing_.gap - static_cast<Milliseconds>(std::min<u64>(nowMs - lastByteMs_, timing_.gap));
}

u32 Deframer::takeErrorCount()
{
    return std::exchange(errors_, 0);
}

// A frame behind noise is looked for only in a silence: until then the "noise" may be the start of a long frame, whose
// data can look like anything. What the search leaves over is kept, for a sender that pauses within its frame.
std::optional<Frame> Deframer::nextRtu(u64 nowMs)
{
    if (const size_t length = rtuLengthByFunction(pending_, direction_))
        return takeRtu(0, length);
    const bool silent = nowMs - lastByteMs_ >= timing_.gap;
    if (searched_ || (!silent && pending_.size() < 2 * longestRtu))
        return std::nullopt;

    for (const auto lengthAt : {rtuLengthByFunction, rtuLengthBySilence}) {
        for (size_t start = 0; start < pending_.size(); ++start) {
            if (const size_t length = lengthAt(ConstBytes(pending_).subspan(start), direction_))
                return takeRtu(start, length);
        }
    }
    if (pending_.size() > longestRtu)
        reject(pending_.size() - longestRtu);
    searched_ = true;
    return std::nullopt;
}

std::optional<Frame> Deframer::takeRtu(size_t start, size_t length)
{
    reject(start);
    Frame frame{.station = pending_[0], .pdu = Pdu(&pending_[stationSize], &pending_[length - crcSize])};
    consume(length);
    return frame;
}

std::optional<Frame> Deframer::nextAscii()
{
    for (;;) {
        const std::string_view text(reinterpret_cast<const char*>(pending_.data()), pending_.size());
        const size_t end = text.find(asciiEnd);
        if (end == std::string_view::npos) {
            if (text.size() > longestAscii)
                reject(text.size() - longestAscii);
            return std::nullopt;
        }
        const size_t start = text.rfind(asciiStart, end);
        auto frame =
            start == std::string_view::npos ? std::nullopt : decodeAscii(text.substr(start + 1, end - start - 1));
        errors_ += !frame || start > 0;
        consume(end + asciiEnd.size());
        if (frame)
            return frame;
    }
}

std::optional<Frame> Deframer::nextTcp()
{
    if (broken_ || pending_.size() < mbap::stationAt)
        return std::nullopt;
    if (!isMbapHeader(pending_)) {
        broken_ = true;
        reject(pending_.size());
        return std::nullopt;
    }
    const size_t length = mbap::stationAt + wordAt(pending_, mbap::lengthAt);
    if (pending_.size() < length)
        return std::nullopt;

    const u8* bytes = pending_.data();
    Frame frame{.transaction = wordAt(pending_, 0),
                .station = bytes[mbap::stationAt],
                .pdu = Pdu(bytes + mbap::stationAt + stationSize, bytes + length)};
    consume(length);
    return frame;
}

void Deframer::consume(size_t count)
{
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
}

void Deframer::reject(size_t count)
{
    errors_ += count > 0;
    consume(count);
}

} // namespace qd::modbus
