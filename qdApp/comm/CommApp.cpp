#include "comm/CommApp.h"

#include "comm/GaugeProtocol.h"
#include "comm/ModbusHost.h"
#include "comm/ModbusSlave.h"
#include "framework/AppTable.h"
#include "platform/LetterCase.h"

#include <algorithm>

namespace qd {
namespace {

constexpr u16 cfgVersion = 1;

enum class Role : u8 { None, Slave, Host, Gauge };

struct ProtocolRow {
    ProtocolType type;
    std::string_view name;
    Role role = Role::None;
    PortType port = PortType::Serial;
};

constexpr ProtocolRow protocolRows[] = {
    {ProtocolType::NativeLocal, "Native Local"},
    {ProtocolType::ModbusAsciiSlave, "Modbus ASCII Slave", Role::Slave},
    {ProtocolType::NativeRemote, "Native Remote"},
    {ProtocolType::ModbusRtuSlave, "Modbus RTU Slave", Role::Slave},
    {ProtocolType::TankGauge, "Tank Gauge", Role::Gauge},
    {ProtocolType::ModbusAsciiHost, "Modbus ASCII Host", Role::Host},
    {ProtocolType::ModbusRtuHost, "Modbus RTU Host", Role::Host},
    {ProtocolType::NativeTcp, "Native TCP", Role::None, PortType::Tcp},
    {ProtocolType::ModbusTcpClient, "Modbus TCP Client", Role::Host, PortType::Tcp},
    {ProtocolType::ModbusTcpServer, "Modbus TCP Server", Role::Slave, PortType::Tcp},
    {ProtocolType::IpMultiplexer, "IP Multiplexer", Role::None, PortType::Tcp},
};

ProtocolRow describe(ProtocolType type)
{
    const auto* row = std::ranges::find(protocolRows, type, &ProtocolRow::type);
    return row != std::end(protocolRows) ? *row : ProtocolRow{type, "Unknown"};
}

constexpr PortSettings defaultPortSettings{.portName = "None",
                                           .baudCode = baudCode9600,
                                           .dataBits = 8,
                                           .stopBits = 1,
                                           .timeoutMs = 1000,
                                           .interruptPriority = PortSettings::usualInterruptPriority,
                                           .threadPriority = PortSettings::usualPriority};

/// Where no device app knows better, values take the form that every Modbus tool understands.
template <class Protocol>
void loadOrDefault(Protocol& protocol)
{
    protocol.settings.format = {modbus::RegisterFormat::highWordFirst};
    protocol.ReadCfg();
}

} // namespace

CcommApp::CcommApp(const AppSetup& setup, const Identity& identity)
    : CholdApp(setup, AsBase{}), cfgName_(identity.cfgName)
{
    SetIdentity(identity.type, identity.version);
    CreateAppDir(identity.directoryBase);
    LoadArrays();
}

CcommApp::CcommApp(const AppSetup& setup, AppType type)
    : CcommApp(setup, {type, cfgVersion, type == AppType::IpMultiplexer ? "IpMux" : "Comm", "\\Comm.cfg"})
{
    portSettings_ = defaultPortSettings;
}

CcommApp::~CcommApp()
{
    constexpr u8 noStatus = 255;
    SetStatus(noStatus);
}

void CcommApp::Initialize()
{
    const bool stored = ReadCfg();
    CreateProtocol(GetType() == AppType::IpMultiplexer ? ProtocolType::IpMultiplexer : portSettings_.protocolType);
    if (!stored)
        WriteCfg();
}

std::string CcommApp::GetName()
{
    const PortSettings settings = GetPortSettings();
    return settings.name.empty() ? CqdBaseApp::GetName() : std::string(settings.name);
}

bool CcommApp::SetName(std::string_view name)
{
    const AppLock lock(*this);
    portSettings_.name = name;
    WriteCfg();
    return true;
}

bool CcommApp::SetStation(std::string_view station)
{
    const bool taken = CholdApp::SetStation(station);
    CholdApp::WriteCfg();
    return taken;
}

File CcommApp::OpenCfg(std::string_view path) const
{
    CfgHeader3 header{};
    return CqdBaseApp::OpenCfg(path, header);
}

bool CcommApp::ReadPortSettings(File& file)
{
    PortSettings stored{};
    if (!file.readValue(stored))
        return false;
    portSettings_ = stored;
    return true;
}

bool CcommApp::WritePortSettings(File& file) const
{
    return file.writeValue(portSettings_);
}

bool CcommApp::ReadCfg()
{
    const AppLock lock(*this);
    File file = OpenCfg(GetCfgPath());
    return ReadPortSettings(file) && (!protocol_ || protocol_->ReadCfg(&file)) && ReadAppData(file);
}

// The main file names the protocol, so it comes last: after a power cut it never names one without its settings.
void CcommApp::WriteCfg()
{
    const AppLock lock(*this);
    if (protocol_)
        protocol_->WriteCfg();
    WriteAppData();
    File file = CreateCfg(GetCfgPath());
    WritePortSettings(file);
}

void CcommApp::CreateProtocol(ProtocolType type)
{
    if (protocol_ && type == portSettings_.protocolType)
        return EnsureThread();

    const Role role = describe(type).role;
    if (role == Role::Host) {
        UseModbusHost(type);
        loadOrDefault(*GetProtocolAs<CmbhProtocol>());
    } else if (role == Role::Slave) {
        UseModbusSlave(type);
        loadOrDefault(*GetProtocolAs<CmbsProtocol>());
    } else if (role == Role::Gauge) {
        SetProtocol(type, std::make_shared<CthProtocol>(*this));
        protocol_->ReadCfg();
    } else {
        return SetProtocol(type, nullptr);
    }
    protocol_->CreateModbusFolder();
    EnsureThread();
}

void CcommApp::SetProtocol(ProtocolType type, std::shared_ptr<CProtocol> protocol)
{
    const AppLock lock(*this);
    if (type != portSettings_.protocolType || protocol)
        portSettings_.portType = describe(type).port;
    portSettings_.protocolType = type;
    protocol_ = std::move(protocol);
    RestartProtocol();
}

void CcommApp::UseModbusHost(ProtocolType type, std::optional<PollRequest> defaultRequest)
{
    const AppLock lock(*this);
    const auto host = type == ProtocolType::ModbusTcpClient
                          ? std::make_shared<CmbClientProtocol>(*this, std::move(defaultRequest))
                          : std::make_shared<CmbhProtocol>(*this, std::move(defaultRequest));
    if (const auto old = GetProtocolAs<CmbhProtocol>())
        host->settings = old->settings;
    SetProtocol(describe(type).role == Role::Host ? type : ProtocolType::ModbusRtuHost, host);
}

void CcommApp::UseModbusSlave(ProtocolType type)
{
    const AppLock lock(*this);
    const auto slave = type == ProtocolType::ModbusTcpServer ? std::make_shared<CmbServerProtocol>(*this)
                                                             : std::make_shared<CmbsProtocol>(*this);
    if (const auto old = GetProtocolAs<CmbsProtocol>())
        slave->settings = old->settings;
    SetProtocol(describe(type).role == Role::Slave ? type : ProtocolType::ModbusAsciiSlave, slave);
}

ProtocolType CcommApp::GetProtocolTypeCode() const
{
    return GetPortSettings().protocolType;
}

std::string_view CcommApp::GetProtocolTypeName() const
{
    return describe(GetProtocolTypeCode()).name;
}

PortSettings CcommApp::GetPortSettings() const
{
    const AppLock lock(*this);
    return portSettings_;
}

std::shared_ptr<CProtocol> CcommApp::GetProtocol() const
{
    const AppLock lock(*this);
    return protocol_;
}

void CcommApp::EnsureThread()
{
    const AppLock lock(*this);
    if (std::exchange(threadStarted_, true))
        return;
    StartThread(
        "Protocol: " + GetName(), PortSettings::usualPriority, [this] { RunProtocols(); }, StartGate::Skip);
}

// The thread outlives its protocols, so changing one never has to wait for it: not even when the thread itself asks
// for the change, on behalf of a Modbus write. Without a port it sleeps through every tick.
void CcommApp::RunProtocols()
{
    do {
        std::shared_ptr<CProtocol> protocol;
        PortSettings settings;
        {
            // In one step, or a change that is already taken up would close the port a second time.
            const AppLock lock(*this);
            restart_.reset();
            protocol = protocol_;
            settings = portSettings_;
        }
        if (settings.threadPriority >= PortSettings::mostUrgentPriority)
            thisThread::setPriority(settings.threadPriority);
        if (protocol && namesAPort(settings.portName))
            protocol->Run();
    } while (restart_.wait() && !thisThread::stopRequested());
}

u32 CcommApp::OfferRequest(PollRequest request)
{
    return OfferRequest(std::make_shared<const PollRequest>(std::move(request)));
}

u32 CcommApp::OfferRequest(std::shared_ptr<const PollRequest> request)
{
    // A free place, or else the oldest offer's: the one whose handle lies furthest behind the last.
    Offer* place = &offers_.front();
    for (Offer& offer : offers_) {
        if (offer.handle == 0) {
            place = &offer;
            break;
        }
        if (lastHandle_ - offer.handle > lastHandle_ - place->handle)
            place = &offer;
    }
    lastHandle_ = std::max(lastHandle_ + 1, 1u);
    *place = {lastHandle_, std::move(request)};
    return lastHandle_;
}

std::shared_ptr<const PollRequest> CcommApp::TakeOffer(u32 handle)
{
    const AppLock lock(*this);
    const auto offer = std::ranges::find(offers_, handle, &Offer::handle);
    if (handle == 0 || offer == offers_.end())
        return nullptr;
    offer->handle = 0;
    return std::move(offer->request);
}

std::optional<PollRequest> CcommApp::TakeRequest(u32 handle)
{
    const auto request = TakeOffer(handle);
    return request ? std::optional(*request) : std::nullopt;
}

u8 findCommAppUsingPort(std::string_view portName)
{
    for (u32 slot = 0; namesAPort(portName) && slot < getAppCount(); ++slot) {
        const auto app = getAppAs<CcommApp>(slot);
        if (app && equalsIgnoreCase(app->GetPortSettings().portName, portName))
            return static_cast<u8>(slot);
    }
    return 0;
}

} // namespace qd
