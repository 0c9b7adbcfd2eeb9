#include "measurement/orifice/Aga3RegisterRows.h"

namespace qd {

float Caga3App::ReadRateRegister(float rate) const
{
    if (config_.unitOptions.has(RateUnitOption::PerDay))
        rate *= thousandsPerDayPerHourly;
    return config_.unitOptions.has(RateUnitOption::Thousands) ? rate * 0.001f : rate;
}

float Caga3App::WriteRateRegister(float shown) const
{
    if (config_.unitOptions.has(RateUnitOption::PerDay))
        shown *= 1 / thousandsPerDayPerHourly;
    return config_.unitOptions.has(RateUnitOption::Thousands) ? shown * 1000 : shown;
}

float Caga3App::ReadVolumeRegister(double volume) const
{
    return static_cast<float>(config_.unitOptions.has(RateUnitOption::Thousands) ? volume * perThousand : volume);
}

float Caga3App::ReadTotalRegister(double volume) const
{
    return ReadVolumeRegister(volume * perThousand);
}

std::string Caga3App::GetUnitLabel(u32 index) const
{
    static const std::string volumes[] = {"SCF", "MCF", "MMCF"};
    const bool perDay = config_.unitOptions.has(RateUnitOption::PerDay);
    const bool thousands = config_.unitOptions.has(RateUnitOption::Thousands);
    switch (index) {
    case 0: return volumes[perDay + thousands] + (perDay ? "/Day" : "/Hour");
    case 1: return volumes[1 + thousands];
    case 2: return volumes[thousands];
    default: return {};
    }
}

std::vector<RegisterRow> Aga3RegisterRows::rateUnitRows()
{
    const auto unitOptions = config()[&TubeConfig::unitOptions];
    const Flags<RateUnitOption> bothUnitBits{RateUnitOption::PerDay, RateUnitOption::Thousands};
    // clang-format off
    return {
        reg(2, "Volumes in thousands; a write sets the rate per day too (bit 0)")
            .reads([](Caga3App& run) { return run.config_.unitOptions.has(RateUnitOption::Thousands); })
            .writes([bothUnitBits](Caga3App& run, u8 bits) {
                run.config_.unitOptions.clear(bothUnitBits);
                run.config_.unitOptions.set(Flags<RateUnitOption>::fromWord(bits) & bothUnitBits);
            }),
        reg(3, "Rate per day", unitOptions).bits(RateUnitOption::PerDay)
            .adjusts([](Caga3App&, u8 value) { return value & 1; }),
    };
    // clang-format on
}

std::vector<RegisterRow> Aga3RegisterRows::rateLimitRows()
{
    const auto limit = [](u32 index, std::string name, float TubeConfig::*field) {
        return reg(index, std::move(name))
            .reads([field](Caga3App& run) { return run.ReadRateRegister(run.config_.*field); })
            .writes([field](Caga3App& run, float shown) {
                return shown >= 0 && storeFinite(run.config_.*field, run.WriteRateRegister(shown));
            })
            .unit("units row 20");
    };
    return {limit(24, "Flow rate high limit", &TubeConfig::rateHighLimit),
            limit(25, "Flow rate low limit", &TubeConfig::rateLowLimit)};
}

std::vector<RegisterRow> Aga3RegisterRows::dpRows()
{
    // clang-format off
    return {
        calibrationCheck(0, "Differential pressure", meter()[&Aga3MeterData::dp], TubeEvent::DpCheck).unit("units row 3"),
        notNegative(reg(1, "DP high limit", settings()[&Aga3MeterConfig::dpHighLimit])).unit("units row 3"),
        notNegative(reg(2, "DP low limit", settings()[&Aga3MeterConfig::dpLowLimit])).unit("units row 3"),
        notNegative(reg(3, "DP zero cutoff", settings()[&Aga3MeterConfig::dpZeroCutoff])).unit("units row 3")
            .logs(TubeEvent::DpZeroCutoff),
    };
    // clang-format on
}

std::vector<RegisterRow> Aga3RegisterRows::pipeAndGasRows()
{
    using Calc = TubeCalcSettings;
    const auto gas = config()[&TubeConfig::analysis];
    // clang-format off
    return {
        recalculating(diameter(reg(9, "Pipe diameter", calc()[&Calc::pipeDiameter])), TubeEvent::PipeDiameter).unit("units row 1"),
        recalculating(positive(reg(10, "Pressure base", calc()[&Calc::basePressure])), TubeEvent::BasePressure).unit("units row 2"),
        recalculating(reg(11, "Temperature base", calc()[&Calc::baseTemperature]).finite(), TubeEvent::BaseTemperature)
            .unit("units row 5"),
        // A negative factor turns the flow back, and the run flags it as it measures.
        recalculating(reg(12, "Auxiliary factor Faux", calc()[&Calc::faux]).finite(), TubeEvent::Faux),
        recalculating(positive(reg(13, "Ratio of specific heats", gas[AnalysisItem::SpecificHeatRatio])), TubeEvent::SpecificHeatRatio),
        recalculating(positive(reg(14, "Absolute viscosity", gas[AnalysisItem::Viscosity])), TubeEvent::Viscosity).unit("units row 7"),
    };
    // clang-format on
}

std::vector<RegisterRow> Aga3RegisterRows::minuteRows()
{
    const auto lastMinute = data()[&TubeData::minute][&Rolling<PeriodTotals>::previous];
    // clang-format off
    return {
        shown(15, "C'", data()[&TubeData::calc][&TubeCalcState::cPrime]),
        shown(16, "Sum of the last minute's static pressures", lastMinute[&PeriodTotals::pressure][&SampleSums::all], "units row 2"),
        shown(17, "Seconds sampled in the last minute", data()[&TubeData::minuteSeconds][&Rolling<u16>::previous], "s"),
    };
    // clang-format on
}

std::vector<RegisterRow> Aga3RegisterRows::volumeRows()
{
    const auto state = data()[&TubeData::calc];
    // clang-format off
    return {
        shown(4, "Flow rate", data()[&TubeData::flow][&FlowOfSecond::rate], "units row 19"),
        shown(5, "Volume of the last period", state[&TubeCalcState::periodVolume], "units row 16"),
        shown(6, "Accumulated volume", state[&TubeCalcState::accumulatedVolume][&VolumePair::corrected], "units row 18"),
        shown(7, "Today's volume", state[&TubeCalcState::todayVolume][&VolumePair::corrected], "units row 18"),
        shown(18, "Yesterday's volume", state[&TubeCalcState::yesterdayVolume][&VolumePair::corrected], "units row 18"),
        reg(19, "Flow rate, as displayed").unit("units row 20")
            .reads([](Caga3App& run) { return run.ReadRateRegister(run.data_.flow.rate); }),
        reg(20, "Volume of the last period, as displayed").unit("units row 16")
            .reads([](Caga3App& run) { return run.ReadVolumeRegister(run.data_.calc.periodVolume); }),
        reg(21, "Accumulated volume, as displayed").unit("units row 18")
            .reads([](Caga3App& run) { return run.ReadVolumeRegister(run.data_.calc.accumulatedVolume.corrected); }),
        reg(22, "Today's volume, as displayed").unit("units row 18")
            .reads([](Caga3App& run) { return run.ReadTotalRegister(run.data_.calc.todayVolume.corrected); }),
        reg(23, "Yesterday's volume, as displayed").unit("units row 18")
            .reads([](Caga3App& run) { return run.ReadTotalRegister(run.data_.calc.yesterdayVolume.corrected); }),
    };
    // clang-format on
}

/// The units are given as the runs in selectable units have them, for whose pages they are.
struct Aga3RegisterTables : Aga3RegisterRows {
    using Block = Aga3CalcBlock;
    using Rows = std::vector<RegisterRow>;

