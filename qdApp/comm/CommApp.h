#pragma once

#include "comm/CommRegisters.h"
#include "comm/HoldApp.h"
#include "comm/modbus/PollRequest.h"
#include "comm/ports/PortSettings.h"

#include <array>
#include <memory>

namespace qd {

class CProtocol;

/// One port, and the protocol that is spoken on it. The protocol's thread holds no lock while it waits or calls other
/// apps, and works on copies of the settings, which the app's lock guards.
///
/// A device app derives from it and feeds a host with requests: it calls `UseModbusHost` with
/// `PollRequest::fetchedFrom` one of its registers, and answers each read of that register with `OfferRequest`, or 0.
class CcommApp : public CholdApp {
public:
    explicit CcommApp(const AppSetup& setup, AppType type = AppType::Communications);
    ~CcommApp() override;

    const RegisterMap& Registers() const override;
    std::string GetName() override;
    bool SetName(std::string_view name) override;
    bool SetStation(std::string_view station) override;
    void Initialize() override;
    /// The main file, the protocol's file, and `WriteAppData`.
    void WriteCfg() override;

    /// Changes to that protocol and starts it; register 0.6 leads here. A type without a protocol is stored, and the
    /// port rests. The lock is held.
    virtual void CreateProtocol(ProtocolType type);
    virtual ProtocolType GetProtocolTypeCode() const;
    virtual std::string_view GetProtocolTypeName() const;

    /// Each takes the lock.
    PortSettings GetPortSettings() const;
    std::shared_ptr<CProtocol> GetProtocol() const;
    /// None unless the protocol is a `Protocol`. Its settings are still guarded by this app's lock.
    template <class Protocol>
    std::shared_ptr<Protocol> GetProtocolAs() const
    {
        return std::dynamic_pointer_cast<Protocol>(GetProtocol());
    }

    /// The absolute path of the folder of map and request files.
    std::string ModbusFolder() const { return MakeAppPath("\\Modbus"); }

    /// The request behind a handle from `OfferRequest`, once. Nothing for a handle that is unknown, taken already or
    /// pushed out by newer offers.
    std::shared_ptr<const PollRequest> TakeOffer(u32 handle);
    /// The same, as a copy of its own.
    std::optional<PollRequest> TakeRequest(u32 handle);

protected:
    struct Identity {
        AppType type;
        u16 version;
        std::string_view directoryBase; ///< "Comm"
        std::string_view cfgName;       ///< "\Comm.cfg"
    };
    /// For derived apps, which have an `Initialize` of their own. Afterwards the app has its identity, its directory
    /// and its holding arrays; the port settings are zero and there is no protocol.
    CcommApp(const AppSetup& setup, const Identity& identity);

    std::string GetCfgPath() const { return MakeAppPath(cfgName_); }
    /// Positioned behind its header; no file when it is missing or not this app's.
    File OpenCfg(std::string_view path) const;
    bool ReadPortSettings(File& file);
    bool WritePortSettings(File& file) const;

    /// The main file's port settings, the settings of the protocol if there is one, and `ReadAppData`. True when all
    /// were read.
    virtual bool ReadCfg();
    virtual bool ReadAppData(File& /*mainFile*/) { return true; }
    virtual bool WriteAppData() { return true; }

    /// Takes the place of the present protocol, whose thread lets go of the port before the new one runs.
    void SetProtocol(ProtocolType type, std::shared_ptr<CProtocol> protocol);
    /// `SetProtocol` with a new host or slave, which takes over the settings of one that it replaces. A type of another
    /// kind gives the RTU host or the ASCII slave. Neither starts the thread: see `CProtocol::EnsureThread`.
    void UseModbusHost(ProtocolType type, std::optional<PollRequest> defaultRequest = std::nullopt);
    void UseModbusSlave(ProtocolType type);

    /// The value for a read of a RegTypeBLOCK register: a handle to a copy of the request. The lock is held.
    u32 OfferRequest(PollRequest request);
    /// The same for a request that the app keeps as it stands, to offer it again at later passes.
    u32 OfferRequest(std::shared_ptr<const PollRequest> request);

    /// A change of the line's format or time-out holds from the next message on.
    PortSettings portSettings_{};

    /// The register of array 2 that shows `which`, for a device app that does more when one is written.
    static RegisterRow CounterRow(CommCounter which);
    u32 Counter(CommCounter which) const { return counters_[static_cast<size_t>(which)].load(); }

private:
    friend class CProtocol;
    struct Tables;
    struct Offer {
        u32 handle = 0; ///< 0 for a place that is free
        std::shared_ptr<const PollRequest> request;
    };
    /// Anybody may read a request register, but only hosts come back for the request: the oldest offers give way.
    static constexpr size_t mostOffers = 8;

    void EnsureThread();
    void RunProtocols();
    void RestartProtocol() { restart_.set(); }

    std::string cfgName_;
    std::shared_ptr<CProtocol> protocol_;
    bool threadStarted_ = false;
    Event restart_; ///< the protocol or the port's name has changed
    std::atomic<u32> counters_[static_cast<size_t>(CommCounter::Count)] = {};
    std::array<Offer, mostOffers> offers_;
    u32 lastHandle_ = 0;
};

/// The slot of the app with that port; 0 when there is none, or the name means no port. It takes the lock of each
/// communications app in turn, so a caller that is one lets go of its own first.
u8 findCommAppUsingPort(std::string_view portName);

} // namespace qd
