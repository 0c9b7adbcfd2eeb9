#include "measurement/VolumeUnitLabels.h"
#include "measurement/linear/Aga7App.h"

namespace qd {
namespace {

u8 unitOptionsFrom(Aga7RecordUnits units)
{
    using namespace VolumeUnitField;
    return static_cast<u8>(units.timeBase + (units.corrected << std::countr_zero(correctedMultiplier)) +
                           (units.uncorrected << std::countr_zero(actualMultiplier)));
}

/// A download leaves the trips on the meter's own limits alone.
void applyContact(ContactSettings& contact, const ContactRecord& record, const ContactRecordExtension& extension)
{
    const Flags<ContactOption> kept{ContactOption::TripOnMeterLow, ContactOption::TripOnMeterHigh};
    Flags<ContactOption> options = contactOptionsFrom(record, extension, contact.options);
    options.clear(kept);
    contact.options = options | (contact.options & kept);
    contact.volumeSetPoint = record.volumeSetPoint;
}

} // namespace

u32 Caga7App::ApplyConfigDownload(ConstBytes record)
{
    if (record.size() < sizeof(Aga7ConfigDownload))
        return 0;
    ApplyMeterConfigRecord(load<Aga7ConfigDownload>(record));
    return ApplyExtraConfig(record);
}

void Caga7App::ApplyMeterConfigRecord(const Aga7ConfigDownload& record)
{
    using namespace TubeRegister;
    using namespace LinearRegister;
    const Aga7RecordSettings settings = record.settings;
    const Aga7RecordInputs inputs = record.inputs;

    WriteOwn(unitOptions, unitOptionsFrom(record.units));
    WriteOwn(staticFactors, switched(config_.calc.staticFactors, {{StaticFactor::LinearUseFpc, settings.useFpc},
                                                                  {StaticFactor::LinearUseFtc, settings.useFtc},
                                                                  {StaticFactor::LinearUseFs, settings.useFs},
                                                                  {StaticFactor::LinearUseFaux, settings.useFaux}}));
    WriteOwn(meterOptions,
             switched(config_.calc.meterOptions, {{MeterOption::RtdInstalled, inputs.rtdInstalled},
                                                  {MeterOption::UseLiveTemperature, inputs.useLiveTemperature},
                                                  {MeterOption::FixedAnalysisOnError, record.fixedAnalysisOnError},
                                                  {MeterOption::LinearUseLivePressure, inputs.useLivePressure}}));
    WriteOwn(logPeriod, settings.logPeriod);
    WriteOwn(calcPeriod, settings.calcPeriod);
    WriteOwn(calcMethod, record.method);
    WriteOwn(unitSystem, record.unitSystem);
    WriteOwn(unitVariant, record.unitVariant);
    WriteOwn(contractHour, settings.contractHour);
    WriteOwn(fpvMethod, record.fpvMethod);
    WriteOwn(baseTemperature, settings.baseTemperature);
    WriteOwn(basePressure, settings.basePressure);
    WriteOwn(ft, settings.ft);
    WriteOwn(fp, settings.fp);
    WriteOwn(barometricPressure, settings.barometricPressure);
    WriteAnalysisRegisters(bytesOf(record.gas));
    WriteOwn(faux, settings.faux);
    WriteOwn(fixedTemperature, inputs.fixedTemperature);
    WriteOwn(temperatureLowLimit, inputs.temperatureLowLimit);
    WriteOwn(temperatureHighLimit, inputs.temperatureHighLimit);
    WriteOwn(pressureLowLimit, record.pressureLowLimit);
    WriteOwn(pressureHighLimit, record.pressureHighLimit);
    WriteOwn(fixedPressure, inputs.fixedPressure);
    ApplyConfigLimits(record.limits);
    WriteOwn(flowPeriod, static_cast<float>(settings.flowPeriod));
    WriteOwn(kFactor, inputs.kFactor);

    applyContact(config_.contacts[0], withTripsExchanged(record.contact1), record.contact1Extension);
    applyContact(config_.contacts[1], record.contact2, record.contact2Extension);
}

void Caga7App::ApplyConfigLimits(const Aga7RecordLimits& limits)
{
    config_.rateLowLimit = fromRecord(limits.rateLow, RecordRateFactor(), config_.rateLowLimit);
    config_.rateHighLimit = fromRecord(limits.rateHigh, RecordRateFactor(), config_.rateHighLimit);
    settings_.volumeLowLimit = fromRecord(limits.volumeLow, GetRecordVolumeScale(), settings_.volumeLowLimit);
    settings_.volumeHighLimit = fromRecord(limits.volumeHigh, GetRecordVolumeScale(), settings_.volumeHighLimit);
}

} // namespace qd
