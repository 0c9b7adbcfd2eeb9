#include "devices/transmitters/JmtApp.h"

#include "comm/ModbusHost.h"
#include "framework/AppTable.h"
#include "qdCommon/Logs.h"

#include <cmath>
#include <fmt/core.h>

namespace qd {
namespace {

struct CalibrationField {
    u32 device;
    u32 channel;
    u32 field;

    explicit CalibrationField(u32 index)
        : device(index / C_Multi_MP_Cal_Cfg::fieldsPerChannel / jmtQuantityCount),
          channel(index / C_Multi_MP_Cal_Cfg::fieldsPerChannel % jmtQuantityCount),
          field(index % C_Multi_MP_Cal_Cfg::fieldsPerChannel)
    {
    }
};

} // namespace

float CjmtApp::ConvertUnits(const JmtDeviceRecord& device, u32 quantity, float value) const
{
    constexpr float inH2OPerMbar = 0.401859f, psiPerBar = 14.503775f;
    if (device.header.usUnits || quantity >= jmtQuantityCount)
        return value;
    if (quantity == JmtTemperature)
        return value * 1.8f + 32.0f;
    return value * (quantity == JmtDp ? inH2OPerMbar : psiPerBar);
}

void CjmtApp::CorrectValues(JmtDeviceRecord& device) const
{
    const C_Multi_MP_Cal_Cfg& calibration = device.calibration;
    for (u32 k = 0; k < jmtQuantityCount; ++k) {
        const float corrected = calibration.IsCalibrated(k)
                                    ? calibration.Apply(device.raw[k], k)
                                    : ConvertUnits(device, k, device.raw[k]) + calibration.GetBaseValue(k);
        // A calibration that gives no number fails the reading, and the last value stands.
        if (std::isfinite(corrected))
            device.value[k] = corrected;
        else
            device.unreadable[k] = true;
    }
}

void CjmtApp::OnValuePollStatus(u32 d, u8 status)
{
    JmtDeviceRecord& device = devices_[d];
    device.lastStatus = status;
    RecordPollResult(d, status, false);
    if (status != PollStatus::success)
        return;
    CorrectValues(device);
    // The devices take turns, so that one display is written in a second.
    if (device.display.hold || d == nowSeconds() % devices_.size())
        device.display.refreshDue = 1;
}

void CjmtApp::RecordPollResult(u32 d, u8 status, bool grouped)
{
    devices_[d].stats.record(status == PollStatus::success, grouped, tickCount());
}

void CjmtApp::ResetStatistics()
{
    for (JmtDeviceRecord& device : devices_)
        device.stats.reset();
}

bool CjmtApp::CheckRange(u32 d, u32 quantity, float value)
{
    JmtDeviceRecord& device = devices_[d];
    const auto impossibility = Impossibility(device, quantity, value);
    NoteReading(d, quantity, impossibility);
    if (device.header.rangeCheckEnabled && !(std::abs(value) <= device.header.rangeLimit[quantity])) {
        LogRangeError(d, quantity, value);
        return false;
    }
    if (impossibility)
        return false;
    device.raw[quantity] = value;
    device.rawTakenAt[quantity] = tickCount();
    return true;
}

void CjmtApp::LogRangeError(u32 d, u32 quantity, float value)
{
    constexpr std::string_view labels[jmtQuantityCount] = {"Dp", "Ap", "Tf"};
    constexpr u32 logRecords = 50;
    const auto portName = namesAPort(portSettings_.portName) ? portSettings_.portName : data_.hostPortName;

    const AppUnlock unlock(*this);
    const auto app = getAppAs<CcommApp>(findCommAppUsingPort(portName));
    if (!app)
        return;
    CqdAppLog log(app->AppDir(), "JmtRangeChk.log", logRecords);
    log.Write(fmt::format("JMT:{}   {}:{:f}\r\n", d, labels[quantity], value));
    if (const auto host = app->GetProtocolAs<CmbhProtocol>(); host && isSerialHost(app->GetProtocolTypeCode())) {
        log.Write("<-- " + host->LastRequestText() + "\r\n");
        log.Write("--> " + host->LastResponseText() + "\r\n");
    }
}

/// Past these no process goes, in any unit that a device reports in (mbar or inH2O, bar or psi, deg C or deg F). A
/// float read in the wrong word order lands far beyond them, and so does a device's own word for "no value".
constexpr float mostPressure = 1e6f;
constexpr float mostTemperature = 1e4f;
constexpr float absoluteZero[2] = {-273.15f, -459.67f}; // deg C, deg F

// A device reads a little past the ends of its range, but not a whole span past them: a value that far out is most
// often read in the wrong units, or from the registers of another model. The range is the one that the device
// reported, in its own unit as the raw value is, so that a change of the published unit cannot make it wrong.
std::optional<std::string> CjmtApp::Impossibility(const JmtDeviceRecord& device, u32 quantity, float raw) const
{
    if (!std::isfinite(raw))
        return fmt::format("{} is no number", raw);
    const bool isTemperature = quantity == JmtTemperature;
    const float lowest = isTemperature ? absoluteZero[device.header.usUnits ? 1 : 0] : -mostPressure;
    const float highest = isTemperature ? mostTemperature : mostPressure;
    if (!(raw >= lowest && raw <= highest))
        return fmt::format("{:g} is beyond any process", raw);
    constexpr u32 rangeOf[jmtQuantityCount] = {0, 2, 6}; // lower and upper limit follow each other
    if (!device.complete.completedAt)
        return std::nullopt;
    const float* const limits = &device.complete.reportedRanges[rangeOf[quantity]];
    const float lower = std::min(limits[0], limits[1]), upper = std::max(limits[0], limits[1]);
    const float span = upper - lower;
    if (span > 0 && std::isfinite(span) && !(raw >= lower - span && raw <= upper + span))
        return fmt::format("{:g} is far outside its range {:g} to {:g}", raw, lower, upper);
    return std::nullopt;
}

/// A value that the device cannot have read fails, and is said once in the system log, and again only after a good
/// one came between.
void CjmtApp::NoteReading(u32 d, u32 quantity, const std::optional<std::string>& impossibility)
{
    constexpr std::string_view names[jmtQuantityCount] = {"differential pressure", "static pressure", "temperature"};
    JmtDeviceRecord& device = devices_[d];
    const bool told = std::exchange(device.unreadable[quantity], impossibility.has_value());
    if (!impossibility || told)
        return;
    const std::string_view name = device.header.name.view();
    writeSystemLog(fmt::format("{}: {} {}, and no reading", name, names[quantity], *impossibility));
    writeSystemLog(fmt::format("{}: check its units ({}.{}.{}) and model ({}.{}.{})", name, Slot(), JmtArray::usUnits,
                               d, Slot(), JmtArray::modelCode, d));
}

RegAddr CjmtApp::ValueRegister(u32 d, u32 quantity) const
{
    return {Slot(), JmtArray::values, d * jmtQuantityCount + quantity};
}

bool CjmtApp::MayCalibrate(const JmtDeviceRecord& device) const
{
    return device.header.pollEnabled && GetProtocolAs<CmbhProtocol>()->pollEnabled;
}

std::optional<float> CjmtApp::ReadCalibrationField(u32 index)
{
    const CalibrationField at(index);
    const JmtDeviceRecord* const device = Device(at.device);
    return device ? std::optional(device->calibration.GetPointValue(at.field, at.channel)) : std::nullopt;
}

bool CjmtApp::WriteCalibrationField(u32 index, float reference)
{
    const CalibrationField at(index);
    JmtDeviceRecord* const device = Device(at.device);
    // A step that cannot run is refused, so that whoever calibrates is not told it ran.
    if (!device || !device->isAnswering() || !MayCalibrate(*device))
        return false;
    const float present = (at.field == C_Multi_MP_Cal_Cfg::Bias ? device->value : device->raw)[at.channel];
    const u32 taken = device->calibration.CalibrationStep(at.field, reference, present,
                                                          ValueRegister(at.device, at.channel), at.channel);
    device->calibration.ReportChanges(*this);
    return taken != 0;
}

u32 CjmtApp::WriteCalibrationRecord(u32 index, ConstBytes record)
{
    const u32 d = index / jmtQuantityCount;
    const auto batch = load<BatchCalibration>(record);
    const u32 channel = static_cast<u16>(batch.input);
    JmtDeviceRecord* const device = Device(d);
    if (!device || !MayCalibrate(*device) || record.size() < sizeof batch || channel >= jmtQuantityCount)
        return 0;
    const bool taken = device->calibration.RunBatch(batch, ValueRegister(d, channel), channel);
    device->calibration.ReportChanges(*this);
    return taken ? sizeof batch : 0;
}

bool CjmtApp::SetCalibrationMode(u32 d, u32 quantity, u16 mode)
{
    C_Multi_MP_Cal_Cfg& calibration = devices_[d].calibration;
    const bool taken = calibration.SetMode(ValueRegister(d, quantity), mode, quantity);
    calibration.ReportChanges(*this);
    return taken;
}

} // namespace qd
