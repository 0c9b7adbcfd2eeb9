#include "measurement/TubeApp.h"

#include "framework/AppTable.h"
#include "framework/Registers.h"

/// \file
/// The writes that are more than a store, and the records that hosts download.

namespace qd {

void CtubeApp::SettingsWritten()
{
    saveNeeded_ = true;
    // The protocols stop after the runs, when no file pass follows; and none has yet run in the first seconds. A
    // change of units that a request makes waits for the request's other rows, which its answer saves with it.
    const bool unitsWaitForRequest = UnitsHash() != unitsOnFlash_ && leaveSaveToAnswer(*this);
    requestOwesSave_ |= unitsWaitForRequest;
    if ((stopped_ || saveMode_ == SaveMode::AtOnce) && !unitsWaitForRequest)
        Save(SaveScope::Pending);
}

void CtubeApp::OnSettingWritten()
{
    saveNeeded_ = true;
}

void CtubeApp::NotifyAfterWrite()
{
    if (!HoldsLock())
        NotifyInterfaceApps();
}

u32 CtubeApp::ServeRequest(u32 array, u32 index, RegisterRequest& request)
{
    if (array == TubeArray::Trends)
        return ServeTransfer(index, request);

    AppLock lock(*this);
    const u32 taken = GetArrayElementSize(array);
    if (auto* const upload = dynamic_cast<RecordUploadRequest*>(&request))
        return array == TubeArray::Upload ? UploadRecords(index, *upload) : 0;
    if (auto* const change = dynamic_cast<InputCalibrationChange*>(&request))
        return array == TubeArray::InputCalibration && index == 0 && LogInputChange(*change) ? taken : 0;
    if (auto* const checks = dynamic_cast<CalibrationChecksRequest*>(&request))
        return array == TubeArray::CalibrationChecks && LogCalibrationChecks(*checks) ? taken : 0;
    if (auto* const download = dynamic_cast<ConfigDownloadRequest*>(&request))
        return array == TubeArray::ConfigDownload ? ApplyConfigDownload(download->record) : 0;
    return 0;
}

void CtubeApp::Recalculate()
{
    data_.calc.settingsChanged = 1;
    RecalculateCoefficients();
}

bool CtubeApp::WriteCalcMethod(CalcMethod method)
{
    constexpr unsigned methodsInMask = 16;

    const CalcMethod old = config_.calc.method;
    const auto number = static_cast<unsigned>(method);
    const bool offered = number >= methodsInMask || (data_.allowed.calcMethods >> number & 1);
    // The cone run offers its two methods through the same mask; only type 23 keeps the one it was made with.
    if (method == old)
        return true;
    if (GetType() == AppType::DpRun23 || !offered || (is2012Method(method) && !config_.allow2012Methods))
        return false;
    // A run may take the change in its own way (the wedge moves only its coefficients): that is taken too.
    const bool taken = ChangeCalcMethod(old, method);
    if (!taken && !is2012Method(method))
        return false;
    // Only a change that took place is recorded.
    if (config_.calc.method != old)
        LogRegisterChange(TubeEvent::CalcMethod, old, config_.calc.method);
    data_.calc.settingsChanged = 1;
    return taken || config_.calc.method != old;
}

void CtubeApp::WriteCalcPeriod(u16 seconds)
{
    ChangeSetting(config_.calcPeriod, std::min(seconds, longestCalcPeriod), TubeEvent::CalcPeriod);
}

float CtubeApp::ReadU32()
{
    return data_.flow.energyRate;
}

void CtubeApp::WriteHoldTimeout(u32 seconds)
{
    config_.holdTimeout = seconds;
    AppUnlock unlock(*this);
    for (const u8 slot : slotsIn(AppCategory::Measurement))
        if (const auto run = getAppAs<CtubeApp>(slot); run && &*run != this) {
            AppLock lock(*run);
            run->config_.holdTimeout = seconds ? seconds : defaultHoldTimeout;
            run->saveNeeded_ = true;
        }
}

void CtubeApp::ResetPassStatistics()
{
    PassStatistics::resetShared();
    statistics_.duration.reset();
    statistics_.phase.reset();
}

void CtubeApp::WriteAnalysisRegisters(ConstBytes values)
{
    const auto [array, first] = TubeRegister::heatingValue;
    for (u32 i = 0; i < values.size() / sizeof(float); ++i)
        WriteOwn(array, first + i, load<float>(values, i * sizeof(float)));
}

bool CtubeApp::ApplyCommandRecord(const TubeCommandRecord& record)
{
    constexpr u8 on = 1, characterizationBits = 0x7F;

    if (record.version != TubeCommandRecord::currentVersion)
        return false;
    if (record.eventsCollected)
        WriteOwn(TubeRegister::eventsCollected, record.eventsCollected);
    if (record.resetVolume)
        WriteOwn(TubeRegister::resetVolume, record.resetVolume);
    if (record.resetLog)
        WriteOwn(TubeRegister::resetLog, record.resetLog);

    const bool needsCharacterization = record.method == CalcMethod::Aga3_1992 || record.method == CalcMethod::Aga3_2012;
    if (needsCharacterization && (data_.extendedCharacterization & characterizationBits) != on)
        WriteOwn(TubeRegister::extendedCharacterization, on);
    if (record.method != CalcMethod::None)
        WriteOwn(TubeRegister::calcMethod, record.method);

    for (size_t k = 0; k < contactCount; ++k) {
        const auto [open, close] = k == 0 ? record.contact1 : record.contact2;
        if (!isNullRegAddr(config_.contacts[k].output) && (open || close))
            WriteOwn(TubeRegister::contactCommands[k], u8{!open});
    }
    return true;
}

Flags<ContactOption> contactOptionsFrom(const ContactRecord& record, const ContactRecordExtension& extension,
                                        Flags<ContactOption> options)
{
    const auto takeBits = [&](ConstBytes flags, ContactOption first) {
        for (size_t i = 0; i < flags.size(); ++i)
            options.set(static_cast<ContactOption>(static_cast<u32>(first) << i), flags[i]);
    };
    takeBits(record.trips, ContactOption::TripOnLowCharge);
    takeBits(extension.trips, ContactOption::TripOnTemperatureLow);
    options.set(ContactOption::AutoReopen, record.autoReopen);
    options.set(ContactOption::VolumeSetPoint, record.setPointMode);
    return options;
}

} // namespace qd
