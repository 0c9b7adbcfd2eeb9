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
    for (u32 k = 0; k < jmtQuantityCount; ++k)
        device.value[k] = calibration.IsCalibrated(k)
                              ? calibration.Apply(device.raw[k], k)
                              : ConvertUnits(device, k, device.raw[k]) + calibration.GetBaseValue(k);
}

void CjmtApp::OnValuePollStatus(u32 d, u8 status)
{
    JmtDeviceRecord& device = devices_[d];
    device.lastStatus = status;
    RecordPollResult(d, status, false);
    if (status != PollStatus::success)
        return;
    CorrectValues(device);
    WarnOutsideOwnRange(d);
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
    if (device.header.rangeCheckEnabled && !(std::abs(value) <= device.header.rangeLimit[quantity])) {
        LogRangeError(d, quantity, value);
        return false;
    }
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

/// A value far beyond the range that the transmitter reports of itself is most often read in the wrong units, or
/// from the registers of another model. It is said once in the system log, and again only after it came back.
void CjmtApp::WarnOutsideOwnRange(u32 d)
{
    constexpr std::string_view names[jmtQuantityCount] = {"differential pressure", "static pressure", "temperature"};
    constexpr u32 rangeOf[jmtQuantityCount] = {0, 2, 6}; // lower and upper limit follow each other
    JmtDeviceRecord& device = devices_[d];
    if (!device.complete.completedAt)
        return;
    for (u32 k = 0; k < jmtQuantityCount; ++k) {
        const float* const limits = &device.complete.ranges[rangeOf[k]];
        const float lower = std::min(limits[0], limits[1]), upper = std::max(limits[0], limits[1]);
        const float span = upper - lower;
        const bool outside = span > 0 && !(device.value[k] >= lower - span && device.value[k] <= upper + span);
        if (outside && !device.outsideOwnRange[k]) {
            writeSystemLog(fmt::format("{}: {} {:g} is far outside its range {:g} to {:g}", device.header.name.view(),
                                       names[k], device.value[k], lower, upper));
            writeSystemLog(fmt::format("{}: check its units ({}.{}.{}) and model ({}.{}.{})", device.header.name.view(),
                                       Slot(), JmtArray::usUnits, d, Slot(), JmtArray::modelCode, d));
        }
        device.outsideOwnRange[k] = outside;
    }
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
    if (!device || !device->isAnswering() || !MayCalibrate(*device))
        return device != nullptr;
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
