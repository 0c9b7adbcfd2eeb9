/*
 * Supplies the two kinds of app that the measurement tests run: a minimal meter on top of
 * CtubeApp, and a plain register store that answers for the neighbouring apps. SampleInputs turns
 * a flow rate register into sums, CalculatePeriod turns a closed period into amounts, and the
 * methods after it carry those amounts into the log period, the running totals and the log record.
 * The volume travels along two paths, data_ and ownVolume_, so that tests can compare them. The
 * value map given to addTestMeterApps must outlive the apps made from the catalog, because they
 * hold a reference to it.
 */
#pragma once

#include "framework/AppCatalog.h"
#include "framework/Registers.h"
#include "measurement/TubeRegisterRows.h"

#include <map>

namespace qd::test {

/// The least that makes a meter run: its primary input is the flow rate per hour.
class TestMeter : public CtubeApp {
public:
    static constexpr float baseDensity = 0.05f;

    explicit TestMeter(const AppSetup& setup) : CtubeApp(setup, AppType::OrificeRun, 1, "Test") {}

    void SetDefaultSettings() override { config_.calc.method = CalcMethod::Aga3_1992; }
    void StartMeter(bool) override { data_.allowed.calcMethods = 0b110; }

    const RegisterMap& Registers() const override
    {
        using Rows = TubeRegisterRows;
        // Built once, at the first call, and shared by all instances. That works because the rows
        // name members through pointers such as &TestMeter::rateInput_ and hold no address of one
        // particular meter.
        static const RegisterMap map(
            RegisterMap(CtubeApp::Registers(), UnitsArrays()),
            {registerArray<RegAddr>(4, "Inputs", {reg(1, "Rate input", place(&TestMeter::rateInput_))}).extending(),
             registerArray<u8>(
                 6, "Options",
                 {Rows::staticFactors(TubeEvent::StaticFactors), Rows::meterOptions(TubeEvent::MeterOptions)}),
             Rows::alarmWords()});
        return map;
    }

    void ResetData() override { ResetMeasurementData(); }
    void ClearCalcData() override { ownVolume_ = 0; }

    using CtubeApp::config_;
    using CtubeApp::data_;
    using CtubeApp::MergeLiveAnalysis;
    using CtubeApp::ParseUnitsRow;

private:
    // Each writer has a reader below that takes the same blocks, so a field added to one must be
    // added to the other in the same order.
    void WriteAppCfg(TubeFileSet& files) override { files.add(TubeFile::MeterConfig, 1).block(rateInput_); }
    void WriteAppData(TubeFileSet& files) override { files.add(TubeFile::MeterData, 1).block(ownVolume_); }
    bool ReadAppCfg() override { return OpenTubeFile(TubeFile::MeterConfig).block(rateInput_); }
    bool ReadAppData() override { return OpenTubeFile(TubeFile::MeterData).block(ownVolume_); }

    void SampleInputs(LocalSeconds) override
    {
        ReadTemperature(true, true);
        ReadStaticPressure(true, true);
        UpdateHoldStatus(false);
        // While no-flow is active the input is not even read, and the rate of 0 then sets the Zero
        // status just as a real zero would. Rate and alarms must both be set before the sums
        // below, which use them.
        data_.flow.rate = IsNoFlowActive() ? 0 : regFloat(rateInput_);
        data_.flow.status.set(InputStatus::Zero, data_.flow.rate == 0);
        data_.alarms = CommonAlarms();

        PeriodTotals& period = data_.calcPeriod.current;
        PeriodSums& sums = sums_.calcPeriod.current;
        // Adds one sample to the sums over all time and to those over flowing time. share is 1
        // while the rate is positive and 0 otherwise, so a pressure of 100 without flow adds 100
        // to the first kind and nothing to the second, while the range takes it either way.
        const auto add = [&](PreciseSampleSums& to, Extremes& range, float value) {
            const float share = data_.flow.rate > 0;
            to.addAll(PreciseSampleSums{0, value, 0, signedRoot(value)});
            to.addFlowing(PreciseSampleSums{value * share, 0, signedRoot(value) * share, 0});
            range.include(value);
        };
        add(sums.pressure, period.pressureRange, data_.pressure.held);
        add(sums.temperature, period.temperatureRange, data_.temperature.held);
        period.flowSeconds += data_.flow.rate > 0;
        period.temperatureLowSeconds += data_.alarms.has(TubeAlarm::TemperatureLow);
        // One call stands for one second of an hourly rate: a rate of 7200 adds 2.
        period.volume += data_.flow.rate / 3600.0;
        period.alarms.set(data_.alarms);
        // This is a sum over the samples, so a mean needs a division by their number.
        data_.calcPeriodExtra.current.barometricPressure += config_.calc.barometricPressure;
    }

