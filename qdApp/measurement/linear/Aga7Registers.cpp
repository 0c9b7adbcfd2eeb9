/*
 * Defines the registers of a linear meter and the conversions between stored and shown values.
 * Rates are kept per hour and volumes in cubic feet, except the accumulated corrected volume,
 * which is in thousands; the reading methods turn them into the configured power of ten and time
 * base, and the writing methods turn limits back. The rows name members of a run, not addresses,
 * so one static map, laid over that of CtubeApp, serves all runs. Many values appear twice, once
 * scaled and once as stored.
 */
#include "measurement/TubeRegisterRows.h"
#include "measurement/VolumeUnitLabels.h"
#include "measurement/linear/Aga7App.h"

namespace qd {
namespace {

// The time bases of register 0.42.
constexpr u8 perDay = 1, perFlowPeriod = 2;

/// From cubic feet to the multiple with that code. From 8 on, the same for a value that is kept in thousands.
float ScaleForRead(u32 code)
{
    // Codes 0 to 6 divide by that power of ten and 7 leaves the value alone. The second half
    // starts from thousands, hence 1000 at index 8. With code 3, a volume of 2,500,000 reads as
    // 2500, and the same volume kept as 2500 thousands takes index 11, whose factor 1 also gives
    // 2500. The index must stay below 16.
    static constexpr float scales[] = {1,    0.1f, 0.01f, 0.001f, 1e-4f, 1e-5f, 1e-6f,  1, //
                                       1000, 100,  10,    1,      0.1f,  0.01f, 0.001f, 1};
    return scales[code];
}

float ScaleForWrite(u32 code)
{
    // The inverse of the first half of the table for reading, entry by entry, so a limit reads
    // back as it was written. The two tables have to change together. The index must stay below 8.
    static constexpr float scales[] = {1, 10, 100, 1000, 1e4f, 1e5f, 1e6f, 1};
    return scales[code];
}

u8 correctedUnit(const TubeConfig& config)
{
    // This code governs rates and volumes at base conditions; the uncorrected one below is
    // independent, so the two kinds can show in different multiples.
    return volumeUnitField(config, VolumeUnitField::correctedMultiplier);
}

u8 uncorrectedUnit(const TubeConfig& config)
{
    return volumeUnitField(config, VolumeUnitField::actualMultiplier);
}

} // namespace

float Caga7App::RateInDisplayTime(float hourly) const
{
    // The time base is tested bit by bit and the day comes first, so it wins if both bits are set.
    // An hourly rate of 1200 shows as 28,800 per day, or with a flow period of 300 s as 1200 * 300
    // / 3600 = 100 per flow period. With neither bit it stays hourly.
    const u8 timeBase = volumeUnitField(config_, VolumeUnitField::timeBase);
    if (timeBase & perDay)
        return hourly * 24;
    return timeBase & perFlowPeriod ? hourly * (settings_.flowPeriod / 3600.0f) : hourly;
}

float Caga7App::ReadRateRegister(float rate) const
{
    return RateInDisplayTime(rate) * ScaleForRead(correctedUnit(config_));
}

float Caga7App::ReadRateRegisterB(float rate) const
{
    // Differs from ReadRateRegister in the unit code alone; the time base is shared by both rates.
    return RateInDisplayTime(rate) * ScaleForRead(uncorrectedUnit(config_));
}

float Caga7App::ReadTotalRegister1(double volume) const
{
    return static_cast<float>(volume) * ScaleForRead(correctedUnit(config_));
}

float Caga7App::ReadTotalRegister2(double thousands) const
{
    // Moves the code into the second half of the table: code 0 becomes 8 and multiplies by 1000,
    // so 2500 thousands show as 2,500,000.
    constexpr u32 ofThousands = 8;
    return static_cast<float>(thousands) * ScaleForRead(correctedUnit(config_) + ofThousands);
}

float Caga7App::ReadTotalRegister3(double volume) const
{
    return static_cast<float>(volume) * ScaleForRead(uncorrectedUnit(config_));
}

float Caga7App::WriteScaledRegister(float shown) const
{
    // Undoes ReadRateRegister. RateInDisplayTime(1) is the factor of the time base, so dividing by
    // it returns to an hourly rate. Per day with code 3, a written 24 becomes 24 / 24 * 1000 =
    // 1000 an hour, which reads as 1000 * 24 * 0.001 = 24 again.
    return shown / RateInDisplayTime(1) * ScaleForWrite(correctedUnit(config_));
}

float Caga7App::WriteUncorrectedScaled(float shown) const
{
    // A volume has no time base, so the power of ten is all there is to undo.
    return shown * ScaleForWrite(uncorrectedUnit(config_));
}

bool Caga7App::WriteFlowPeriod(float seconds)
{
    // Written as a negated range so that a value that is no number is refused too. The lower bound
    // keeps the remainder below from dividing by zero. The upper one lets a fraction through to be
    // cut off: with a calculation period of 60 s, 60.9 becomes 60 and 61 is refused.
    if (!(seconds >= 1 && seconds < config_.calcPeriod + 1.0f))
        return false;
    const auto whole = static_cast<u16>(seconds);
    // A calculation period has to hold a whole number of flow periods: for 3600 s, 60 is accepted
    // and 7 is refused. WriteCalcPeriod restores the same rule from the other side.
    if (config_.calcPeriod % whole != 0)
        return false;
    // Writing the value already in force succeeds but leaves no entry in the log.
    if (const u16 old = std::exchange(settings_.flowPeriod, whole); old != whole)
        LogRegisterChange(TubeEvent::FlowPeriod, static_cast<float>(old), static_cast<float>(whole));
    return true;
}

void Caga7App::WriteCalcPeriod(u16 seconds)
{
    CtubeApp::WriteCalcPeriod(seconds);
    // Read back after the base call, so that the flow period is fitted to the calculation period
    // in force, whatever the base made of the request.
    const u16 period = config_.calcPeriod;
    if (period % settings_.flowPeriod == 0)
        return;

    // The fallback is a flow period as long as the calculation period, which divides it in any
    // case. A flow period longer than the new calculation period ends up here as well.
    u16 flowPeriod = period;
    // The candidates rise, so the last match is the largest divisor among them. With a flow period
    // of 60 s and a new calculation period of 90 s, 2, 3, 5, 6, 10, 15 and 30 match and 30 stays.
    if (settings_.flowPeriod < period)
        for (const u16 candidate : {2, 3, 5, 6, 10, 15, 20, 30, 60})
            if (period % candidate == 0)
                flowPeriod = candidate;
    // Goes through the checked write so that the change is logged like one made by a host. The
    // value divides the calculation period, so the check accepts it.
    WriteFlowPeriod(flowPeriod);
}

struct Aga7RegisterTables : TubeRegisterRows {
    using Block = Aga7WorkBlock;
    using State = TubeCalcState;
    using Rows = std::vector<RegisterRow>;