    static RegisterArray options()
    {
        // clang-format off
        Rows rows{
            staticFactors(TubeEvent::StaticFactors),
            meterOptions(TubeEvent::MeterOptions),
            recalculating(reg(4, "Fb Calculation: 0 manual, 1 automatic", calc()[&TubeCalcSettings::calculateFb]),
                          TubeEvent::FbCalculation),
            reg(5, "Record a DP check with pressure on SP").runs(&Caga3App::LogDpCheckWithSp),
            reg(6, "Use Fixed DP on Error", config()[&TubeConfig::options]).bits(TubeOption::FixedDpOnError)
                .adjusts([](Caga3App&, u8 value) { return value != 0; }).logs(TubeEvent::FixedDpOnError),
        };
        // clang-format on
        std::ranges::move(rateUnitRows(), std::back_inserter(rows));
        return registerArray<u8>(6, "Meter options", std::move(rows));
    }

    static Rows settingRows()
    {
        // clang-format off
        Rows rows{
            recalculating(diameter(reg(8, "Orifice diameter", calc()[&TubeCalcSettings::orificeDiameter])), TubeEvent::OrificeDiameter)
                .unit("units row 1"),
            recalculating(reg(55, "Fixed DP", settings()[&Aga3MeterConfig::fixedDp]).finite(), TubeEvent::FixedDp).unit("units row 3"),
        };
        // clang-format on
        return joined({dpRows(), std::move(rows), pipeAndGasRows(), rateLimitRows()});
    }

