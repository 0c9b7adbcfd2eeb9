#pragma once

#include "framework/RegisterPlace.h"
#include "measurement/HostRecordParts.h"

#include <functional>

/// \file
/// The head of the configuration record that a host reads of a differential-pressure run, and what a class tells
/// the fields that every run shares: those of this head and of the download that every run takes.

namespace qd {

class CtubeApp;

/// Hosts know the method of 2012 as that of 1992, and find the difference in the input-range area. They know the
/// wedge's method as that of 1992 too, under which a wedge is offered.
constexpr CalcMethod methodForHosts(CalcMethod method)
{
    return method == CalcMethod::Aga3_2012 || method == CalcMethod::Wedge ? CalcMethod::Aga3_1992 : method;
}

/// The head of array 82.
struct [[gnu::packed]] TubeConfigRecord {
    char tag;
    u16 format;
    u8 spare3[3];
    u8 securitySwitch;
    Selection<MeterKind> meterKind;
    Selection<CalcMethod> method;
    Selection<u8> unitVariant;
    Selection<UnitSystem> unitSystem;
    Selection<FpvMethod> fpvMethod;
    TubeCalcTerms terms;
    PressureInputRecord pressure;
    PressureInputRecord dp;
    u8 rtdInstalled;
    u8 useLiveTemperature;
    float fixedTemperature;
    float temperatureBias;
    float temperatureLowLimit;
    float temperatureHighLimit;
    float rateLowLimit;
    float rateHighLimit;
    ContactRecord contact1;
    u8 attachedToStream;
    StreamIdentifier stream;
    u8 fixedAnalysisOnError;
    u8 liveAnalysisValid;
    float heatingValue;
    float relativeDensity;
    float composition[gasComponentCount];
    ContactRecordExtension contact1Extension;
    ContactRecord contact2;
    ContactRecordExtension contact2Extension;
};
static_assert(sizeof(TubeConfigRecord) == 293);
static_assert(offsetof(TubeConfigRecord, pressure) == 80 && offsetof(TubeConfigRecord, contact1) == 162);

/// Where a class keeps what only it knows of the common fields.
struct CommonRecordSources {
    Place<float> dpLowLimit;
    Place<float> dpHighLimit;
    Place<float> dpZeroCutoff;
    /// From the unit of the run's rates to that of the records.
    std::function<float(const CtubeApp&)> rateFactor;
};

} // namespace qd
