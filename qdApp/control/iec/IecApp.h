#pragma once

#include "control/iec/IecRuntime.h"
#include "control/iec/IecVariableMap.h"
#include "units/SuBaseApp.h"

namespace qd {

namespace iec {

/// "IEC.cfg", after its header; the register table follows it.
struct [[gnu::packed]] Settings {
    AppName name, station;
    u8 reserved64;
    FixedText<65> mapPath; ///< a device path inside the runtime's folder
    u16 resource;
    u32 registerCount;
    u8 reserved136[4];
};
static_assert(sizeof(Settings) == 140 && offsetof(Settings, mapPath) == 65 && offsetof(Settings, resource) == 130 &&
              offsetof(Settings, registerCount) == 132);

/// Where the runtime keeps its resources and variable maps. A map path must lie inside it.
constexpr std::string_view runtimeFolder = "\\Flash\\IsaGraf";
constexpr u32 maxRegisterCount = 65535;

/// "\\Flash\\IsaGraf\\IDS00101" for resource 1.
std::string defaultMapPath(u16 resource);
/// True for a path that lies inside the runtime's folder, by whatever route it is written.
bool isRuntimePath(std::string_view path);
/// Program-wide counts of the link.
u32 runtimeStarts();
u32 dialogFailures();

/// The link's counters, as array 255 shows them from index 222 on.
enum Counter : u8 {
    QueuesOpened,
    QueuesFailed,
    ResourceNotStored,
    ResourceHeldElsewhere,
    MachineLaunched,
    MachineLaunchLost,
    Connected,
    ConnectFailed,
    RequestReceived,
    RequestFailed,
    ReplySent,
    ReplyFailed,
    NotServing,
    VariableRead,
    VariableReadLost,
    VariableWritten,
    VariableWriteLost,
    Restored,
    Started,
    Halted,
    Disconnected,
    Completions,
    CommandLost,
    StateLost,
    CallFailed,
    counterCount
};

} // namespace iec

/// Couples the device to one resource of an IEC 61131-3 runtime: publishes the resource's variables as registers,
/// through lists that its variable map files them in, answers the resource's requests for device registers, and keeps
/// the resource connected and in the state asked for, from its "IEC Server" thread.
///
/// Register accesses and the thread's steps that change the app's state take its lock; a variable access holds it
/// for as long as the runtime takes, up to a second.
class CiecApp : public CqdApp {
public:
    explicit CiecApp(const AppSetup& setup);
    ~CiecApp() override;

    const RegisterMap& Registers() const override;
    std::string GetPartNumber() const override;
    std::string GetName() override { return GetNameFrom(settings_.name); }
    std::string GetStation() override { return GetStationFrom(settings_.station); }
    bool SetName(std::string_view name) override { return SetNameIn(settings_.name, name); }
    bool SetStation(std::string_view station) override { return SetStationIn(settings_.station, station); }
    void WriteCfg() override;
    bool SaveUnsaved() override;
    void Initialize() override;
    void RequestStop() override;

private:
    bool ReadCfg();
    void ReadRegisterTable();
    void ChooseResource();
    void LoadVariableMap();
    void ClearVariables();
    void ReadNamedSettings();

    // The link, on the server thread (IecLink.cpp).
    void ServerLoop();
    void SuperviseRuntime(bool queueFailed);
    void SuperviseUnconnected();
    void SuperviseConnected(bool queueFailed);
    void ConnectResource();
    void DisconnectResource();
    void ServeOneRequest();
    void WaitForWork();
    void PauseAfterRecovery();
    void Count(iec::Counter counter) { ++counters_[counter]; }
    void CountFailure();

    // Registers (IecRegisters.cpp).
    static std::vector<RegisterArray> ValueArrays();
    static std::vector<RegisterArray> FieldArrays();
    static std::vector<RegisterArray> TableArrays();
    static RegisterArray StatusArray();
    const iec::Variable* VariableOf(bool named, size_t list, u32 element) const;
    const iec::Variable* VariableAt(u32 position) const;
    bool ReadVariable(const iec::Variable& variable, Bytes value);
    bool WriteVariable(const iec::Variable& variable, ConstBytes value);
    bool Accessed(bool done, iec::Counter success, iec::Counter failure);
    template <class T>
    static RegisterArray ValueColumn(u32 number, size_t list, bool named, RegType reported);
    u32 ReadValueOf(bool named, size_t list, u32 element, Bytes to);
    u32 WriteValueOf(bool named, size_t list, u32 element, ConstBytes from);
    bool SetMapPath(std::string_view path);
    void SetRegisterCount(u32 count);
    void SetResource(u16 resource);
    void AskForWork();
    /// The server thread saves them on its next pass, which this brings forward.
    void MarkSettingsChanged()
    {
        settingsChanged_ = true;
        wake_.set();
    }

    iec::Settings settings_{};
    std::vector<RegAddr> registerTable_;
    iec::VariableMap map_;
    std::string partNumber_;
    std::unique_ptr<iec::Runtime> runtime_;
    std::shared_ptr<iec::QueuePair> queues_;
    u32 connection_ = 0;
    s32 runtimeState_ = iec::NoState;
    s32 desiredState_ = iec::Running;
    LocalSeconds lastSupervision_ = 0;
    std::atomic<u32> pollSeconds_ = 1;
    bool machineLaunched_ = false;
    bool reconnectRequested_ = false;
    bool recovering_ = false;
    std::atomic<bool> settingsChanged_ = false;
    std::array<std::atomic<u32>, iec::counterCount> counters_{};
    std::atomic<u32> failures_ = 0;
    Event wake_;
};

void addIecApps(AppCatalog& catalog);

} // namespace qd