    static Rows totalRows()
    {
        using Masses = TubePeriodBlock;
        const auto state = data()[&TubeData::calc];
        const auto masses = data()[&TubeData::masses];
        // clang-format off
        Rows rows{
            shown(51, "Share of the last day with DP above its high limit", meter()[&Aga3MeterData::percentDpHigh], "%"),
            shown(52, "Share of the last day with DP below its low limit", meter()[&Aga3MeterData::percentDpLow], "%"),
            shown(62, "Energy of the last period", masses[&Masses::periodEnergy], "units row 26"),
            shown(68, "Mass rate", masses[&Masses::massRate], "units row 14"),
            shown(69, "Mass of the last period", masses[&Masses::periodMass], "units row 11"),
            shown(70, "Yesterday's mass", masses[&Masses::yesterdayMass], "units row 11"),
            shown(71, "Mass of the last daily record", masses[&Masses::lastRecordMass], "units row 11"),
            shown(72, "Today's mass", masses[&Masses::todayMass], "units row 11"),
            shown(73, "Accumulated mass", masses[&Masses::accumulatedMass], "units row 11"),
            shown(79, "Energy of the last daily record", masses[&Masses::lastRecordEnergy], "units row 27"),
            shown(80, "Volume of the last daily record", state[&TubeCalcState::lastRecordVolume], "units row 17"),
        };
        // clang-format on
        return joined({volumeRows(), std::move(rows)});
    }

