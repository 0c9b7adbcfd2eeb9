#include "comm/PollingProtocol.h"

#include "framework/Registers.h"
#include "framework/Runtime.h"

#include <algorithm>

namespace qd {

void PollingProtocol::Run()
{
    if (owner_.GetProtocolTypeCode() == ProtocolType::ModbusTcpClient)
        port_ = std::make_unique<CTcpPort>();
    else
        port_ = std::make_unique<CSerialPort>();
    portIsOpen_ = false;

    // The pass comes the poll delay after each tick, and the thread sleeps through the tick to it. A delay made
    // longer meanwhile counts from the tick too; one made shorter is waited out once more.
    u16 delay = Snapshot(pollDelayMs);
    while (waitTickThen(delay) && IsWanted()) {
        const u64 start = uptimeMs() - delay;
        const u16 now = Snapshot(pollDelayMs);
        const bool due = now <= delay || sleepMs(now - delay);
        if (due && Snapshot(pollEnabled)) {
            // The values that a poll brings in are the device's own: their apps save them on their passes.
            const OwnWrites own;
            Poll();
        }
        Count(CommCounter::Overruns, uptimeMs() - start > tickPeriod);
        delay = Snapshot(pollDelayMs);
    }
    port_.reset();
}

bool PollingProtocol::IsDue(std::string_view entry, std::optional<u32> fetched, TriggerKind kind,
                            ResolvedRegister& trigger, u32 intervalSeconds)
{
    if (kind == TriggerKind::Register) {
        const bool triggered = readRegisterAs<double>(trigger).value_or(0) != 0;
        if (triggered)
            bus_.writeNumber(trigger.address(), ValueKind::Bit, 0);
        return triggered;
    }
    if (kind != TriggerKind::Interval && kind != TriggerKind::IntervalRegister)
        return kind == TriggerKind::Always;

    const auto interval = kind == TriggerKind::Interval ? intervalSeconds : readRegisterAs<u32>(trigger);
    const u64 second = uptimeMs() / tickPeriod;
    std::string name(entry);
    if (fetched)
        name += '/' + std::to_string(*fetched);
    const auto last = lastSentSecond_.find(name);
    if (!interval || (last != lastSentSecond_.end() && second - last->second < *interval))
        return false;
    lastSentSecond_[name] = second;
    return true;
}

bool PollingProtocol::Exchange(ConstBytes question, ReplyReader* reader, const Keying& keying, u8 retries)
{
    Remember(lastRequest_, question);
    for (unsigned attempt = 0; attempt <= retries && IsWanted(); ++attempt) {
        Count(CommCounter::Retries, attempt > 0);
        Remember(lastResponse_, {});
        if (Send(question, keying) && (!reader || AwaitReply(*reader)))
            return true;
    }
    return false;
}

bool PollingProtocol::Send(ConstBytes question, const Keying& keying)
{
    const PortSettings settings = owner_.GetPortSettings();
    port_->Configure(settings);
    portIsOpen_ = portIsOpen_ || port_->Open(settings.portName);
    port_->DiscardInput();
    const bool sent = portIsOpen_ && port_->Write(question, keying) != 0;
    if (sent)
        NoteSent(question);
    // A TCP peer that is away is a failed poll, not a fault of our port.
    if (IsWanted())
        NotePortState(sent || (portIsOpen_ && settings.protocolType == ProtocolType::ModbusTcpClient));
    return sent;
}

// The time-out is for the device to begin. The time that its answer takes on a slow line is added, up to a limit that
// keeps a babbling line from holding us.
bool PollingProtocol::AwaitReply(ReplyReader& reader)
{
    constexpr size_t longestAnswer = 1024;
    const u64 start = realTimeMs();
    std::vector<u8> received;
    bool complete = false;
    while (!complete && received.size() < longestAnswer && port_->IsConnected() && !thisThread::stopRequested()) {
        const u64 now = realTimeMs();
        const u64 deadline = start + port_->ReadTimeout() + port_->TransmitTime(received.size());
        const auto left = static_cast<Milliseconds>(deadline - std::min(now, deadline));
        u8 buffer[longestAnswer];
        const ConstBytes bytes(buffer, port_->Read(buffer, std::min(left, reader.patience(now)), HostWait::ForReply));
        received.insert(received.end(), bytes.begin(), bytes.end());
        complete = reader.take(bytes, realTimeMs());
        if (left == 0)
            break;
    }

    Remember(lastResponse_, received);
    if (!received.empty())
        NoteReceived(received);
    if (!complete) {
        Count(received.empty() ? CommCounter::Timeouts : CommCounter::BadFrames);
        port_->GiveUp();
    }
    return complete;
}

void PollingProtocol::ReportStatus(RegAddr statusRegister, u8 status)
{
    Count(status == PollStatus::success ? CommCounter::GoodPolls : CommCounter::FailedPolls);
    bus_.writeNumber(statusRegister, ValueKind::UInt16, status);
}

ResolvedRegister& PollingProtocol::Resolved(RegAddr address)
{
    // Request files name a bounded set of registers; a host whose requests name ever new ones starts again.
    constexpr size_t most = 4096;
    const u32 key = u32{address.app} << 24 | u32{address.array} << 16 | address.index;
    if (resolved_.size() >= most && !resolved_.contains(key))
        resolved_.clear();
    return resolved_.try_emplace(key, address).first->second;
}

void PollingProtocol::Remember(std::vector<u8>& last, ConstBytes message)
{
    const AppLock lock(owner_);
    last.assign(message.begin(), message.end());
}

} // namespace qd