    // These four are the roots of the paths in the rows below. A path is resolved against the run
    // that a request is for, so the tables can be built without one.
    static Place<Aga7MeterSettings> settings() { return place(&Caga7App::settings_); }
    static Place<Aga7PulseState> meter() { return place(&Caga7App::meter_); }
    static Place<Block> block() { return place(&Caga7App::calc_); }
    static Place<State> state() { return data()[&TubeData::calc]; }

    /// A value that is read through one of the run's display scales.
    template <class T, class Argument>
    static RegisterRow scaled(u32 index, std::string name, const Place<T>& field,
                              float (Caga7App::*show)(Argument) const, std::string unit)
    {
        // The place and the method are captured by value because the row outlives this call. The
        // scale is looked up at each read, so a change of unit shows without touching the stored
        // value.
        return reg(index, std::move(name)).unit(std::move(unit)).reads([field, show](Caga7App& run) {
            return (run.*show)(valueAt(field, run));
        });
    }

    static RegisterRow rateLimit(u32 index, std::string name, float TubeConfig::*limit)
    {
        // Kept per hour in cubic feet, the form in which SamplePulses compares it with the live
        // rate. A new display unit thus changes what the register shows and not when the alarm
        // comes. The comparison with 0 turns away negative values and values that are no number
        // before anything is stored.
        return scaled(index, std::move(name), config()[limit], &Caga7App::ReadRateRegister, "units row 20")
            .writes([limit](Caga7App& run, float shown) {
                return shown >= 0 && storeFinite(run.config_.*limit, run.WriteScaledRegister(shown));
            });
    }

    static RegisterRow volumeLimit(u32 index, std::string name, float Aga7MeterSettings::*limit)
    {
        // Kept unscaled, as FlowPeriodStatus compares it with the volume of a flow period. It
        // stands for a flow period of full length; a shorter or longer one is judged by a share of
        // it.
        return scaled(index, std::move(name), settings()[limit], &Caga7App::ReadTotalRegister3, "units row 21")
            .writes([limit](Caga7App& run, float shown) {
                return storeFinite(run.settings_.*limit, run.WriteUncorrectedScaled(shown));
            });
    }

