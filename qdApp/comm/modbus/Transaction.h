#pragma once

#include "comm/modbus/PollRequest.h"

namespace qd::modbus {

/// A host's request, from its PDU to the storing of its reply. It refers to the request, which must outlive it.
class Transaction {
public:
    /// Reads the values that the request is to write.
    Transaction(const PollRequest& request, ValueCodec codec);

    /// False when the request cannot be sent.
    bool isValid() const { return !pdu_.empty(); }
    const Pdu& pdu() const { return pdu_; }

    /// Whether a PDU is the reply that the request asks for, or its exception.
    bool isAnsweredBy(ConstBytes reply) const;
    /// Stores the values of a reply and gives the request's status.
    u8 accept(ConstBytes reply) const;

private:
    bool build();
    bool appendValues(Pdu& to) const;
    bool appendBits(Pdu& to) const;
    bool appendQuantity(size_t quantity, size_t bytes, size_t mostBytes);
    bool appendWrittenData(const Pdu& data, size_t quantity);
    void storeValues(ConstBytes data) const;

    bool holdsData() const { return request_.flags.has(RequestFlag::ListHoldsData); }
    bool readsBits() const;
    bool reads() const;

    const PollRequest& request_;
    ValueCodec codec_;
    std::vector<size_t> sizes_; ///< of each value on the wire
    size_t dataBytes_ = 0;
    Pdu pdu_;
};

} // namespace qd::modbus