    static Rows calculationRows()
    {
        const auto last = block();
        // clang-format off
        Rows rows{
            shown(26, "Static pressure of the last period", last[&Block::pressure], "units row 2"),
            shown(27, "Differential pressure of the last period", last[&Block::dp], "units row 3"),
            shown(28, "Temperature of the last period", last[&Block::temperature], "units row 5"),
            shown(29, "Extension of the last period", last[&Block::extension]),
            shown(30, "Expansion factor Y", last[&Block::expansionFactor]),
            shown(31, "Supercompressibility Fpv", last[&Block::fpv]),
            shown(32, "Water vapour factor Fw", last[&Block::fw]),
            shown(33, "Volume flow rate of the last period", last[&Block::volumeRate], "units row 19"),
            shown(34, "Heating value in use", last[&Block::heatingValue], "units row 9 or 10"),
            shown(35, "Real relative density in use", last[&Block::relativeDensity]),
            shown(36, "Flow term Fip", last[&Block::flowTerm]),
            shown(37, "Velocity of approach Ev", last[&Block::velocityOfApproach]),
            shown(38, "Orifice diameter at flowing temperature", last[&Block::orificeDiameter], "units row 1"),
            shown(39, "Pipe diameter at flowing temperature", last[&Block::pipeDiameter], "units row 1"),
            shown(40, "Base density", volumeState()[&TubeVolumeState::baseDensity], "units row 8"),
            shown(41, "Mass flow rate of the last period", last[&Block::massRate], "units row 14"),
            shown(42, "Discharge coefficient Cd", last[&Block::dischargeCoefficient]),
            shown(43, "Fr (1985)", last[&Block::fr]),
            shown(44, "Fpb (1985)", last[&Block::fpb]),
            shown(45, "Ftb (1985)", last[&Block::ftb]),
            shown(46, "Ftf (1985)", last[&Block::ftf]),
            shown(47, "Fg (1985)", last[&Block::fg]),
            shown(48, "Fa (1985)", last[&Block::fa]),
            shown(49, "Base compressibility", last[&Block::baseZ]),
            shown(50, "Flowing compressibility", last[&Block::flowingZ]),
            shown(56, "Ratio of specific heats in use", last[&Block::specificHeatRatio]),
            shown(57, "Viscosity in use", last[&Block::viscosity], "units row 7"),
            shown(58, "Diameter ratio beta", last[&Block::beta]),
            shown(60, "Static share of C'", last[&Block::staticFactor]),
            shown(64, "Extension of the last period", last[&Block::extension]),
            shown(65, "Differential pressure while held", meter()[&Aga3MeterData::heldDp], "units row 3"),
            shown(66, "Live flowing density", volumeState()[&TubeVolumeState::liveFlowingDensity], "units row 8"),
            shown(67, "Flowing density", volumeState()[&TubeVolumeState::flowingDensity], "units row 8"),
            shown(74, "Contract barometric pressure", volumeState()[&TubeVolumeState::barometricPressure], "units row 4"),
        };
        // clang-format on
        return joined({minuteRows(), std::move(rows)});
    }

    static RegisterArray values()
    {
        const Rows months = monthMasses(75, data()[&TubeData::monthMass], "units row 11");
        return registerArray<float>(7, "Meter settings and values",
                                    joined({settingRows(), totalRows(), months, calculationRows()}));
    }

    /// A record's size follows the method that the run is configured for.
    static auto recordSize(u32 array)
    {
        return [array](const Caga3App& run) { return *run.RecordFormats().sizeOf(array); };
    }

    static std::vector<RegisterArray> all()
    {
        // clang-format off
        return {
            registerArray<RegAddr>(4, "Inputs and outputs", {
                inputSource(reg(1, "Differential pressure input", settings()[&Aga3MeterConfig::dpSource]), TubeEvent::DpInput, 1),
            }).extending(),
            options(),
            values(),
            registerColumn<RegText>(8, anyReg("Names of the rate, total and period units").reads(&Caga3App::GetUnitLabel)),
            alarmWords(),
            analysisInUse(block()[&Block::analysis]),
            registerArray<float>(32, "Reference temperatures", {
                notNegative(reg(3, "Orifice reference temperature", settings()[&Aga3MeterConfig::orificeReferenceTemperature]))
                    .unit("units row 5").logs(TubeEvent::OrificeReferenceTemperature),
                notNegative(reg(4, "Pipe reference temperature", settings()[&Aga3MeterConfig::pipeReferenceTemperature]))
                    .unit("units row 5").logs(TubeEvent::PipeReferenceTemperature),
            }),
            record(TubeArray::CurrentData, "Current data", anyReg("Current-data record").readsBytes(&Caga3App::ReadCurrentDataRecord))
                .sizedBy(recordSize(TubeArray::CurrentData)),
            record(TubeArray::Configuration, "Configuration", anyReg("Configuration record").readsBytes(&Caga3App::ReadConfigRecord))
                .sizedBy(recordSize(TubeArray::Configuration)),
            RegisterArray(TubeArray::ConfigDownload, "Configuration download (in-process request)", RegTypeRECORD, 0, {})
                .sizedBy(recordSize(TubeArray::ConfigDownload)),
        };
        // clang-format on
    }
};

const RegisterMap& Caga3App::Registers() const
{
    static const RegisterMap map(CtubeApp::Registers(), Aga3RegisterTables::all());
    return map;
}

} // namespace qd
