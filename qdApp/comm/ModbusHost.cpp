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

/// Beyond so many requests of an entry in a pass, a request's trigger is found anew at each look.
constexpr u32 mostKeptTriggers = 1024;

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
    const size_t first = defaultRequest_ ? 1 : 0;
    if (defaultRequest_) {
        entries_.resize(std::max(entries_.size(), first));
        RunEntry("*Inherit*", *defaultRequest_, entries_[0]);
    }
    files_.refresh();
    entries_.resize(first + files_.names().size());
    for (size_t i = 0; i < files_.names().size() && MayGoOn(); ++i)
        RunEntry(files_.names()[i], files_.contents()[i], entries_[first + i]);
}

void CmbhProtocol::RunEntry(const std::string& name, const PollRequest& entry, EntryRegisters& registers)
{
    if (entry.function != Function::Fetch)
        return RunIfDue(name, std::nullopt, entry, registers.trigger(0, entry.trigger));

    // Only a register that hands out requests is asked for them. Its type is looked at once a pass: a read through
    // its row tells the type too, should its app change meanwhile.
    const RegAddr source = entry.trigger;
    if (isNullRegAddr(source) || getRegisterType(source.app, source.array) != RegTypeBLOCK)
        return;
    if (registers.source.address() != source)
        registers.source = ResolvedRegister(source);
    for (u32 fetched = 0; fetched < mostFetchesPerPass && MayGoOn(); ++fetched) {
        const auto request = FetchRequest(registers);
        if (!request)
            return;
        RunIfDue(name, fetched, *request, registers.trigger(fetched, request->trigger));
        if (!request->flags.has(RequestFlag::MoreFollow))
            return;
    }
}

std::shared_ptr<const PollRequest> CmbhProtocol::FetchRequest(EntryRegisters& registers)
{
    const AppRef app = getApp(registers.source.address().app);
    CcommApp* const offering = app ? registers.offering(*app) : nullptr;
    RegValueBuffer value;
    if (!offering || registers.source.readRaw(value) != RegTypeBLOCK)
        return nullptr;
    return offering->TakeOffer(load<u32>(value));
}

// The table's generation is read after the app was taken from its slot: another app put there since, even one made
// where the last one lay, came with a change of the table that then shows.
CcommApp* CmbhProtocol::EntryRegisters::offering(CqdBaseApp& app)
{
    const u64 generation = appTableGeneration();
    if (generation != offerGeneration_ || &app != offerApp_) {
        offerGeneration_ = generation;
        offerApp_ = &app;
        offerComm_ = dynamic_cast<CcommApp*>(&app);
    }
    return offerComm_;
}

ResolvedRegister& CmbhProtocol::EntryRegisters::trigger(u32 place, RegAddr address)
{
    if (place >= mostKeptTriggers) {
        triggers.resize(mostKeptTriggers + 1);
        return triggers.back() = ResolvedRegister(address);
    }
    if (place >= triggers.size())
        triggers.resize(place + 1);
    if (triggers[place].address() != address)
        triggers[place] = ResolvedRegister(address);
    return triggers[place];
}

void CmbhProtocol::RunIfDue(const std::string& name, std::optional<u32> fetched, const PollRequest& request,
                            ResolvedRegister& trigger)
{
    if (!IsDue(name, fetched, request.triggerKind, trigger, request.intervalSeconds()))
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
