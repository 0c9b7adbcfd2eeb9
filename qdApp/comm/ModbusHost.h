#pragma once

#include "comm/PollingProtocol.h"
#include "comm/WatchedFiles.h"
#include "comm/modbus/Framing.h"

namespace qd {

/// "\Mbh.cfg"
struct ModbusHostSettings {
    KeyDelays delays;
    u8 retries = 0;
    modbus::RegisterFormat format{};
    u8 reserved6 = 0;
    FixedText<65> folder{}; ///< stays empty: the files lie in the app's "\Modbus"
    u8 trailingPad = 0;     ///< character times for which the transmitter stays keyed
    u8 reserved73 = 0;
};
static_assert(sizeof(ModbusHostSettings) == 74 && offsetof(ModbusHostSettings, folder) == 7);

/// The Modbus host on a serial line, in ASCII or RTU as the app's protocol type says. Each pass goes through the
/// default request, if there is one, and then the request files by name.
class CmbhProtocol : public PollingProtocol {
public:
    /// With a default request it is the embedded form, that of a device app.
    explicit CmbhProtocol(CcommApp& owner, std::optional<PollRequest> defaultRequest = std::nullopt);

    KeyDelays& Delays() override { return settings.delays; }

    ModbusHostSettings settings;

protected:
    virtual modbus::Framing WireFraming() const;

private:
    class FrameReader;
    /// What an entry's pass reads of registers, found once and kept from pass to pass: the register that gives a
    /// fetch entry's requests, and the trigger of each request by its place in the pass. A place whose request
    /// names another trigger than at the last pass is found again.
    struct EntryRegisters {
        ResolvedRegister source;
        std::vector<ResolvedRegister> triggers;

        ResolvedRegister& trigger(u32 place, RegAddr address);
        /// The app as the communications app that offers requests, or null; worked out again only when the app
        /// table has changed since.
        CcommApp* offering(CqdBaseApp& app);

    private:
        u64 offerGeneration_ = ~u64{0};
        const CqdBaseApp* offerApp_ = nullptr;
        CcommApp* offerComm_ = nullptr;
    };

    SettingsFile StoredSettings() override;
    void Poll() override;
    bool MayGoOn() const { return IsWanted() && Snapshot(pollEnabled); }
    void RunEntry(const std::string& name, const PollRequest& entry, EntryRegisters& registers);
    /// `fetched` is the place of a request that a fetch entry gave.
    void RunIfDue(const std::string& name, std::optional<u32> fetched, const PollRequest& request,
                  ResolvedRegister& trigger);
    /// The request that the app offers at a register of type RegTypeBLOCK; nothing when it offers none.
    std::shared_ptr<const PollRequest> FetchRequest(EntryRegisters& registers);
    u8 Execute(const PollRequest& request);

    const std::optional<PollRequest> defaultRequest_;
    WatchedFiles<PollRequest> files_;
    std::vector<EntryRegisters> entries_; ///< the default request's first, then the files' in order
    u16 transaction_ = 0;
};

/// The same over TCP.
class CmbClientProtocol : public CmbhProtocol {
public:
    using CmbhProtocol::CmbhProtocol;

private:
    modbus::Framing WireFraming() const override { return modbus::Framing::Tcp; }
};

} // namespace qd
