/*
 * Builds the register arrays that show single floats of the log and daily records by age, pairing
 * a log array with a day array for each value.
 */
#include "sumeters/SuRegisterRows.h"

namespace qd {

std::vector<RegisterArray> suRecordArrays(u32 count, u32 logOffset, u32 dailyOffset)
{
    // In the order of the arrays of `SuArray`.
    static constexpr std::pair<const char*, u32> fields[] = {
        {"mass", offsetof(SuRecordValues, mass)},
        {"base density", offsetof(SuRecordValues, baseDensity)},
        {"flowing density", offsetof(SuRecordValues, flowingDensity)},
        {"barometric pressure", offsetof(SuRecordValues, barometricPressure)},
        {"the meter's own value", offsetof(SuRecordValues, meterValue)}};
    // Array numbers come from adding the field's index, so both ranges must be as long as the
    // table. The order is not checked: barometric pressure is second in the struct but fourth
    // here.
    static_assert(SuArray::LogMeterValueByAge - SuArray::LogMassByAge + 1 == std::size(fields) &&
                  SuArray::DayMeterValueByAge - SuArray::DayMassByAge + 1 == std::size(fields));

    std::vector<RegisterArray> arrays;
    for (u32 i = 0; i < count && i < std::size(fields); ++i) {
        const std::string name = fields[i].first;
        const u32 offset = fields[i].second;
        // With the default offsets, i = 2 gives array 212 at byte 40 + 12 = 52 of the log record
        // and array 232 at byte 104 + 12 = 116 of the daily one.
        arrays.push_back(TubeRegisterRows::recordField<float>(SuArray::LogMassByAge + i, "Log by age: " + name,
                                                              TubeFile::LogRecords, logOffset + offset));
        arrays.push_back(TubeRegisterRows::recordField<float>(SuArray::DayMassByAge + i, "Day by age: " + name,
                                                              TubeFile::DailyRecords, dailyOffset + offset));
    }
    return arrays;
}

} // namespace qd
