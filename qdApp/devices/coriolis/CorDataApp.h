#pragma once

#include "comm/CommApp.h"
#include "devices/coriolis/CorDevice.h"
#include "devices/coriolis/CoriolisRegisters.h"

#include <cstring>

namespace qd {

struct CorRequestRow;

/// Up to 255 Coriolis mass flow meters on one Modbus line, whose rates, split into forward and reverse flow in kg/s,
/// meter runs read from array 110.
///
/// It has no thread of its own: its Modbus host fetches one request after another from 254.0, each gated by a trigger
/// register of array 106, and writes the answers and then the status into its registers; the polling, the error policy
/// and the accounting all run in those register operations, under the app's lock. Meter runs read it under their
/// locks, so the changes that it records in their event logs go to them once its own lock is dropped. `d` is a
/// device's number, from 0.
class CCorDataApp : public CcommApp {
public:
    static constexpr u32 requestsPerDevice = 49;
    static constexpr u16 defaultErrorLimit = 7;

    explicit CCorDataApp(const AppSetup& setup);

    const RegisterMap& Registers() const override;
    void Initialize() override;
    /// The main file, the protocol's, the data block and every device's file.
    void WriteCfg() override;
    /// The devices' files that wait for a pass, and the holding arrays.
    bool SaveUnsaved() override;
    /// A Modbus host in any case, RTU unless ASCII or TCP is asked for, and always fed from 254.0.
    void CreateProtocol(ProtocolType type) override;

protected:
    bool ReadAppData(File& mainFile) override;
    bool WriteAppData() override;

private:
    struct Tables;

    /// What a device's periodic read found before it: a read that brings a value no meter can give fails, and
    /// leaves all of them as they were, so that none of its values shows as current.
    struct PeriodicRead {
        float meterStatus = 0;
        float massFlowRate = 0;
        float density = 0;
        float forwardKgPerS = 0;
        float reverseKgPerS = 0;
        u16 flowDirection = 0;
        /// The first value that no meter can give, with its item of array 110.
        std::optional<std::pair<u32, float>> refused;
    };

    // Devices and files: CorDataApp.cpp.
    void SetDefaultPortSettings();
    void UseHost(ProtocolType type);
    void AllocDevices(u8 count);
    std::string DeviceFile(u32 d) const;
    bool WriteDeviceFile(u32 d) const;
    /// After every write that was taken.
    void SaveIfDirty();
    CorDeviceRecord* Device(u32 d) { return d < devices_.size() ? &devices_[d] : nullptr; }

    // Polling: CorPolling.cpp.
    u32 NextRequest();
    PollRequest BuildRequest(u32 d, const CorRequestRow& row);
    /// The request of that row for `d`, built again only when the device's address or the app's slot has changed.
    std::shared_ptr<const PollRequest> RequestOf(u32 d, u32 row);
    void OnPollComplete(u32 d, u16 status);
    void CountAppCompletion(u16 status);
    void ApplyErrorPolicy(CorDeviceRecord& device);
    bool StoreMassFlow(u32 d, float rate);
    /// Whether a value of the periodic read (item of array 110) is one that a meter can give.
    static bool CanBeRead(const CorDeviceRecord& device, u32 item, float value);
    /// Fails the periodic read of `d` for a value that no meter can give.
    void Refuse(u32 d, u32 item, float value);
    void TellRefusal(u32 d);
    void SetUnitSystem(u32 d);
    void CheckMeterUnits(u32 d);
    void RequestConfigRead(u32 d);

    // The registers of the devices: CorRegisters.cpp.
    std::optional<float> ReadValue(u32 index);
    bool WriteValue(u32 index, float value);
    std::optional<u16> ReadWord(u32 index);
    bool WriteWord(u32 index, u16 value);
    std::optional<u32> ReadCounter(u32 index);
    bool WriteCounter(u32 index, u32 value);
    u8* ByteAt(u32 index);
    u16* TriggerAt(u32 index);
    std::optional<std::string> ReadName(u32 d);
    std::optional<std::string> ReadUnitText(u32 index);
    std::optional<u16> ReadCommStatus(u32 d);
    bool WriteCommStatus(u32 d, u16 status);

    // Changes in the meter runs' event logs: CorEvents.cpp.
    void LogChange(u32 d, u16 event, u32 oldBits, u32 newBits);
    template <class T>
    void LogIfChanged(u32 d, u16 event, T oldValue, T newValue)
    {
        if (oldValue != newValue)
            LogChange(d, event, bitsOf(oldValue), bitsOf(newValue));
    }
    template <class T>
    static u32 bitsOf(T value)
    {
        u32 bits = 0;
        std::memcpy(&bits, &value, sizeof value);
        return bits;
    }

    CorDataBlock data_{};
    std::vector<CorDeviceRecord> devices_;
    std::vector<PeriodicRead> periodicReads_;
    std::vector<bool> refusalTold_; ///< in the system log, and no good read since
    /// By sequence number: the requests as they were last offered, which the host may still hold.
    std::vector<std::shared_ptr<const PollRequest>> requests_;
    u16 sequence_ = 0;        ///< of the next request: device times 49 plus row
    u16 offered_ = 0;         ///< the sequence number of the request last handed to the host
    u16 appCommStatus_ = 255; ///< of the last request of any device
    u32 spareCounter_ = 0;
    float spareValue_ = 0;
    u32 appCounters_[4] = {}; ///< completions, failures, and the same again
    u32 lastCompletion_ = 0;  ///< local seconds, of any device
    u32 previousCompletion_ = 0;
    bool configChanged_ = false; ///< the main file or the data block is to be saved
};

} // namespace qd
