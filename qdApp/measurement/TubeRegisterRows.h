#pragma once

#include "framework/RegisterTable.h"
#include "measurement/TubeApp.h"

namespace qd {

/// For a row's own functions, of a place that every run has and that is aligned.
template <class T>
T& valueAt(const Place<T>& field, CtubeApp& run)
{
    return *reinterpret_cast<T*>(field.location.find(run, 0));
}

/// Rows and arrays that the meter classes' register tables have in common.
struct TubeRegisterRows {
    static Place<TubeConfig> config() { return place(&CtubeApp::config_); }
    static Place<TubeCalcSettings> calc() { return config()[&TubeConfig::calc]; }
    static Place<TubeData> data() { return place(&CtubeApp::data_); }
    static Place<TubeVolumeState> volumeState() { return place(&CtubeApp::volumeState_); }

    template <class T>
    static RegisterRow shown(u32 index, std::string name, const Place<T>& field, std::string unit = {})
    {
        return reg(index, std::move(name), field).readOnly().unit(std::move(unit));
    }

    /// The row records its changes and has the coefficients calculated again.
    static RegisterRow recalculating(RegisterRow row, TubeEvent event);
    /// The row refuses a value that is negative.
    static RegisterRow notNegative(RegisterRow row);
    /// The row refuses a value that is not above 0, or not finite.
    static RegisterRow positive(RegisterRow row);
    /// A diameter: above 0, and short of a size that no pipe has in any unit of length a run offers.
    static RegisterRow diameter(RegisterRow row);
    /// Stores `value`, in the field's own unit, when it is finite: a large value can overflow on its way there.
    static bool storeFinite(float& field, float value);
    /// The row, with the register of the source, tells the run of a new source for its input `number`.
    static RegisterRow inputSource(RegisterRow row, TubeEvent event, u32 number);

    /// Register 6.0; `event` is `StaticFactors` or `LinearFactors`.
    static RegisterRow staticFactors(TubeEvent event);
    /// Register 6.1; `event` is `MeterOptions` or `LinearOptions`. Its two temperature bits change together.
    static RegisterRow meterOptions(TubeEvent event);
    /// Reads as the field. A write stores nothing: it is the reference value of a calibration check.
    static RegisterRow calibrationCheck(u32 index, std::string name, const Place<float>& reading, TubeEvent event);
    /// Four registers: this month's mass since the volume reset and whole, then last month's.
    static std::vector<RegisterRow> monthMasses(u32 first, const Place<Rolling<MonthTotal>>& masses,
                                                const std::string& unit);
    static std::vector<RegisterRow> joined(std::vector<std::vector<RegisterRow>> parts);
    /// The four texts of `buildSuVolumeUnitLabel`.
    static RegisterArray linearUnitLabels(u32 number);
    /// Array 9.
    static RegisterArray alarmWords();
    /// Array 10.
    static RegisterArray analysisInUse(const Place<GasAnalysis>& analysis);
    /// An array of one record, whose size its `sizedBy` tells.
    static RegisterArray record(u32 number, std::string name, RegisterRow row)
    {
        return {number, std::move(name), RegTypeRECORD, 0, {std::move(row)}};
    }

    /// An array that shows one field of a log's records by age, `width` bytes of it.
    template <class T>
    static RegisterArray recordField(u32 number, std::string name, TubeFile log, u32 offset, u32 width = sizeof(T))
    {
        return registerColumn<T>(number, recordFieldRow(std::move(name), log, offset, width, sizeof(T)));
    }

private:
    static RegisterRow recordFieldRow(std::string name, TubeFile log, u32 offset, u32 width, u32 elementSize);
};

} // namespace qd
