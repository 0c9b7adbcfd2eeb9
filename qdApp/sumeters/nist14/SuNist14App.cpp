/*
 * Starts the NIST14 runs, keeps their files and moves each second from sampling to measurement.
 * `SkipSecond` reads the inputs and queues them; `nist14MeasurementPass` later calls
 * `MeasureQueuedSecond`, which puts the oldest into `second_` and runs the base class's `OnSecond`
 * on it. From there the source readers answer from `second_`, not from the live registers.
 * `StartMeter` gives a new run its defaults and joins it to the measurement thread.
 */
#include "sumeters/nist14/SuNist14App.h"

#include "framework/AppCatalog.h"
#include "framework/Registers.h"
#include "framework/SharedThread.h"
#include "measurement/FlowThreads.h"
#include "platform/Clock.h"

namespace qd {
namespace {

constexpr u16 ownBlockVersion = 1;
constexpr u8 lowestPriority = 255;
constexpr u16 shortestCalcPeriod = 5;
constexpr u8 integralUnitsRow = 39;
constexpr u8 gasKind = 2, liquidKind = 1;

} // namespace

void addNist14Apps(AppCatalog& catalog)
{
    catalog.add<CsuNist14GasApp>(AppType::Nist14GasRun);
    catalog.add<CsuNist14LiqApp>(AppType::Nist14LiquidRun);
}

CsuNist14App::CsuNist14App(const AppSetup& setup, AppType type, std::string_view internalName)
    : SuDpMeterRun(setup, type, fileVersion, internalName, UnitSystem::Metric)
{
}

CsuNist14GasApp::CsuNist14GasApp(const AppSetup& setup) : CsuNist14App(setup, AppType::Nist14GasRun, "SUN14G") {}

CsuNist14LiqApp::CsuNist14LiqApp(const AppSetup& setup) : CsuNist14App(setup, AppType::Nist14LiquidRun, "SUN14L") {}

/// Only the compressibility of the engine, and no method below 16, may be chosen.
AllowedValueMasks CsuNist14App::OfferedValues() const
{
    return offeredMasks(offering(FpvMethod::Nist14), 0, UnitSystem::Us, MeterKind::Orifice);
}

std::string CsuNist14App::GetPartNumber() const
{
    // The lock spans both uses of the method, so the edition belongs to the same method that was
    // checked.
    const AppLock lock(*this);
    if (!Calculates(config_.calc.method))
        return {};
    return PartNumberEdition(is2012Method(config_.calc.method));
}

// The one test of which methods belong to the run; register writes, host records, the part number
// and the start all rely on it.
bool CsuNist14App::Calculates(CalcMethod method) const
{
    if (IsGas())
        return method == CalcMethod::Nist14Gas || method == CalcMethod::Nist14Gas2012;
    return method == CalcMethod::Nist14Liquid;
}

/// Before the files are read. The integral of the units table is not used here.
void CsuNist14App::PrepareMeterBlocks()
{
    SuDpMeterRun::PrepareMeterBlocks();
    // The file is saved only when the code was not yet 0, so later starts do not write it again.
    if (HasUnitsRow(integralUnitsRow) && GetUnitsRow(integralUnitsRow).unitCode != 0) {
        EditUnitsRow(integralUnitsRow, [](UnitsRow& integral) { integral.unitCode = 0; });
        SaveUnitsFile(false);
    }
}

void CsuNist14App::StartMeter(bool configured)
{
    SuDpMeterRun::StartMeter(configured);
    TubeCalcSettings& calc = config_.calc;
    // A configured run keeps its stored choices. A new gas run also keeps method 16 or 18 if it
    // already has one, while a liquid run has only method 17.
    if (!configured) {
        calc.fpvMethod = FpvMethod::Nist14;
        if (IsGas()) {
            if (!Calculates(calc.method))
                calc.method = CalcMethod::Nist14Gas;
            nist_.column = Nist14Column::Vapour;
            nist_.fluidKind = gasKind;
            SetDefaultExpansionCoefficients();
        } else {
            calc.method = CalcMethod::Nist14Liquid;
            nist_.column = Nist14Column::Liquid;
            nist_.fluidKind = liquidKind;
            calc.orificeExpansion = 9.25f;
            calc.pipeExpansion = 6.2f;
        }
    }
    // Applies to configured runs too: a stored period of 1 becomes 5, and one of 60 stays.
    config_.calcPeriod = std::max(config_.calcPeriod, shortestCalcPeriod);
    saveNeeded_ = true;
    // Joined last, so that the settings are complete before a measurement pass can reach this run.
    joinPacedSharedThread(*this, "NIST Measurement", lowestPriority, nist14MeasurementPass, awaitSampledSeconds);
}

void CsuNist14App::WriteAppCfg(TubeFileSet& files)
{
    WriteSettingsFile(files, ownBlockVersion, nist_);
}

void CsuNist14App::WriteAppData(TubeFileSet& files)
{
    // The properties are kept across a restart, so the first period after it can still take its
    // exponent and viscosity from them.
    WriteDataFiles(files, ownBlockVersion, nistResults_);
}

void CsuNist14App::ClearCalcData()
{
    SuDpMeterRun::ClearCalcData();
    // Seconds already in the queue are not touched and will still be measured.
    nistResults_ = {};
}

bool CsuNist14App::SkipSecond(LocalSeconds now)
{
    struct Source {
        RegAddr address;
        UnitsRow unit; ///< of the run's row, into which a terminal's value is converted
    };
    // An input without a source counts as a good 0, not as a failed reading.
    const auto read = [](const Source& source) {
        return isNullRegAddr(source.address) ? StatusFloat{0, StatusFloat::good}
                                             : readInUnitOf(source.address, source.unit);
    };
    Source pressure, temperature, dp;
    {
        // Each address is copied together with its unit row under one lock, so a value is not
        // converted by a unit set later.
        const AppLock lock(*this);
        pressure = {config_.pressure.source, GetUnitsRow(SuRow::staticPressure)};
        temperature = {config_.temperature.source, GetUnitsRow(SuRow::temperature)};
        dp = {settings_.dpSource, GetUnitsRow(SuRow::differentialPressure)};
    }
    // The sources are read without the run's lock, like the run's own registers by any other app.
    Nist14Second second{.time = now, .temperature = read(temperature)};
    second.pressure = read(pressure);
    second.dp = read(dp);
    queue_.push(second);
    return true;
}

bool CsuNist14App::MeasureQueuedSecond()
{
    const std::optional<Nist14Queue::Taken> taken = queue_.pop();
    if (!taken)
        return false;
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
    // 32 ms.
    const u32 began = tickCount();
    // Must be set before `OnSecond`, whose reads of the pressure, temperature and differential are
    // answered from it.
    second_ = taken->second;
    OnSecond(second_.time);
    queue_.record(tickCount() - began, taken->depthBefore);
    return true;
}

StatusFloat CsuNist14App::ReadSource(TubeInput input, RegAddr)
{
    // The address is ignored because the value was already read from it when the second was
    // sampled.
    return input == TubeInput::Pressure ? second_.pressure : second_.temperature;
}

float CsuNist14App::ExtensionOf(float dp, float, float) const
{
    // A differential of 100 mbar gives an extension of 10.
    return std::sqrt(units_.dp(dp));
}

/// The pass follows that of "Flow Measurement" in the same tick, so it finds the second that was just sampled, and in
/// lockstep no other is sampled until it is done.
void nist14MeasurementPass(const AppGroup& runs)
{
    for (bool measured = true; measured;) {
        measured = false;
        // The `|=` calls every run even after one has measured. With three seconds in run A and
        // one in run B the order is A, B, A, A, and a round that finds nothing ends the pass.
        runs.forEach<CsuNist14App>([&](CsuNist14App& run) { measured |= run.MeasureQueuedSecond(); });
    }
}

} // namespace qd