    // clang-format off
    static RegisterArray options()
    {
        // Rows 2, 3 and 4 are bit fields of this one word, the same fields that the scale
        // functions above consult. A write therefore changes how rates and volumes show from the
        // next read on.
        const auto unitOptions = config()[&TubeConfig::unitOptions];
        // Row 6 stores any value but 0 as 1. It decides whether VolumePerPulse takes the K factor
        // as it is or inverts it; the K factor itself is not converted, so the two have to be set
        // to match.
        return registerArray<u8>(6, "Meter options", {
            staticFactors(TubeEvent::LinearFactors),
            meterOptions(TubeEvent::LinearOptions),
            reg(2, "Uncorrected volume unit: a power of ten", unitOptions).bits(VolumeUnitField::actualMultiplier),
            reg(3, "Corrected volume unit: a power of ten", unitOptions).bits(VolumeUnitField::correctedMultiplier),
            reg(4, "Display rate: 0 per Hour, 1 per Day, 2 per Flow Period", unitOptions).bits(VolumeUnitField::timeBase),
            reg(6, "Meter Factor Select: 0 Vol/Pulse, 1 Pulses/Vol", config()[&TubeConfig::options]).bits(TubeOption::PulsesPerVolume)
                .adjusts([](Caga7App&, u8 value) { return value != 0; }).logs(TubeEvent::MeterFactorUnits),
        });
    }

    static Rows settingRows()
    {
        using Calc = TubeCalcSettings;
        // The K factor must be positive because VolumePerPulse may divide by it. Row 4 has its own
        // writer, which checks the flow period against the calculation period. Row 14 sets the
        // total of the closed log periods, to which CheckContractDay adds, and not the accumulated
        // volume that row 12 shows.
        return {
            volumeLimit(1, "High volume limit of a flow period", &Aga7MeterSettings::volumeHighLimit),
            volumeLimit(2, "Low volume limit of a flow period", &Aga7MeterSettings::volumeLowLimit),
            // Volume a pulse, or pulses a volume where the run counts pulses first: row 58 says which, and in what.
            positive(reg(3, "K Factor", settings()[&Aga7MeterSettings::kFactor])).unit("units row 58").logs(TubeEvent::KFactor),
            reg(4, "Flow Period(Seconds)", settings()[&Aga7MeterSettings::flowPeriod]).unit("s").writes(&Caga7App::WriteFlowPeriod),
            reg(5, "Fixed Sp Value", config()[&TubeConfig::pressure][&AnalogInputSettings::fixed]).finite().unit("units row 2")
                .logs(TubeEvent::FixedPressure),
            reg(14, "Set Uncorrected Volume to ->", state()[&State::closedVolume][&VolumePair::uncorrected])
                .within(0, std::numeric_limits<float>::max()).unit("units row 23").logs(TubeEvent::AccumulatedUncorrectedVolume),
            recalculating(positive(reg(15, "Pressure Base (Pb)", calc()[&Calc::basePressure])), TubeEvent::BasePressure).unit("units row 2"),
            recalculating(reg(16, "Temperature Base (Tb)", calc()[&Calc::baseTemperature]).finite(), TubeEvent::BaseTemperature).unit("units row 5"),
            recalculating(reg(17, "Auxiliary Factor (Faux)", calc()[&Calc::faux]).finite(), TubeEvent::Faux),
            rateLimit(31, "Flow rate high limit", &TubeConfig::rateHighLimit),
            rateLimit(32, "Flow rate low limit", &TubeConfig::rateLowLimit),
        };
    }

