#include "comm/modbus/Transaction.h"

#include <algorithm>
#include <array>

namespace qd::modbus {

Transaction::Transaction(const PollRequest& request, ValueCodec codec) : request_(request), codec_(codec)
{
    const bool sound = request.count != 0 && request.count <= request.list.size() &&
                       request.kind <= ValueKind::Structure &&
                       !(holdsData() && (reads() || request.kind == ValueKind::Structure)) &&
                       !(reads() && request.station == broadcastStation);
    if (!sound)
        return;
    for (size_t i = 0; i < request.count; ++i)
        dataBytes_ += sizes_.emplace_back(codec_.wireSize(request.kind, request.list[i]));
    if (readsBits())
        dataBytes_ = bytesForBits(request.count);
    if (std::ranges::count(sizes_, 0) != 0 || !build())
        pdu_.clear();
}

bool Transaction::build()
{
    const RegisterFormat format = codec_.format();
    // The register field of a diagnostic request is its sub-function.
    const unsigned offset = request_.function == Function::Diagnostics ? 0 : format.numberOffset();
    if (request_.firstRegister < offset)
        return false;
    pdu_.push_back(static_cast<u8>(request_.function));
    appendWord(pdu_, static_cast<u16>(request_.firstRegister - offset));

    const size_t registers = format.splitsValues() ? dataBytes_ / sizeof(u16) : request_.count;
    Pdu data;
    switch (request_.function) {
    case Function::ReadCoils:
    case Function::ReadDiscreteInputs: return appendQuantity(request_.count, dataBytes_, mostBytesRead);
    case Function::ReadHoldingRegisters:
    case Function::ReadInputRegisters: return appendQuantity(registers, dataBytes_, mostBytesRead);
    case Function::WriteCoil:
        if (request_.count != 1 || !appendBits(data))
            return false;
        appendWord(pdu_, bitAt(data, 0) ? coilOn : 0);
        return true;
    case Function::WriteRegister: return registers == 1 && dataBytes_ <= sizeof(u32) && appendValues(pdu_);
    case Function::Diagnostics: return dataBytes_ <= mostBytesWritten && appendValues(pdu_);
    case Function::WriteCoils: return appendBits(data) && appendWrittenData(data, request_.count);
    case Function::WriteRegisters: return appendValues(data) && appendWrittenData(data, registers);
    default: return false;
    }
}

bool Transaction::appendValues(Pdu& to) const
{
    const auto entries = std::span(request_.list).first(request_.count);
    if (!holdsData())
        return codec_.append(to, request_.kind, entries);
    for (const RegAddr entry : entries)
        codec_.appendNumbers(to, request_.kind, std::array{std::bit_cast<u32>(entry)});
    return true;
}

bool Transaction::appendBits(Pdu& to) const
{
    for (size_t i = 0; i < request_.count; ++i) {
        const RegAddr entry = request_.list[i];
        const auto bits =
            holdsData() ? std::bit_cast<u32>(entry) & UINT16_MAX : codec_.bus().readNumber(entry, ValueKind::Bit);
        if (!bits)
            return false;
        appendBit(to, i, *bits != 0);
    }
    return true;
}

bool Transaction::appendQuantity(size_t quantity, size_t bytes, size_t mostBytes)
{
    appendWord(pdu_, static_cast<u16>(quantity));
    return bytes <= mostBytes && wordAt(pdu_, at::address) + quantity <= addressSpace;
}

bool Transaction::appendWrittenData(const Pdu& data, size_t quantity)
{
    if (!appendQuantity(quantity, data.size(), mostBytesWritten))
        return false;
    pdu_.push_back(static_cast<u8>(data.size()));
    pdu_.insert(pdu_.end(), data.begin(), data.end());
    return true;
}

bool Transaction::isAnsweredBy(ConstBytes reply) const
{
    if (!isValid() || reply.size() <= at::exceptionCode)
        return false;
    if (reply[0] != pdu_[0])
        return reply[0] == (pdu_[0] | exceptionFlag) && reply[at::exceptionCode] != PollStatus::success;
    if (reads())
        return reply[at::readByteCount] == dataBytes_ && reply.size() == at::readData + dataBytes_;
    // A write is confirmed by its address and its quantity or value; a diagnostic reply has data of its own.
    const size_t echoed = request_.function == Function::Diagnostics ? at::singleValue : shortPdu;
    return reply.size() >= echoed && std::equal(pdu_.data(), pdu_.data() + echoed, reply.data());
}

u8 Transaction::accept(ConstBytes reply) const
{
    if (!isAnsweredBy(reply))
        return PollStatus::noReply;
    if (reply[0] & exceptionFlag)
        return reply[at::exceptionCode];
    if (reads())
        storeValues(reply.subspan(at::readData));
    return PollStatus::success;
}

// A register that refuses its value has its reasons, such as a range check; the poll itself was good.
void Transaction::storeValues(ConstBytes data) const
{
    size_t offset = 0;
    for (size_t i = 0; i < request_.count; offset += sizes_[i++]) {
        if (readsBits())
            codec_.bus().writeNumber(request_.list[i], ValueKind::Bit, bitAt(data, i));
        else
            codec_.store(data.subspan(offset, sizes_[i]), request_.kind, request_.list[i]);
    }
}

bool Transaction::readsBits() const
{
    return request_.function == Function::ReadCoils || request_.function == Function::ReadDiscreteInputs;
}

bool Transaction::reads() const
{
    return readsBits() || request_.function == Function::ReadHoldingRegisters ||
           request_.function == Function::ReadInputRegisters;
}

} // namespace qd::modbus
