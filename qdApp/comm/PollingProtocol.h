#pragma once

#include "comm/DeviceBus.h"
#include "comm/Protocol.h"
#include "framework/Registers.h"

#include <map>

namespace qd {

/// A protocol that asks and waits for answers: one pass over its requests a tick.
class PollingProtocol : public CProtocol {
public:
    void Run() final;

    /// The last exchange, as the logs show it. Each takes the app's lock.
    std::string LastRequestText() const { return Describe(Snapshot(lastRequest_)); }
    std::string LastResponseText() const { return Describe(Snapshot(lastResponse_)); }

    bool pollEnabled = true;
    u16 pollDelayMs = 0; ///< from the tick to the pass

protected:
    /// Recognises the answer to one question in the bytes that come back.
    class ReplyReader {
    public:
        virtual ~ReplyReader() = default;
        /// True when the answer is complete. Also called without bytes, after a silence.
        virtual bool take(ConstBytes bytes, u64 nowMs) = 0;
        /// The silence after which `take` wants to be called.
        virtual Milliseconds patience(u64 /*nowMs*/) const { return forever; }
    };

    using CProtocol::CProtocol;
    virtual void Poll() = 0;

    /// Whether the request of that name is to be sent now. Clears a trigger register that says so.
    bool IsDue(const std::string& name, TriggerKind kind, RegAddr trigger, u32 intervalSeconds)
    {
        return IsDue(name, std::nullopt, kind, Resolved(trigger), intervalSeconds);
    }
    /// The same for the request that a fetch entry of that name gave as its `fetched`th of the pass. Only requests
    /// sent at intervals need their name, which is then made.
    bool IsDue(std::string_view entry, std::optional<u32> fetched, TriggerKind kind, ResolvedRegister& trigger,
               u32 intervalSeconds);
    /// Sends until an answer comes or the retries are used up. Without a reader it only sends.
    bool Exchange(ConstBytes question, ReplyReader* reader, const Keying& keying, u8 retries);
    void ReportStatus(RegAddr statusRegister, u8 status);

    DeviceBus bus_;

private:
    bool Send(ConstBytes question, const Keying& keying);
    bool AwaitReply(ReplyReader& reader);
    void Remember(std::vector<u8>& last, ConstBytes message);
    /// The same register at every pass is found once; only the protocol's thread asks.
    ResolvedRegister& Resolved(RegAddr address);

    std::unique_ptr<CPort> port_;
    bool portIsOpen_ = false;
    std::map<std::string, u64> lastSentSecond_;
    std::map<u32, ResolvedRegister> resolved_; ///< by the address's bits
    std::vector<u8> lastRequest_;
    std::vector<u8> lastResponse_;
};

} // namespace qd
