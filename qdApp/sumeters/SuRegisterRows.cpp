#include "sumeters/SuRegisterRows.h"

namespace qd {

std::vector<RegisterArray> suRecordArrays(u32 count, u32 logOffset, u32 dailyOffset)
{
    constexpr u32 firstLogArray = 210, firstDailyArray = 230;
    static constexpr std::pair<const char*, u32> fields[] = {
        {"mass", offsetof(SuRecordValues, mass)},
        {"base density", offsetof(SuRecordValues, baseDensity)},
        {"flowing density", offsetof(SuRecordValues, flowingDensity)},
        {"barometric pressure", offsetof(SuRecordValues, barometricPressure)},
        {"the meter's own value", offsetof(SuRecordValues, meterValue)}};

    std::vector<RegisterArray> arrays;
    for (u32 i = 0; i < count && i < std::size(fields); ++i) {
        const std::string name = fields[i].first;
        const u32 offset = fields[i].second;
        arrays.push_back(TubeRegisterRows::recordField<float>(firstLogArray + i, "Log by age: " + name,
                                                              TubeFile::LogRecords, logOffset + offset));
        arrays.push_back(TubeRegisterRows::recordField<float>(firstDailyArray + i, "Day by age: " + name,
                                                              TubeFile::DailyRecords, dailyOffset + offset));
    }
    return arrays;
}

} // namespace qd
