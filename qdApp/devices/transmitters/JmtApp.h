#pragma once

#include "devices/HostRequestFile.h"
#include "devices/RequestBuilder.h"
#include "devices/transmitters/JmtDevice.h"

namespace qd {

/// "\jmtData.cfg"
struct JmtAppData {
    u8 deviceCount;
    FixedText<65> hostPortName; ///< of the app whose host polls the devices, if not this one's
    u8 reserved66[22];
};
static_assert(sizeof(JmtAppData) == 88);

/// Up to eight multivariable transmitters on one Modbus line, whose values meter runs read from array 205.
///
/// It has no work of its own: a Modbus host, its own or another app's, fetches one request after another from 254.0
/// and writes the answers into its registers. Meter runs call it under their locks, so it drops its own around every
/// call into another app; the device table may have been rebuilt when it comes back. `d` is a device's number, from 0.
class CjmtApp : public CcommApp {
public:
    static constexpr u32 mostDevices = 8;

    explicit CjmtApp(const AppSetup& setup);

    const RegisterMap& Registers() const override;
    void Initialize() override;
    void WriteCfg() override;
    bool DeleteAppDir() override;
    /// A Modbus host in any case: RTU, unless ASCII or TCP is asked for.
    void CreateProtocol(ProtocolType type) override;

protected:
    bool ReadAppData(File& mainFile) override;
    bool WriteAppData() override;
    virtual void ReadDeviceCfg(u32 d);
    virtual void WriteDeviceCfg(u32 d);

    /// From the device's unit to the published one.
    virtual float ConvertUnits(const JmtDeviceRecord& device, u32 quantity, float value) const;
    virtual void SetDefaultDeviceUnits(JmtDeviceRecord&) {}
    // Of the published value 205.index.
    virtual std::optional<u8> GetDeviceUnits(u32 /*index*/) { return std::nullopt; }
    virtual bool SetDeviceUnits(u32 /*index*/, u8 /*code*/, bool /*force*/) { return false; }

    JmtDeviceRecord* Device(u32 d) { return d < devices_.size() ? &devices_[d] : nullptr; }
    void CorrectValues(JmtDeviceRecord& device) const;

private:
    struct Tables;

    /// What array 255 last wrote to every device.
    struct AppWideSettings {
        u8 modelCode = 1;
        u8 addressChangeTarget = 1;
        u8 address = 11;
        u8 currentBaudCode = 8;
        u8 baudCode = 8;
        u8 setting504 = 10;
        u8 lastCommandStatus = 0;
        u8 commandBits = 0;
        u8 usUnits = 0;
    };

    // Devices and files: JmtApp.cpp.
    void SetDefaultPortSettings();
    void UseHost(ProtocolType type);
    void AllocDevices(u8 count);
    void LoadDisplayItems(u32 d);
    std::string DeviceFile(u32 d) const;
    HostRequestFile RequestFile() const { return {*this, "JMTIFC", JmtArray::nextRequest}; }
    void WriteHostPortName(RegText name);
    /// False when the baud code has no place in the new model's count of them.
    bool SetModelCode(u32 d, u8 code);

    // The pass: JmtPolling.cpp.
    u32 NextRequest();
    /// Nothing when the pass is over.
    std::optional<PollRequest> BuildStep(u32 step);
    PollRequest BuildValuePoll(u32 d);
    PollRequest BuildDisplayWrite(u32 d);
    PollRequest BuildModeWrite(u32 d);
    PollRequest BuildModeRead(u32 d);
    std::optional<PollRequest> BuildConfigStep(u32 d);
    PollRequest BuildConfigRead(u32 d, u32 step) const;
    /// Four words a device, each of three bytes.
    bool StoreIdentityBytes(u32 index, u32 word);
    void FinishConfigRead(u32 d);
    void UpdateUnitsFlag(u32 d);
    RequestBuilder RequestTo(u32 d, u8 statusArray) const;
    bool Uses16BitMap() const;
    /// The number of the `nth` 32-bit value from `first` on, in the map that is in use.
    u32 RegisterNumber(JmtRegister first, u32 nth) const;

    // Commands: JmtCommands.cpp.
    PollRequest BuildCommandRequest(u32 d);
    void CommandAllDevices();
    void OnCommandStatus(u32 d, u8 status);
    void OnCommandFailed(JmtDeviceRecord& device);
    void SetPortBaud(int code);
    void OnModeWriteStatus(u32 d, u16 status);
    void OnModeReadStatus(u32 d, u16 status);

    // Values and their calibration: JmtValues.cpp.
    void OnValuePollStatus(u32 d, u8 status);
    void RecordPollResult(u32 d, u8 status, bool grouped);
    void ResetStatistics();
    bool CheckRange(u32 d, u32 quantity, float value);
    void LogRangeError(u32 d, u32 quantity, float value);
    /// Why a value polled is none that the device can have read; nothing when it can be.
    std::optional<std::string> Impossibility(const JmtDeviceRecord& device, u32 quantity, float raw) const;
    void NoteReading(u32 d, u32 quantity, const std::optional<std::string>& impossibility);
    RegAddr ValueRegister(u32 d, u32 quantity) const;
    bool MayCalibrate(const JmtDeviceRecord& device) const;
    std::optional<float> ReadCalibrationField(u32 index);
    bool WriteCalibrationField(u32 index, float reference);
    u32 WriteCalibrationRecord(u32 index, ConstBytes record);
    bool SetCalibrationMode(u32 d, u32 quantity, u16 mode);

    // The devices' displays: JmtDisplay.cpp.
    void BuildDisplayText(u32 d);
    std::optional<std::string> FormatField(const JmtDisplayItem& item, u32 field);
    std::optional<std::string> FormatRegisterValue(RegAddr address, int width, int precision);

    JmtAppData data_{};
    AppWideSettings all_;
    std::vector<JmtDeviceRecord> devices_;
    u8 phase_ = 0;         ///< the next step of the pass
    u32 configDevice_ = 0; ///< whose turn it is for a step of the configuration read
    bool baudSwitchPending_ = false;
};

} // namespace qd
