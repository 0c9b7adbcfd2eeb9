#include "comm/ModbusSlave.h"

#include "comm/modbus/Responder.h"
#include "framework/Runtime.h"
#include "platform/Board.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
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
    Conversation line(initial.protocolType == ProtocolType::ModbusAsciiSlave ? Framing::Ascii : Framing::Rtu);
    do {
        port.Configure(owner_.GetPortSettings());
        if (!port.Connect())
            continue;
        u8 buffer[readSize];
        const size_t count =
            port.Read(buffer, std::min(idleLook, line.deframer.patience(realTimeMs())), HostWait::Idle);
        const auto replies = Serve(line, {buffer, count}, FrameTiming().gap + port.TransmitTime(charactersInAGap));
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

// The settings, and whether the packet log is on, are read in one look for all the requests that `bytes` complete,
// and a request is encoded again only for the packet log.
std::vector<u8> CmbsProtocol::Serve(Conversation& conversation, ConstBytes bytes, Milliseconds gap)
{
    const u64 now = realTimeMs();
    const auto [current, logs] = SnapshotForBatch(settings);
    Deframer& deframer = conversation.deframer;
    deframer.setTiming({gap, std::max<Milliseconds>(gap, current.receiveTimeoutMs)});
    deframer.feed(bytes, now);

    std::vector<u8> replies;
    while (const auto request = deframer.next(now)) {
        NoteReceived(
            wireSize(conversation.framing, *request), [&] { return encodeFrame(conversation.framing, *request); },
            logs);
        if (const auto reply = Answer(*request, conversation, current)) {
            const auto wire = encodeFrame(conversation.framing, *reply);
            Count(CommCounter::Exceptions, (reply->pdu[0] & exceptionFlag) != 0);
            NoteSent(wire, logs);
            replies.insert(replies.end(), wire.begin(), wire.end());
        }
    }
    Count(CommCounter::BadFrames, deframer.takeErrorCount());
    return replies;
}

// The host tells of changes to the map folder, but even asking costs more than answering, so requests that come back
// to back share one look. A register is never called unmapped on the strength of an old look.
std::optional<Frame> CmbsProtocol::Answer(const Frame& request, Conversation& conversation,
                                          const ModbusSlaveSettings& current)
{
    constexpr Milliseconds lookHoldsFor = 5;
    const auto respond = [&](const WatchedFiles<ModbusMap>::Files& maps) {
        // The owner's lock is not held over the read: an owner may let it go while it reads another app.
        const auto readArchive = [this](u16 record, const std::function<void()>& read) {
            const MutexLock oneArchiveRead(archiveReads_);
            {
                const AppLock lock(owner_);
                archiveRecord = record;
            }
            read();
        };
        return Responder{bus_, maps.contents, current.format, current.station, readArchive}.answer(
            request, conversation.framing);
    };

    if (const u64 now = realTimeMs(); now - conversation.mapsLookedAtMs >= lookHoldsFor) {
        conversation.mapsLookedAtMs = now;
        maps_.refresh();
    }
    auto reply = respond(maps_.current(conversation.maps));
    if (!isUnmapped(reply))
        return reply;
    const u64 answeredFrom = conversation.maps.generation;
    maps_.refresh(); // or another thread's refresh has just given newer maps
    const auto& newer = maps_.current(conversation.maps);
    return conversation.maps.generation != answeredFrom ? respond(newer) : reply;
}

/// A connection and what its thread tells the listener of it.
struct CmbServerProtocol::Client {
    Client(Stream connection, u32 address) : stream(std::move(connection)), watched(duplicate(stream)), address(address)
    {
    }

    Stream stream; ///< its thread's
    Mutex watching;
    Descriptor watched; ///< guarded by `watching`: for the listener to see how the peer stands; closed last
    const u32 address;  ///< the peer's
    std::atomic<u64> lastHeardMs = realTimeMs();
    std::atomic<bool> answered = false; ///< it has had a reply: a poller, not a connection that was only opened
    std::atomic<bool> busy = false;     ///< its thread has taken bytes that its deframer may not yet show
    std::atomic<u64> midFrameUntilMs = 0;
    std::atomic<bool> ended = false;
    std::unique_ptr<Thread> thread; ///< last, so that it ends before the rest goes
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
    std::vector<std::unique_ptr<Client>> clients;
    while (IsWanted()) {
        std::vector<bool> ready;
        if (!listener.wait({}, ready, idleLook))
            continue;
        Stream stream = listener.accept();
        if (!stream)
            continue;
        std::erase_if(clients, [](const auto& client) { return client->ended.load(); });
        const u32 address = peerAddress(stream);
        if (clients.size() < mostClients || MakeRoom(clients, address)) {
            auto& client = *clients.emplace_back(std::make_unique<Client>(std::move(stream), address));
            client.thread = std::make_unique<Thread>(
                "Modbus client", [this, &client] { Converse(client); }, Waits::OnHost);
        }
    }
}

bool CmbServerProtocol::MaySpare(bool answered, u64 heardMs, u64 nowMs)
{
    return !answered || (nowMs > heardMs && nowMs - heardMs >= quietAfter);
}

std::optional<size_t> CmbServerProtocol::PlaceToShare(std::span<const Place> places, u32 newcomer)
{
    std::map<u32, size_t> held;
    for (const Place& place : places)
        ++held[place.address];
    const size_t own = held[newcomer];
    std::optional<size_t> taken;
    const auto rank = [&](size_t i) { return std::tuple(held[places[i].address], ~places[i].heardMs); };
    for (size_t i = 0; i < places.size(); ++i)
        if (places[i].mayGo && held[places[i].address] >= own + 2 && (!taken || rank(i) > rank(*taken)))
            taken = i;
    return taken;
}

// A full table gives up a connection that can spare its place: first one whose peer has hung up, then one that was
// opened and never asked anything, then one that has been quiet the longest beyond `quietAfter`. One that is in the
// middle of a request keeps its place, and so does every client that polls, unless its address holds far more places
// than the newcomer's: when none can spare it, the newcomer is turned away.
bool CmbServerProtocol::MakeRoom(std::vector<std::unique_ptr<Client>>& clients, u32 newcomer)
{
    const u64 now = realTimeMs();
    const auto canSpare = [&](const Client& client) { return MaySpare(client.answered, client.lastHeardMs, now); };
    const auto rank = [&](const Client& client) {
        return std::tuple(client.answered.load(), client.lastHeardMs.load());
    };
    // Looked at in this order, a request on its way from the socket to the deframer is seen at one step or another.
    const auto midRequest = [&](const Client& client, const PeerState& peer) {
        return peer.hasSent || client.busy || now <= client.midFrameUntilMs;
    };
    std::vector<Place> places;
    auto spared = clients.end();
    for (auto it = clients.begin(); it != clients.end(); ++it) {
        const PeerState peer = [&] {
            const MutexLock lock((*it)->watching);
            return peerState((*it)->watched);
        }();
        if (peer.hungUp) {
            spared = it;
            break;
        }
        const bool mayGo = !midRequest(**it, peer);
        places.push_back({(*it)->address, (*it)->lastHeardMs, mayGo});
        if (mayGo && canSpare(**it) && (spared == clients.end() || rank(**it) < rank(**spared)))
            spared = it;
    }
    if (spared == clients.end()) {
        const auto shared = PlaceToShare(places, newcomer);
        if (!shared)
            return false;
        spared = clients.begin() + static_cast<std::ptrdiff_t>(*shared);
    }
    clients.erase(spared);
    return true;
}

// Runs in the client's own thread. A client that has let the host's buffers fill with replies is not waited for: the
// write closes its connection. So is one whose stream no longer frames: what follows a bad header is not acted on.
// A client whose request came within the board's spin time of the last reply is read without waiting after each
// reply, until a request comes later than that.
void CmbServerProtocol::Converse(Client& client)
{
    Conversation conversation(Framing::Tcp);
    u8 buffer[readSize];
    bool backToBack = false;
    u64 repliedAtUs = 0;
    while (client.stream && IsWanted() && !conversation.deframer.broken()) {
        size_t count = 0;
        if (backToBack) {
            client.busy = true; // the spin may take a request's bytes
            count = client.stream.readSpinning(buffer).value_or(0);
            client.busy = backToBack = count != 0;
        }
        if (count == 0) {
            if (!client.stream.await(idleLook, HostWait::Idle))
                continue;
            client.busy = true;
            const u32 spinUs = board().options().spinAfterReplyUs;
            backToBack = spinUs != 0 && realTimeUs() - repliedAtUs <= spinUs;
            count = client.stream.readNow(buffer);
        }
        client.lastHeardMs = realTimeMs();
        const auto replies = Serve(conversation, {buffer, count}, FrameTiming().gap);
        client.midFrameUntilMs = conversation.deframer.midFrameUntil();
        client.busy = false;
        client.answered = client.answered || !replies.empty();
        client.stream.write(replies, 0);
        repliedAtUs = realTimeUs();
    }
    client.stream.close();
    const MutexLock lock(client.watching);
    client.watched.close(); // the last descriptor: now the peer sees the connection end
    client.ended = true;
}

} // namespace qd
