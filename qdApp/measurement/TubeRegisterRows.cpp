/*
 * Builds register rows and arrays for the register tables to share. Some functions take a row and
 * hand it back with a check, an event or an action added, so they can be nested around one
 * another. Others build a whole array, from places inside the run or from functions that work out
 * the value at each read. Rows outlive the call that builds them, so their functions capture
 * numbers and events by value and get the run as an argument.
 */
#include "measurement/TubeRegisterRows.h"

#include "measurement/VolumeUnitLabels.h"

#include <cmath>

namespace qd {

// Adds to the row it is given, so adjustments and checks set on it earlier stay in force.
RegisterRow TubeRegisterRows::recalculating(RegisterRow row, TubeEvent event)
{
    return row.logs(event).then(&CtubeApp::Recalculate);
}

RegisterRow TubeRegisterRows::notNegative(RegisterRow row)
{
    return row.within(0, std::numeric_limits<double>::infinity());
}

// A closed range cannot leave out its own end 0, hence a test function. NaN fails the comparison
// with 0, and infinity fails isfinite.
RegisterRow TubeRegisterRows::positive(RegisterRow row)
{
    return row.accepts([](RegisterOwner&, double value) { return value > 0 && std::isfinite(value); });
}

// The two checks complement each other: positive refuses 0, which the range would admit, and the
// range refuses a finite but impossible size such as 200000.
RegisterRow TubeRegisterRows::diameter(RegisterRow row)
{
    // 100 m in millimetres, the smallest unit of length.
    constexpr double widestPipe = 1e5;
    return positive(std::move(row)).within(0, widestPipe);
}

// A refused value leaves the field as it was, and the caller learns of it from the result. For
// example 1e30f times 1e10f is infinity, since a float ends near 3.4e38.
bool TubeRegisterRows::storeFinite(float& field, float value)
{
    if (!std::isfinite(value))
        return false;
    field = value;
    return true;
}

RegisterRow TubeRegisterRows::inputSource(RegisterRow row, TubeEvent event, u32 number)
{
    return row.logs(event).then([number](CtubeApp& run) { run.OnInputSourceChanged(number); });
}

RegisterRow TubeRegisterRows::staticFactors(TubeEvent event)
{
    // Each write sets Written, even one that selects no factor, so the register can read back with
    // a bit that the writer did not send.
    const auto marked = [](CtubeApp&, Flags<StaticFactor> factors) { return factors | StaticFactor::Written; };
    return recalculating(
        reg(TubeRegister::staticFactors.index, "Factors in use", calc()[&TubeCalcSettings::staticFactors])
            .adjusts(marked),
        event);
}

RegisterRow TubeRegisterRows::meterOptions(TubeEvent event)
{
    // The first of the two bits that differs from the stored options decides for both. With both
    // off, a write that sets only UseLiveTemperature turns both on; with both on, a write that
    // clears only RtdInstalled turns both off. If both differ in opposite directions, RtdInstalled
    // wins, as it is tested first. If neither differs, the pair passes unchanged.
    const auto coupled = [](CtubeApp& run, Flags<MeterOption> options) {
        const Flags<MeterOption> old = run.config_.calc.meterOptions;
        for (const MeterOption bit : {MeterOption::RtdInstalled, MeterOption::UseLiveTemperature})
            if (options.has(bit) != old.has(bit)) {
                options.set({MeterOption::RtdInstalled, MeterOption::UseLiveTemperature}, options.has(bit));
                break;
            }
        return options;
    };
    return recalculating(reg(TubeRegister::meterOptions.index, "Meter options", calc()[&TubeCalcSettings::meterOptions])
                             .adjusts(coupled),
                         event);
}

RegisterRow TubeRegisterRows::calibrationCheck(u32 index, std::string name, const Place<float>& reading,
                                               TubeEvent event)
{
    // The reading serves only as the place to read from; a written number goes on to
    // ShareInputSetting with the second member left empty.
    return reg(index, std::move(name), reading).finite().writes([event](CtubeApp& run, float reference) {
        run.ShareInputSetting(event, {reference, std::nullopt});
    });
}

// Takes four indices in a row, which the caller must keep free: with 20 as the first, the rows are
// 20 to 23.
std::vector<RegisterRow> TubeRegisterRows::monthMasses(u32 first, const Place<Rolling<MonthTotal>>& masses,
                                                       const std::string& unit)
{
    const auto thisMonth = masses[&Rolling<MonthTotal>::current];
    const auto lastMonth = masses[&Rolling<MonthTotal>::previous];
    return {shown(first, "This month's mass since the volume reset", thisMonth[&MonthTotal::sinceReset], unit),
            shown(first + 1, "This month's mass", thisMonth[&MonthTotal::whole], unit),
            shown(first + 2, "Last month's mass since the volume reset", lastMonth[&MonthTotal::sinceReset], unit),
            shown(first + 3, "Last month's mass", lastMonth[&MonthTotal::whole], unit)};
}

// Keeps the order of the parts and of the rows within each. The parts are passed by value, so
// their rows can be moved out without emptying a caller's vectors.
std::vector<RegisterRow> TubeRegisterRows::joined(std::vector<std::vector<RegisterRow>> parts)
{
    std::vector<RegisterRow> rows;
    for (std::vector<RegisterRow>& part : parts)
        std::ranges::move(part, std::back_inserter(rows));
    return rows;
}

RegisterArray TubeRegisterRows::linearUnitLabels(u32 number)
{
    // Unlike other texts, a label counts without its zero.
    const auto label = [](CtubeApp& run, u32 selector, Bytes to) -> size_t {
        const std::string text = buildSuVolumeUnitLabel(run.config_, selector);
        // The zero is copied but not counted: a label of 5 characters copies 6 bytes and returns
        // 5. If the copy fails, the length is 0.
        return copyBytes(to, bytesOfText({text.c_str(), text.size() + 1})) ? text.size() : 0;
    };
    return registerColumn<RegText>(
        number, anyReg("Names of the rate and volume units, corrected and uncorrected").readsBytes(label));
}

RegisterArray TubeRegisterRows::alarmWords()
{
    using Group = Rolling<PeriodTotals>;
    // Registers 3 and 4 read the two halves of this one rolling pair, the running period and the
    // one before it.
    const auto calcPeriod = data()[&TubeData::calcPeriod];
    // clang-format off
    return registerArray<u32>(9, "Alarm words", {
        reg(0, "Alarm summary").reads(&CtubeApp::ReadAlarmSummary),
        reg(1, "Alarms of this second", data()[&TubeData::alarms]).readOnly(),
        reg(2, "Alarms of this minute", data()[&TubeData::minute][&Group::current][&PeriodTotals::alarms]).readOnly(),
        reg(3, "Alarms of this calculation period", calcPeriod[&Group::current][&PeriodTotals::alarms]).readOnly(),
        reg(4, "Alarms of the last calculation period", calcPeriod[&Group::previous][&PeriodTotals::alarms]).readOnly(),
    });
    // clang-format on
}

RegisterArray TubeRegisterRows::analysisInUse(const Place<GasAnalysis>& analysis)
{
    // The position of a name is both its register index and its item in the analysis, so this list
    // must keep the order of the items. Methane, at position 5, is register 10.5.
    static constexpr const char* names[] = {"Nitrogen",
                                            "Carbon dioxide",
                                            "Hydrogen sulphide",
                                            "Water",
                                            "Helium",
                                            "Methane",
                                            "Ethane",
                                            "Propane",
                                            "n-Butane",
                                            "i-Butane",
                                            "n-Pentane",
                                            "i-Pentane",
                                            "n-Hexane",
                                            "n-Heptane",
                                            "n-Octane",
                                            "n-Nonane",
                                            "n-Decane",
                                            "Oxygen",
                                            "Carbon monoxide",
                                            "Hydrogen",
                                            "Argon",
                                            "Air",
                                            "Hexanes plus",
                                            "Heating value",
                                            "Real relative density"};
    std::vector<RegisterRow> rows;
    // The heating value and the relative density come after the components, so the comparison
    // leaves just those two without a unit.
    for (u32 item = 0; item < std::size(names); ++item)
        rows.push_back(shown(item, names[item], analysis[item], item < AnalysisItem::HeatingValue ? "mol %" : ""));
    return registerArray<float>(10, "Analysis of the last calculation", std::move(rows));
}

RegisterRow TubeRegisterRows::recordFieldRow(std::string name, TubeFile log, u32 offset, u32 width, u32 elementSize)
{
    // The array's index is the age of a record, which is turned into a sequence number at each
    // read, since a record's age changes as the log grows.
    return anyReg(std::move(name)).readsBytes([=](CtubeApp& run, u32 age, Bytes to) -> size_t {
        // The buffer starts as zeros, so a field narrower than the element is padded: with a width
        // of 1 and an element of 4, one byte is read and three zeros follow. Both sizes must be at
        // most 8, the size of the buffer.
        u8 value[sizeof(u64)] = {};
        // A record that is absent or too short gives a length of 0 instead of a partly filled
        // value.
        if (run.ReadRecordPart(log, run.SequenceByAge(log, age), Bytes(value).first(width), offset) != width)
            return 0;
        return copyBytes(to, ConstBytes(value).first(elementSize));
    });
}

} // namespace qd
