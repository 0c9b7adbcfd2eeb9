#include "comm/ModbusHost.h"

#include "comm/modbus/Transaction.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"

namespace qd {

using namespace modbus;

namespace {

constexpr u16 embeddedPollDelayMs = 100;

/// An app that never says "no more" must not keep the host from its other requests for good.
constexpr unsigned mostFetchesPerPass = 65536;

std::optional<PollRequest> fetchRequest(RegAddr source)
{
    const auto app = getAppAs<CcommApp>(source.app);
    return app ? app->TakeRequest(readRegisterAsPointer(source)) : std::nullopt;
}

} // namespace

/// Passes over frames of other stations, and late replies to earlier requests.
class CmbhProtocol::FrameReader : public ReplyReader {
public:
    FrameReader(Framing framing, const Frame& question, const Transaction& transaction)
        : deframer_(framing, Direction::Replies), question_(question), transaction_(transaction)
    {
    }

    bool take(ConstBytes bytes, u64 nowMs) override
    {
        deframer_.feed(bytes, nowMs);
        while (auto frame = deframer_.next(nowMs)) {
            if (frame->station == question_.station && frame->transaction == question_.transaction &&
                transaction_.isAnsweredBy(frame->pdu)) {
                reply = std::move(frame->pdu);
                return true;
            }
        }
        return false;
    }
    Milliseconds patience(u64 nowMs) const override { return deframer_.patience(nowMs); }

    Pdu reply;

private:
    Deframer deframer_;
    const Frame& question_;
    const Transaction& transaction_;
};

CmbhProtocol::CmbhProtocol(CcommApp& owner, std::optional<PollRequest> defaultRequest)
    : PollingProtocol(owner), defaultRequest_(std::move(defaultRequest)),
      files_(owner.ModbusFolder(), requestFilePattern, parseRequestFile)
{
    if (defaultRequest_)
        pollDelayMs = embeddedPollDelayMs;
}

CProtocol::SettingsFile CmbhProtocol::StoredSettings()
{
    return {"\\Mbh.cfg", writableBytesOf(settings), offsetof(ModbusHostSettings, trailingPad)};
}

Framing CmbhProtocol::WireFraming() const
{
    return owner_.GetProtocolTypeCode() == ProtocolType::ModbusAsciiHost ? Framing::Ascii : Framing::Rtu;
}

void CmbhProtocol::Poll()
{
    if (defaultRequest_)
        RunEntry("*Inherit*", *defaultRequest_);
    files_.refresh();
    for (size_t i = 0; i < files_.names().size() && MayGoOn(); ++i)
        RunEntry(files_.names()[i], files_.contents()[i]);
}

void CmbhProtocol::RunEntry(const std::string& name, const PollRequest& entry)
{
    if (entry.function != Function::Fetch)
        return RunIfDue(name, entry);

    for (unsigned fetched = 0; fetched < mostFetchesPerPass && MayGoOn(); ++fetched) {
        const auto request = fetchRequest(entry.trigger);
        if (!request)
            return;
        RunIfDue(name + '/' + std::to_string(fetched), *request);
        if (!request->flags.has(RequestFlag::MoreFollow))
            return;
    }
}

void CmbhProtocol::RunIfDue(const std::string& name, const PollRequest& request)
{
    if (!IsDue(name, request.triggerKind, request.trigger, request.intervalSeconds()))
        return;
    const u8 status = Execute(request);
    // An exchange that we cut short ourselves says nothing about the device.
    if (status != PollStatus::noReply || IsWanted())
        ReportStatus(request.status, status);
}

u8 CmbhProtocol::Execute(const PollRequest& request)
{
    const ModbusHostSettings now = Snapshot(settings);
    const Transaction transaction(request, ValueCodec(bus_, now.format));
    if (!transaction.isValid())
        return PollStatus::cannotSend;

    const Framing framing = WireFraming();
    const Frame question{framing == Framing::Tcp ? ++transaction_ : u16{0}, request.station, transaction.pdu()};
    const bool broadcast = request.station == broadcastStation;
    FrameReader reader(framing, question, transaction);
    if (!Exchange(encodeFrame(framing, question), broadcast ? nullptr : &reader,
                  {now.delays.keyMs, now.delays.unkeyMs, now.trailingPad}, now.retries))
        return PollStatus::noReply;
    if (broadcast) {
        // The devices need time to act before they are addressed again.
        constexpr Milliseconds turnaround = 100;
        pauseRealMs(framing == Framing::Tcp ? 0 : turnaround);
        return PollStatus::success;
    }
    const u8 status = transaction.accept(reader.reply);
    Count(CommCounter::Exceptions, status != PollStatus::success);
    return status;
}

} // namespace qd
