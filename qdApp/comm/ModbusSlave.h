#pragma once

#include "comm/DeviceBus.h"
#include "comm/Protocol.h"
#include "comm/WatchedFiles.h"
#include "comm/modbus/Framing.h"
#include "comm/modbus/ModbusMap.h"

namespace qd {

/// "\Mbs.cfg"
struct ModbusSlaveSettings {
    /// A reply waits this long for the line to turn round, and holds the transmitter as long behind it.
    static constexpr u16 usualKeyDelayMs = 10;

    KeyDelays delays{usualKeyDelayMs, usualKeyDelayMs};
    u16 receiveTimeoutMs = 1000; ///< the silence after which an unfinished request is dropped
    u8 station = 1;
    modbus::RegisterFormat format{};
    u8 reserved8[2] = {};
    FixedText<65> folder{}; ///< stays empty: the files lie in the app's "\Modbus"
    u8 reserved75 = 0;
};
static_assert(sizeof(ModbusSlaveSettings) == 76 && offsetof(ModbusSlaveSettings, folder) == 10);

/// The Modbus slave on a serial line, in ASCII or RTU as the app's protocol type says. It answers as a request
/// arrives, from the map files of its folder.
class CmbsProtocol : public CProtocol {
public:
    explicit CmbsProtocol(CcommApp& owner);

    KeyDelays& Delays() override { return settings.delays; }
    void Run() override;

    ModbusSlaveSettings settings;
    u16 archiveRecord = 0; ///< the quantity of the latest archive read

protected:
    /// How long, in real time, an idle slave goes without looking at its settings.
    static constexpr Milliseconds idleLook = 250;

    /// What one line or one connection has sent, and when it last had the map folder looked at.
    struct Conversation {
        explicit Conversation(modbus::Framing framing) : framing(framing) {}

        modbus::Framing framing;
        modbus::Deframer deframer{framing, modbus::Direction::Requests};
        u64 mapsLookedAtMs = 0;
        WatchedFiles<ModbusMap>::Held maps;
    };

    /// Carries out the requests that `bytes` complete, and returns their replies, ready for the wire. Conversations
    /// may be served in threads of their own at once.
    std::vector<u8> Serve(Conversation& conversation, ConstBytes bytes, Milliseconds gap);
    /// Notes whether the port could be had; if not, waits for the next try. False when there is to be none.
    bool KeepTrying(bool portIsUsable);

private:
    SettingsFile StoredSettings() override;
    std::optional<modbus::Frame> Answer(const modbus::Frame& request, Conversation& conversation,
                                        const ModbusSlaveSettings& current);

    DeviceBus bus_;
    WatchedFiles<ModbusMap> maps_;
    /// Held from the choice of an archive record to the end of its read, so that hosts served at once each get theirs.
    Mutex archiveReads_;
};

/// The same over TCP, for many clients at once, each served by a thread of its own: none of them can hold up another,
/// and they spread over the processors.
class CmbServerProtocol : public CmbsProtocol {
public:
    /// One more takes the place of a client that has hung up, never asked anything or gone quiet, or of a client of
    /// an address that holds far more places than its own; or it is turned away.
    static constexpr size_t mostClients = 64;
    /// A client that has asked within this much real time is polling and keeps its place, however slowly it polls.
    static constexpr Milliseconds quietAfter = 60'000;

    using CmbsProtocol::CmbsProtocol;
    void Run() override;

    /// Whether a client that is not in the middle of a request may give its place up at `nowMs`: one that has never
    /// been answered, or one that has been heard of nothing for `quietAfter`. Its thread may have heard it since the
    /// look began, and then it has just asked.
    static bool MaySpare(bool answered, u64 heardMs, u64 nowMs);

    /// A place as the share of the places sees it.
    struct Place {
        u32 address; ///< of the client
        u64 heardMs; ///< when it last sent anything
        bool mayGo;  ///< it is not in the middle of a request
    };
    /// Which place a newcomer from `newcomer` takes when none can be spared: the longest quiet of the address that
    /// holds the most places, if that is at least two more than `newcomer` holds. So no address can shut another
    /// out, and the shares even out as the newcomers come. Nothing when the newcomer is to be turned away.
    static std::optional<size_t> PlaceToShare(std::span<const Place> places, u32 newcomer);

private:
    struct Client;
    void ServeClients(Listener& listener);
    bool MakeRoom(std::vector<std::unique_ptr<Client>>& clients, u32 newcomer);
    void Converse(Client& client);
};

} // namespace qd
