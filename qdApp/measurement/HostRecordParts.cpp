/*
 * Builds the parts of a meter run's host records from its settings and from the I/O points behind
 * its inputs. Calibration values and the temperature bias go through parameterOf, which gives 0
 * for an input that is no calibrated point, while the span is read directly once the input is
 * known to be set. The contact functions turn option bits into one byte each.
 */
#include "measurement/HostRecordParts.h"

#include "framework/Registers.h"
#include "measurement/IoPoints.h"

namespace qd {
namespace {

/// 0 unless the input is a calibrated I/O point.
float parameterOf(RegAddr input, u32 parameter)
{
    // The null test comes first, so that no register type is looked up for an input that is not
    // set.
    const bool isPoint = !isNullRegAddr(input) &&
                         (isIoModuleArray(input) || getRegisterType(input.app, input.array) == RegTypeSTATUSFLOAT);
    return isPoint ? readIoPointParam(input, parameter) : 0;
}

} // namespace

std::optional<u16> HostRecordFormats::sizeOf(u32 array) const
{
    switch (array) {
    case TubeArray::CurrentData: return currentData.size;
    case TubeArray::Configuration: return configuration.size;
    case TubeArray::ConfigDownload: return downloadSize;
    default: return std::nullopt;
    }
}

void describeRecords(TubeArchiveDescriptor& descriptor, const HostRecordFormats& formats)
{
    descriptor.currentDataFormat = formats.currentData.code;
    descriptor.currentDataLength = formats.currentData.size;
    descriptor.configurationFormat = formats.configuration.code;
    descriptor.configurationLength = formats.configuration.size;
}

float temperatureBiasOf(RegAddr input)
{
    // For an on-board input of index 2 this leads to register 2 * 16 + 6 = 38 of the parameter
    // array.
    constexpr u32 biasParameter = 6;
    return parameterOf(input, biasParameter);
}

PressureInputRecord pressureInputRecord(RegAddr input, float lowLimit, float highLimit)
{
    PressureInputRecord record{lowLimit, highLimit, {}};
    // Parameters count from 1, so the first element takes parameter 1 and the fifth takes
    // parameter 5.
    for (u32 point = 0; point < std::size(record.calibration); ++point)
        record.calibration[point] = parameterOf(input, point + 1);
    return record;
}

InputRange inputRangeOf(RegAddr input)
{
    // The outer two of the five calibration points that a pressure input record carries.
    constexpr u32 lowPoint = 1, highPoint = 5;
    if (isNullRegAddr(input))
        return {};
    return {readIoPointParam(input, lowPoint), readIoPointParam(input, highPoint)};
}

ContactRecord contactRecord(const ContactSettings& contact)
{
    using enum ContactOption;
    const auto has = [&](ContactOption bit) -> u8 { return contact.options.has(bit); };
    return {.trips = {has(TripOnLowCharge), has(TripOnMeterLow), has(TripOnMeterHigh), has(TripOnPressureLow),
                      has(TripOnPressureHigh), has(TripOnRemote)},
            .setPointMode = has(VolumeSetPoint),
            .volumeSetPoint = contact.volumeSetPoint,
            .autoReopen = has(AutoReopen)};
}

ContactRecordExtension contactExtension(const ContactSettings& contact)
{
    using enum ContactOption;
    const auto has = [&](ContactOption bit) -> u8 { return contact.options.has(bit); };
    return {{has(TripOnTemperatureLow), has(TripOnTemperatureHigh), has(TripOnRateLow), has(TripOnRateHigh)}};
}

} // namespace qd
