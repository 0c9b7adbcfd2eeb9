#include "comm/ModbusSlave.h"

#include "comm/modbus/Responder.h"
#include "framework/Runtime.h"

#include <algorithm>
#include <tuple>

namespace qd {

using namespace modbus;

namespace {

constexpr size_t readSize = 1024;

bool isUnmapped(const std::optional<Frame>& reply)
{
    return reply && (reply->pdu[0] & exceptionFlag) &&
           Exception{reply->pdu[at::exceptionCode]} == Exception::IllegalAddress;
}

} // namespace

CmbsProtocol::CmbsProtocol(CcommApp& owner)
    : CProtocol(owner), maps_(owner.ModbusFolder(), mapFilePattern, parseMapFile)
{
}

CProtocol::SettingsFile CmbsProtocol::StoredSettings()
{
    return {"\\Mbs.cfg", writableBytesOf(settings), sizeof settings};
}

void CmbsProtocol::Run()
{
    const PortSettings initial = owner_.GetPortSettings();
    CSerialPort port;
    if (!port.Open(initial.portName))
        return NotePortState(false);

    constexpr size_t charactersInAGap = 4;
    const Framing framing = initial.protocolType == ProtocolType::ModbusAsciiSlave ? Framing::Ascii : Framing::Rtu;
    Deframer deframer(framing, Direction::Requests);
    do {
        port.Configure(owner_.GetPortSettings());
        if (!port.Connect())
            continue;
        u8 buffer[readSize];
        const size_t count = port.Read(buffer, std::min(idleLook, deframer.patience(realTimeMs())), HostWait::Idle);
        const auto replies =
            Serve(deframer, framing, {buffer, count}, FrameTiming().gap + port.TransmitTime(charactersInAGap));
        const KeyDelays delays = Snapshot(settings.delays);
        if (!replies.empty())
            port.Write(replies, {delays.keyMs, delays.unkeyMs});
    } while (KeepTrying(port.IsConnected()));
}

bool CmbsProtocol::KeepTrying(bool portIsUsable)
{
    NotePortState(portIsUsable);
    return IsWanted() && (portIsUsable || (waitTick() && IsWanted()));
}

// The settings are read once for all the requests that `bytes` complete, and a request is encoded again only for
// the packet log.
std::vector<u8> CmbsProtocol::Serve(Deframer& deframer, Framing framing, ConstBytes bytes, Milliseconds gap)
{
    const u64 now = realTimeMs();
    const ModbusSlaveSettings current = Snapshot(settings);
    deframer.setTiming({gap, std::max<Milliseconds>(gap, current.receiveTimeoutMs)});
    deframer.feed(bytes, now);

    std::vector<u8> replies;
    while (const auto request = deframer.next(now)) {
        NoteReceived(wireSize(framing, *request), [&] { return encodeFrame(framing, *request); });
        if (const auto reply = Answer(*request, framing, current)) {
            const auto wire = encodeFrame(framing, *reply);
            Count(CommCounter::Exceptions, (reply->pdu[0] & exceptionFlag) != 0);
            NoteSent(wire);
            replies.insert(replies.end(), wire.begin(), wire.end());
        }
    }
    Count(CommCounter::BadFrames, deframer.takeErrorCount());
    return replies;
}

// Looking at the folder costs more than answering, so requests that come back to back share one look. A register is
// never called unmapped on the strength of an old one.
std::optional<Frame> CmbsProtocol::Answer(const Frame& request, Framing framing, const ModbusSlaveSettings& current)
{
    constexpr Milliseconds lookHoldsFor = 5;
    const auto respond = [&] {
        const auto select = [this](u16 record) {
            const AppLock lock(owner_);
            archiveRecord = record;
        };
        return Responder{bus_, maps_.contents(), current.format, current.station, select}.answer(request, framing);
    };

    if (const u64 now = realTimeMs(); now - mapsCheckedMs_ >= lookHoldsFor) {
        mapsCheckedMs_ = now;
        maps_.refresh();
    }
    auto reply = respond();
    return isUnmapped(reply) && maps_.refresh() ? respond() : reply;
}

struct CmbServerProtocol::Client {
    Stream stream;
    u64 lastHeardMs = realTimeMs();
    bool answered = false; ///< it has had a reply: a poller, not a connection that was only opened
    Deframer deframer{Framing::Tcp, Direction::Requests};
};

void CmbServerProtocol::Run()
{
    const u16 portNumber = tcpPortNumber(owner_.GetPortSettings().portName);
    if (portNumber == 0)
        return NotePortState(false);

    Listener listener(portNumber, "Modbus TCP");
    while (!listener && KeepTrying(false))
        listener = Listener(portNumber, "Modbus TCP");
    if (listener && KeepTrying(true))
        ServeClients(listener);
}

void CmbServerProtocol::ServeClients(Listener& listener)
{
    std::vector<Client> clients;
    std::vector<const Stream*> streams;
    std::vector<bool> ready;
    while (IsWanted()) {
        streams.clear();
        for (const Client& client : clients)
            streams.push_back(&client.stream);
        const bool knocked = listener.wait(streams, ready, idleLook);

        for (size_t i = 0; i < clients.size(); ++i) {
            if (ready[i])
                ServeClient(clients[i]);
        }
        std::erase_if(clients, [](const Client& client) { return !client.stream; });

        if (Stream stream = knocked ? listener.accept() : Stream()) {
            if (clients.size() < mostClients || MakeRoom(clients))
                clients.push_back({std::move(stream)});
        }
    }
}

// A full table gives up the connection that can best spare its place: first one silent for the receive time-out, then
// one that was opened and never asked anything, then the one silent the longest. One that is in the middle of a request
// keeps its place; when every one is, the newcomer is turned away.
bool CmbServerProtocol::MakeRoom(std::vector<Client>& clients)
{
    const u64 now = realTimeMs();
    const Milliseconds timeout = Snapshot(settings.receiveTimeoutMs);
    const auto rank = [&](const Client& client) {
        const bool silent = now - client.lastHeardMs >= timeout;
        return std::tuple(!silent, client.answered, client.lastHeardMs);
    };
    auto spared = clients.end();
    for (auto it = clients.begin(); it != clients.end(); ++it) {
        if (!it->deframer.midFrame(now) && (spared == clients.end() || rank(*it) < rank(*spared)))
            spared = it;
    }
    if (spared == clients.end())
        return false;
    clients.erase(spared);
    return true;
}

// A client that has let the host's buffers fill with replies is not waited for: the write closes its connection. So
// is one whose stream no longer frames: what follows a bad header is not acted on.
void CmbServerProtocol::ServeClient(Client& client)
{
    u8 buffer[readSize];
    const size_t count = client.stream.readNow(buffer);
    client.lastHeardMs = realTimeMs();
    const auto replies = Serve(client.deframer, Framing::Tcp, {buffer, count}, FrameTiming().gap);
    client.answered |= !replies.empty();
    client.stream.write(replies, 0);
    if (client.deframer.broken())
        client.stream.close();
}

} // namespace qd
