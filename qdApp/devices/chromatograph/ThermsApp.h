#pragma once

#include "devices/HostRequestFile.h"
#include "devices/RequestBuilder.h"
#include "devices/chromatograph/AnalysisAssembly.h"
#include "devices/chromatograph/ThermsBlocks.h"
#include "qdCommon/Logs.h"

namespace qd {

/// The poll triggers, results and flags of array 100.
namespace ThermsPoll {
enum : u8 {
    valueTrigger = 0,
    acknowledgeTrigger = 1,
    statusResult = 2,
    acknowledgeResult = 3,
    valueResult = 4,
    codeTableSelect = 5,
    secondTrigger = 6,
    secondResult = 7,
    extraBlockResult = 8,
    statusDue = 9,
    extraBlockDue = 10,
    limitViolation = 11,
    lastResult = 12,
    codeResult = 13,
    tableResult = 14, ///< of stream 1, then 2 to 4
    codeDue = 18,
    tableDue = 19,
    extraResult = 23,
    extraTrigger = 27,
    count = 31,
};
} // namespace ThermsPoll

/// The arrays of the master that its poll requests and meter runs name.
namespace ThermsArray {
enum : u8 {
    poll = 100,
    statusWords = 101,
    values = 102,
    streamRecords = 103, ///< of stream 1, then 2 to 4 in 104 to 106
    forwardPending = 109,
    currentRecord = 110,
    forwardResult = 113,
    extraBlock = 116,
    nextRequest = 123,
    map2Codes = 128,
    map2Tables = 129, ///< of stream 1, then 2 to 4
    map2Extra = 133,  ///< of stream 1, then 2 to 4
};
} // namespace ThermsArray

/// Takes gas analyses from a chromatograph of up to four streams and offers the newest of each to the meter runs
/// (110 and 117) and to the devices it forwards them to.
///
/// It has no work of its own: a Modbus host, its own or another app's, fetches one request after another from 123.0 and
/// writes the results into array 100, and those writes carry the analysis on. Everything runs under the app's lock;
/// meter runs read it through registers and are never called from here.
class CthermsApp : public CcommApp {
public:
    static constexpr u32 mostForwardRecords = 100;

    explicit CthermsApp(const AppSetup& setup);

    const RegisterMap& Registers() const override;
    void Initialize() override;
    void WriteCfg() override;
    bool DeleteAppDir() override;
    void ResetData() override;
    std::string GetName() override;
    bool SetName(std::string_view name) override;
    std::string GetStation() override;
    bool SetStation(std::string_view station) override;
    /// Protocols 8 and 9 are the serial host, 11 the TCP client; any other leaves the app to be polled from outside.
    void CreateProtocol(ProtocolType type) override;

protected:
    /// For the client form: its identity, and the number that its request file takes in place of the slot.
    CthermsApp(const AppSetup& setup, const Identity& identity, u8 requestFileSlot, ProtocolType defaultProtocol);

    bool ReadAppData(File& mainFile) override;
    bool WriteAppData() override;

private:
    struct Tables;

    // Files and forwarding records: ThermsApp.cpp.
    void SetDefaults();
    void BuildForwardRecords();
    std::string ForwardFile(u32 i) const;
    void WriteForwardField(u32 i, u32 offset, ConstBytes bytes);
    void WriteHistory();
    void ChangePollPort(RegText name);
    void CountPollResult(u8 result);
    HostRequestFile RequestFile() const;

    // The poll cycle: ThermsPolling.cpp.
    u32 NextRequest();
    using Request = std::shared_ptr<const PollRequest>;
    /// Null when the step does not apply.
    Request BuildStep(u32 step);
    Request BuildForwardStep();
    /// A read or write of the chromatograph, whose result goes to `resultIndex` of array 100, when `triggerIndex`
    /// there is set.
    Request Triggered(u8 resultIndex, ModbusFunction function, u16 firstRegister, ValueKind kind,
                      RequestBuilder::Run values, u8 triggerIndex);
    /// The same, triggered by its due flag, which is set when its period has passed.
    Request Periodic(u8 resultIndex, ModbusFunction function, u16 firstRegister, ValueKind kind,
                     RequestBuilder::Run values, u8 dueIndex, u32 timeIndex, u32 period);
    void OnPollResult(u32 index, u8 result);
    void OnStatusRead();
    void DetectByFlag();
    void DetectByTime();
    void CheckTableTimeStamp(u32 s);
    void OnTableRead(u32 s, u8 result);
    void OnExtraRead(u32 s, u8 result);
    void Acknowledge();

    // Analyses: ThermsAnalysis.cpp.
    void ProcessAnalysis(u32 stream);
    void AssembleTableAnalysis(u32 s);
    std::array<u16, chroma::polledCodeCount> EffectiveCodes() const;
    u16 EffectiveCode(u32 j) const;
    bool IsOwnPolledStream(u32 s) const;
    void StoreAnalysis(u32 s, const LiveAnalysisRecord& record);
    void FlagForwardRecords(u32 s);
    void SetAnalysisSource(u8 source);
    void PullLocalAnalysis(u32 k, u8 slot);
    void SetRegisterMap(u8 map);
    void SetDetection(u8 byTime);
    void EnableMap2Extra(u8 enable);
    const float* CurrentRecord() const;

    // Registers: ThermsRegisters.cpp.
    std::optional<u8> ReadPoll(u32 index) const;
    bool WritePoll(u32 index, u8 value);
    bool WritePending(u32 i, u8 value);
    std::optional<std::string> StatusText(u32 index) const;
    std::optional<std::string> AnalysisTimeText(u32 k) const;

    ThermsSettings settings_{};
    ThermsHistory history_{};
    std::vector<ForwardRecord> forwards_;
    u8 requestFileSlot_;
    ProtocolType defaultProtocol_;
    CqdAppLog errorLog_;

    // Run-time state, not stored.
    u8 poll_[ThermsPoll::count] = {};
    KeptRequests requests_;
    u32 pollTimes_[9] = {}; ///< last due times, and at 2 and 3 the good and failed poll counts
    u32 analysisCounts_[chromatographStreams] = {};
    LiveAnalysisRecord working_{};
    u16 storedStamp_[5] = {};
    std::array<int, 5> tableStamps_[chromatographStreams] = {};
    bool extraPending_[chromatographStreams] = {};
    u8 step_ = 0;
    u8 forwardIndex_ = 0;
    u8 sendingStream_[mostForwardRecords] = {}; ///< of each record's request in flight
};

/// The master on Modbus/TCP.
class CkroClientApp : public CthermsApp {
public:
    explicit CkroClientApp(const AppSetup& setup);
};

} // namespace qd