    // Works on the previous period, so the current one must have been closed before the call. A
    // volume of 10 at a heating value of 1000 gives a mass of 0.5 and an energy of 10.
    PeriodAmounts CalculatePeriod() override
    {
        const double volume = data_.calcPeriod.previous.volume;
        volumeState_.baseDensity = baseDensity;
        return {.volume = volume,
                .mass = volume * baseDensity,
                .energy = volume * config_.analysis[AnalysisItem::HeatingValue] / 1000};
    }

    void AddFlowingPeriod(const PeriodAmounts& amounts) override
    {
        LongPeriodTotals& log = data_.logPeriod.current;
        log.flowSeconds += data_.calcPeriod.previous.flowSeconds;
        log.volume += amounts.volume;
        log.energy += amounts.energy;
        // The same amount as goes into log.volume. The two stay equal only while both are loaded,
        // saved and reset together.
        ownVolume_ += amounts.volume;
    }

    void AccumulateRunningTotals(const PeriodAmounts& amounts) override
    {
        const LongPeriodTotals& log = data_.logPeriod.current;
        // Recomputed from the closed volume on each call, whereas the next two lines add up and so
        // must run once per period. The accumulated and the month volume are in thousands of the
        // unit that today's volume keeps.
        data_.calc.accumulatedVolume.corrected = data_.calc.closedVolume.corrected + log.volume / 1000;
        data_.calc.todayVolume.corrected += amounts.volume;
        data_.monthVolume.current.add(amounts.volume / 1000);
    }

    void FillPeriodRecords(TubeLogRecord& log, TubeDailyRecord&) override
    {
        data_.daySeconds.current += data_.logSeconds.current;
        data_.day.current.flowSeconds += data_.logPeriod.current.flowSeconds;
        // Takes the volume and leaves 0 for the next log period in one step, so a second call for
        // the same period would record nothing.
        log.meterValue = static_cast<float>(std::exchange(ownVolume_, 0) / 1000);
    }

    void UpdateMinuteRates() override { data_.minuteSeconds.restart(); }
    bool ChangeCalcMethod(CalcMethod, CalcMethod to) override { return config_.calc.method = to, true; }
    u16 ReadMeterWordRegister() override { return 0; }
    TubeRecordFormatDescriptor GetRecordFormat(u8 array) override { return GetRecordFormatDescriptor(array); }
    u32 ApplyConfigDownload(ConstBytes record) override
    {
        ApplyConfigRecord(load<TubeConfigDownload>(record), 2);
        return sizeof(TubeConfigDownload);
    }

    RegAddr rateInput_{};
    double ownVolume_ = 0; ///< of the log period, kept in a file of its own so that a test sees if files disagree
};

/// Stands in for the apps that a run talks to. Every register keeps what was last written to it, also across restarts.
class StandInApp : public CqdApp {
public:
    using Values = std::map<std::tuple<u8, u32, u32>, std::vector<u8>>;

    // Its arrays by type; those not named hold floats.
    static constexpr u8 analogs = 4, digitals = 7, identifiers = 117;

    StandInApp(const AppSetup& setup, AppType type, Values& values) : CqdApp(setup), values_(values)
    {
        SetIdentity(type, 1);
    }

    RegType GetArrayType(u32 array) override
    {
        const std::map<u32, RegType>::value_type types[] = {
            {0, RegTypeSTRING}, {analogs, RegTypeSTATUSFLOAT}, {digitals, RegTypeUCHAR}, {identifiers, RegTypeULONG}};
        // An array that is not in this list falls through to float.
        for (const auto& [number, type] : types)
            if (number == array)
                return type;
        return RegTypeFLOAT;
    }
    u32 GetArrayElementSize(u32 array) override { return regTypeWidth(GetArrayType(array)); }
    u32 ReadRegister(u32 array, u32 index, Bytes to) override
    {
        const MutexLock lock(mutex_);
        const auto found = values_.find({Slot(), array, index});
        return found == values_.end() ? 0 : copyBytes(to, found->second);
    }
    u32 WriteRegister(u32 array, u32 index, ConstBytes from) override
    {
        if (onWrite)
            onWrite(from);
        const MutexLock lock(mutex_);
        values_[{Slot(), array, index}].assign(from.begin(), from.end());
        return from.size();
    }

    std::function<void(ConstBytes)> onWrite;

private:
    static inline Mutex mutex_;
    Values& values_;
};

inline void addTestMeterApps(AppCatalog& catalog, StandInApp::Values& values)
{
    catalog.add<TestMeter>(AppType::OrificeRun);
    // The maker copies type, since the loop variable is gone by the time an app is made, but
    // refers to values, so that an app made again at a restart finds what the earlier one stored.
    for (const AppType type :
         {AppType::System, AppType::Io, AppType::Transmitters, AppType::ThermsMaster, AppType::EnronInterface})
        catalog.makers[type] = [type, &values](const AppSetup& setup) {
            return std::make_unique<StandInApp>(setup, type, values);
        };
}

} // namespace qd::test