    static Rows flowPeriodRows()
    {
        // The last flow period that closed; the open one is still being summed and is not shown by
        // the rows taken from here.
        const auto last = data()[&TubeData::flowPeriod][&Rolling<PeriodTotals>::previous];
        // The register is a float, yet its four bytes carry an integer: 60 s goes out as the bytes
        // of the integer 60, which read as a float would be about 8.4e-44. A host has to
        // reinterpret the bytes, not convert the value.
        const auto secondsAsStored = [](Caga7App& run) { return std::bit_cast<float>(u32{run.data_.flowPeriod.previous.flowSeconds}); };
        // Rows 0 and 35 show what was measured, rows 20 and 47 what was used. The two agree in
        // normal running and part during a hold, when the calculation goes on with the flow from
        // before it.
        return {
            calibrationCheck(0, "Pulse Count", meter()[&Aga7PulseState::pulses][&Closed<float>::measured], TubeEvent::PulseCheck),
            scaled(6, "Flow", state()[&State::correctedRate], &Caga7App::ReadRateRegister, "units row 20"),
            scaled(10, "Uncorrected Flow Rate", state()[&State::uncorrectedRate], &Caga7App::ReadRateRegisterB, "units row 25"),
            shown(20, "Uncorrected volume used for the last flow period", last[&PeriodTotals::meterSum], "units row 21"),
            shown(21, "Sum of the last flow period's static pressures", last[&PeriodTotals::pressure][&SampleSums::all], "units row 2"),
            reg(22, "Seconds of the last flow period, as the bytes of an integer").reads(secondsAsStored),
            shown(23, "Flow rate, as stored", state()[&State::correctedRate], "units row 19"),
            shown(27, "Uncorrected flow rate, as stored", state()[&State::uncorrectedRate], "units row 24"),
            shown(35, "ACF", meter()[&Aga7PulseState::volume][&Closed<float>::measured], "units row 21"),
            shown(44, "Share of the last day above the high volume limit", meter()[&Aga7PulseState::percentHigh], "%"),
            shown(45, "Share of the last day below the low volume limit", meter()[&Aga7PulseState::percentLow], "%"),
            shown(47, "Pulses used for the last flow period", meter()[&Aga7PulseState::pulses][&Closed<float>::used]),
        };
    }

    static Rows volumeRows()
    {
        constexpr auto corrected = &VolumePair::corrected, uncorrected = &VolumePair::uncorrected;
        constexpr const char *unit = "units row 18", *uncorrectedUnit = "units row 23";
        const auto today = state()[&State::todayVolume], yesterday = state()[&State::yesterdayVolume];
        const auto accumulated = state()[&State::accumulatedVolume];
        // Row 8 goes through ReadTotalRegister2 because the accumulated corrected volume is kept
        // in thousands; the uncorrected one in row 12 is not and takes the plain scale. With code
        // 0 and 2500 stored, row 8 shows 2,500,000 and row 25 shows 2500.
        return {
            scaled(7, "Today's Volume", today[corrected], &Caga7App::ReadTotalRegister1, unit),
            scaled(8, "Accumulated Volume", accumulated[corrected], &Caga7App::ReadTotalRegister2, unit),
            scaled(9, "Yesterday's Volume", yesterday[corrected], &Caga7App::ReadTotalRegister1, unit),
            scaled(11, "Today's Uncorrected Volume", today[uncorrected], &Caga7App::ReadTotalRegister3, uncorrectedUnit),
            scaled(12, "Accumulated Uncorrected Volume", accumulated[uncorrected], &Caga7App::ReadTotalRegister3, uncorrectedUnit),
            scaled(13, "Yesterday's Uncorr Vol", yesterday[uncorrected], &Caga7App::ReadTotalRegister3, uncorrectedUnit),
            shown(24, "Today's volume, as stored", today[corrected], unit),
            shown(25, "Accumulated volume, as stored", accumulated[corrected], unit),
            shown(26, "Yesterday's volume, as stored", yesterday[corrected], unit),
            shown(28, "Today's uncorrected volume, as stored", today[uncorrected], uncorrectedUnit),
            shown(29, "Accumulated uncorrected volume, as stored", accumulated[uncorrected], uncorrectedUnit),
            shown(30, "Yesterday's uncorrected volume, as stored", yesterday[uncorrected], uncorrectedUnit),
            scaled(33, "Last Calc. Volume", state()[&State::periodVolume], &Caga7App::ReadTotalRegister1, "units row 16"),
            scaled(34, "Last Calc. Uncorrected Volume", state()[&State::periodUncorrectedVolume], &Caga7App::ReadTotalRegister3,
                   "units row 21"),
            shown(66, "Volume of the last daily record", state()[&State::lastRecordVolume], "units row 17"),
            shown(67, "Uncorrected volume of the last daily record", state()[&State::lastRecordUncorrectedVolume], "units row 22"),
        };
    }

    static Rows massRows()
    {
        using Masses = TubePeriodBlock;
        const auto masses = data()[&TubeData::masses];
        // The masses and energies have no display scale: they go out as stored, in the unit that
        // the label row names.
        return joined({monthMasses(61, data()[&TubeData::monthMass], "units row 11"), {
            shown(52, "Mass Rate", masses[&Masses::massRate], "units row 14"),
            shown(53, "Last Calc. Mass", masses[&Masses::periodMass], "units row 11"),
            shown(54, "Yesterday's Mass", masses[&Masses::yesterdayMass], "units row 11"),
            shown(55, "Mass of the last daily record", masses[&Masses::lastRecordMass], "units row 11"),
            shown(56, "Today's Mass", masses[&Masses::todayMass], "units row 11"),
            shown(57, "Accumulated Mass", masses[&Masses::accumulatedMass], "units row 11"),
            shown(58, "Last Calc. Energy", masses[&Masses::periodEnergy], "units row 26"),
            shown(65, "Energy of the last daily record", masses[&Masses::lastRecordEnergy], "units row 27"),
        }});
    }

    static Rows calculationRows()
    {
        const auto last = block();
        // Most of these are the inputs and intermediate factors of the last calculation, read from
        // calc_, so they keep their values until the next one runs.
        return {
            shown(18, "Value carried over from older data files", state()[&State::legacyValue]),
            shown(19, "C Prime (cp)", state()[&State::cPrime]),
            shown(36, "Static Pressure", last[&Block::pressure], "units row 2"),
            shown(37, "Flowing Temperature", last[&Block::temperature], "units row 5"),
            shown(38, "Uncorrected volume of the last period", last[&Block::uncorrectedVolume], "units row 21"),
            shown(39, "(Super Compress)^2", last[&Block::fpvSquared]),
            shown(40, "Pressure Correction Factor (Fpc)", last[&Block::pressureFactor]),
            shown(41, "Temperature Correction Factor (Ftc)", last[&Block::temperatureFactor]),
            shown(42, "Heating value in use", last[&Block::heatingValue], "units row 9 or 10"),
            shown(43, "Real Specific Gravity", last[&Block::relativeDensity]),
            shown(46, "C-Prime Static Factors (cp_s)", last[&Block::staticFactor]),
            shown(48, "Contract Baro Pressure", volumeState()[&TubeVolumeState::barometricPressure], "units row 4"),
            shown(49, "Live Flowing Density", volumeState()[&TubeVolumeState::liveFlowingDensity], "units row 8"),
            shown(50, "Base Density", volumeState()[&TubeVolumeState::baseDensity], "units row 8"),
            shown(51, "Flowing Density", volumeState()[&TubeVolumeState::flowingDensity], "units row 8"),
            shown(59, "Base Compress", last[&Block::baseZ]),
            shown(60, "Flowing Compress", last[&Block::flowingZ]),
        };
    }

    /// A record's size follows the method that the run is configured for.
    static auto recordSize(u32 array)
    {
        // The formats are asked for when a size is needed, not when the map is built, as the map
        // is shared. The dereference relies on the array being one that RecordFormats covers: the
        // two records or the download.
        return [array](const Caga7App& run) { return *run.RecordFormats().sizeOf(array); };
    }

    static std::vector<RegisterArray> all()
    {
        // The lists joined for array 7 are grouped by subject and not by number; each row carries
        // its own index, which must stay unique across all five. The download array has a size but
        // no rows, since its content is taken by ApplyConfigDownload.
        return {
            registerArray<RegAddr>(4, "Inputs and outputs", {
                reg(3, "Pulse Input Register", settings()[&Aga7MeterSettings::pulseSource]).logs(TubeEvent::PulseInput),
            }).extending(),
            options(),
            registerArray<float>(7, "Meter settings and values",
                                 joined({settingRows(), flowPeriodRows(), volumeRows(), massRows(), calculationRows()})),
            linearUnitLabels(8),
            alarmWords(),
            analysisInUse(block()[&Block::analysis]),
            record(TubeArray::CurrentData, "Current data", anyReg("Current-data record").readsBytes(&Caga7App::GetCurrentDataRecord))
                .sizedBy(recordSize(TubeArray::CurrentData)),
            record(TubeArray::Configuration, "Configuration", anyReg("Configuration record").readsBytes(&Caga7App::GetConfigRecord))
                .sizedBy(recordSize(TubeArray::Configuration)),
            RegisterArray(TubeArray::ConfigDownload, "Configuration download (in-process request)", RegTypeRECORD, 0, {})
                .sizedBy(recordSize(TubeArray::ConfigDownload)),
        };
    }
    // clang-format on
};

const RegisterMap& Caga7App::Registers() const
{
    // Built once, at the first call, and then shared by all runs, so nothing in the tables may
    // depend on the state of the run that happens to ask first.
    static const RegisterMap map(CtubeApp::Registers(), Aga7RegisterTables::all());
    return map;
}

} // namespace qd
