/*
 * Builds the byte, word and long arrays of a run and puts them together with its other arrays into
 * one register map. The map is shared by the runs: a row describes a place within a run, and its
 * functions get the run they act on as an argument. A write passes a row's checks and adjustments,
 * or goes to a function of the run that does the work itself. Several commands only raise request
 * flags in the run's data, which are acted on later.
 */
#include "measurement/TubeRegisterTables.h"

#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "measurement/TubeLogs.h"
#include "qdCommon/Time.h"

#include <algorithm>

/// \file
/// Arrays 0, 1 and 2: the whole numbers.

namespace qd {
namespace {

using C = TubeConfig;
using D = TubeData;
using Calc = TubeCalcSettings;
using E = TubeEvent;

// Reads register 0.3 of each measurement slot through the register interface, this run's own slot
// included.
u8 countHoldingRuns(CtubeApp& run)
{
    // Lives to the end of the function, so it covers each access to the other runs in the loop.
    const AppUnlock unlock(run);
    u8 count = 0;
    // The comparison makes each run count once, whatever its register holds: values 1, 0 and 5 in
    // three runs give 2.
    for (const u8 slot : slotsIn(AppCategory::Measurement))
        count += regU8({slot, TubeRegister::holdAnalogValues.array, TubeRegister::holdAnalogValues.index}) != 0;
    return count;
}

// Passes the byte on as it is, so 0 releases and any other value holds. It goes through register
// 0.3 of each run, where that row's own check applies: a run held for an input failure does not
// take the 0. Reading 0.54 afterwards tells how many are still held.
void holdAllRuns(CtubeApp& run, u8 hold)
{
    const AppUnlock unlock(run);
    writeRegisterOnMeasurementApps(TubeRegister::holdAnalogValues.array, TubeRegister::holdAnalogValues.index,
                                   bytesOf(hold));
}

} // namespace

const RegisterMap& CtubeApp::Registers() const
{
    // Built at the first call and kept for the life of the program; the language makes sure that
    // this happens once, even with several threads. Nothing in the rows may therefore depend on
    // the run that happened to call first.
    static const RegisterMap map = [] {
        using T = TubeRegisterTables;
        RegisterMap all({T::bytes(), T::words(), T::longs(), T::floats(), T::references(), T::texts()});
        // These three give several arrays each, so they are joined one group at a time, each step
        // making a new map from the old one and the group.
        for (auto* const arrays : {T::gasFactors, T::records, T::recordFields})
            all = RegisterMap(all, arrays());
        // Comes last so that it reaches the rows of each array joined above. Arrays added after
        // this step would lack both the settings notice and the notification that follows the
        // unlock.
        return std::move(all.thenEvery(&CtubeApp::SettingsWritten).afterUnlockEvery(&CtubeApp::NotifyAfterWrite));
    }();
    return map;
}

// Shows one bit of the configuration's options as a register of its own, so options can be written
// separately without a caller having to read and merge the whole word.
RegisterRow TubeRegisterTables::option(u32 index, std::string name, TubeOption bit, TubeEvent event)
{
    // Any value other than 0 sets the bit: 2 or 255 counts as 1.
    const auto asBit = [](CtubeApp&, u8 value) { return value != 0; };
    return reg(index, std::move(name), config()[&C::options]).bits(bit).adjusts(asBit).logs(event);
}

// Reads the configured number, but a write goes to ResizeRecordFile, whose result decides its
// outcome. The event is handed over with the new number instead of being set on the row, as
// storing the number alone would leave the file at its old size.
RegisterRow TubeRegisterTables::capacity(u32 index, std::string name, TubeFile log, TubeEvent event)
{
    return reg(index, std::move(name), config()[capacityOf(log)]).writes([=](CtubeApp& run, u16 records) {
        return run.ResizeRecordFile(log, records, event);
    });
}

void TubeRegisterTables::startDpCheck(CtubeApp& run)
{
    // The command is a different register for the two families of meter, though both take the
    // value 1.
    constexpr OwnRegister ofOrifice{6, 5}, ofCone{6, 10};
    using enum AppType;
    const AppType type = run.GetType();
    // Run types named in neither branch have no such command, and the write then does nothing.
    if (type == DpRun4 || type == OrificeRun || type == NozzleRun)
        run.WriteOwn(ofOrifice, u8{1});
    else if (type == DpRun23 || type == ConeRun)
        run.WriteOwn(ofCone, u8{1});
}

// clang-format off
std::vector<RegisterRow> TubeRegisterTables::methodBytes()
{
    const auto density = config()[&C::density];
    // The Fb request is raised while the value is being adjusted, so it is already in place when
    // the recalculation that the row carries begins. Written is added to whatever factors were
    // sent, even none.
    const auto markWritten = [](CtubeApp& run, Flags<Factor1985> factors) {
        run.data_.requests.recalculateFb = 1;
        return factors | Factor1985::Written;
    };
    // A method that the run does not offer is taken and flagged when it measures; a number that names no method at
    // all is refused.
    const auto existsAndKeepsDetail = [](CtubeApp& run, FpvMethod method) {
        using enum FpvMethod;
        // The accepted numbers are listed one by one, so a method added to the enumeration stays
        // refused until it is added here.
        constexpr FpvMethod named[] = {Nx19Fixed, Nx19Auto,  Nx19Gcn,        Nx19Gcnm, Aga8GrossByHeatingValue,
                                       Aga8Gross, Aga8Detail, Iso12213Detail, Nist14,   Sgerg88};
        // The method in force before the write, needed to tell whether the write would leave AGA-8
        // detail.
        const FpvMethod now = run.config_.calc.fpvMethod;
        // While a density needs AGA-8 detail, that method can be written again but not left: from
        // Aga8Detail, Nx19Auto is refused and Aga8Detail accepted. When the present method is
        // another one, say Sgerg88, each listed method is accepted.
        return std::ranges::count(named, method) > 0 &&
               (method == now || now != Aga8Detail || !run.config_.density.needsAga8Detail());
    };
    // The counterpart of the check above: choosing AGA-8 detail for a density also moves the
    // compressibility method there, so the two agree. It works one way only; going back to another
    // density source leaves the method as it is.
    const auto densitySource = [](u32 index, std::string name, const Place<DensitySource>& source, TubeEvent event) {
        return recalculating(reg(index, std::move(name), source).adjusts([](CtubeApp& run, DensitySource value) {
            // The method changes before the new source is returned for storing, and has its own
            // event besides that of the source.
            if (value == DensitySource::Aga8Detail)
                run.ChangeSetting(run.config_.calc.fpvMethod, FpvMethod::Aga8Detail, E::FpvMethod);
            return value;
        }), event);
    };
    // Only the value 1 selects a method. Writing 0 afterwards does not bring back the earlier one.
    const auto selectNx19 = [](CtubeApp& run) {
        if (run.data_.extendedCharacterization != 1)
            return;
        run.ChangeSetting(run.config_.calc.fpvMethod, FpvMethod::Nx19Auto, E::FpvMethod);
        // This row is not wrapped in recalculating, so the change is flagged here for the
        // calculation to notice.
        run.data_.calc.settingsChanged = 1;
    };
    // Rows wrapped in recalculating bear directly on the coefficients. The calculation method goes
    // to WriteCalcMethod instead of being stored by the row. Register 73 is worked out from the
    // method at each read, so it cannot disagree with register 9.
    return {
        recalculating(reg(TubeRegister::factors1985.index, "AGA-3 1985 factors in use", calc()[&Calc::factors1985]).adjusts(markWritten), E::Factors1985),
        recalculating(reg(TubeRegister::options1992.index, "AGA-3 1992 options", calc()[&Calc::options1992]), E::Options1992),
        recalculating(reg(TubeRegister::factors1992.index, "AGA-3 1992 factors in use", calc()[&Calc::factors1992]), E::Factors1992),
        reg(TubeRegister::calcMethod.index, "Calculation method", calc()[&Calc::method]).writes(&CtubeApp::WriteCalcMethod),
        reg(TubeRegister::unitSystem.index, "Unit system of the equations", calc()[&Calc::unitSystem]).within(0, static_cast<int>(UnitSystem::Si)),
        reg(TubeRegister::unitVariant.index, "Unit variant", calc()[&Calc::unitVariant]),
        recalculating(reg(TubeRegister::fpvMethod.index, "Compressibility method", calc()[&Calc::fpvMethod]).accepts(existsAndKeepsDetail), E::FpvMethod),
        option(TubeRegister::squareRootAverages.index, "Square-root averages", TubeOption::SquareRootAverages, E::SquareRootAverages),
        reg(TubeRegister::extendedCharacterization.index, "Extended characterization record", data()[&D::extendedCharacterization])
            .logs(E::ExtendedCharacterization).onChange(selectNx19),
        recalculating(reg(15, "Use the fixed water content", calc()[&Calc::useFixedWaterContent]), E::UseFixedWaterContent),
        recalculating(reg(TubeRegister::logGaugePressure.index, "Log gauge pressures", calc()[&Calc::logGaugePressure]), E::LogGaugePressure),
        reg(71, "2012 methods permitted", config()[&C::allow2012Methods]).readOnly(),
        reg(72, "Second 2012 condition", config()[&C::condition2012]).readOnly(),
        reg(73, "The method is a 2012 one").reads([](CtubeApp& run) { return is2012Method(run.config_.calc.method); }),
        densitySource(74, "Base density source: 0 relative density, 1 AGA-8 detail, 2 user",
                      density[&TubeDensitySettings::baseSource], E::BaseDensitySource),
        densitySource(75, "Flowing density source: as the base density's, or 3 live",
                      density[&TubeDensitySettings::flowingSource], E::FlowingDensitySource),
    };
}

// Settings come from the configuration and states from the running data, so delays and options lie
// apart from outputs and commands although their registers alternate. The contacts are numbered
// from 1 in the names and from 0 in the subscripts. Registers 52 and 53 are a byte view of the
// option words at 1.10 and 1.11: a write to 0.52 also changes what 1.10 reads.
std::vector<RegisterRow> TubeRegisterTables::contactBytes()
{
    const auto settings = config()[&C::contacts];
    const auto states = data()[&D::contacts];
    return {
        reg(43, "Contact 1 reopen delay", settings[0][&ContactSettings::reopenDelay]).unit("s"),
        reg(44, "Contact 1 output", states[0][&ContactState::output]).readOnly(),
        reg(TubeRegister::contactCommands[0].index, "Contact 1 command: 0 trip, 1 clear", states[0][&ContactState::command]),
        reg(46, "Contact 2 reopen delay", settings[1][&ContactSettings::reopenDelay]).unit("s"),
        reg(47, "Contact 2 output", states[1][&ContactState::output]).readOnly(),
        reg(TubeRegister::contactCommands[1].index, "Contact 2 command: 0 trip, 1 clear", states[1][&ContactState::command]),
        reg(49, "No flow when the input is: 1 closed, 2 open", config()[&C::noFlowAction]).logs(E::NoFlowAction),
        reg(50, "No-flow state").reads(&CtubeApp::GetNoFlowState),
        regs(52, 2, "Contact options, low byte", settings.each()[&ContactSettings::options].as<u8>()),
    };
}

// Combines three groups of rows into one array, so an index may be used only once across all of
// them. A new row must be checked against the method and contact groups as well as the list here.
RegisterArray TubeRegisterTables::bytes()
{
    const auto sources = config()[&C::itemSources];
    const auto requests = data()[&D::requests];
    // Makes the action for a row from the request it is to raise. For the log reset it sets
    // resetLog and forceClose to 1; the period is not closed within the write. Both flags are
    // needed, one to ask for the closing and one to tell its reason.
    const auto closeFor = [](u8 PeriodRequests::*request) {
        return [request](CtubeApp& run) { run.data_.requests.*request = run.data_.requests.forceClose = 1; };
    };
    // A hold can be set at any time, but 0 is refused while the run is held for an input failure,
    // so a manual release cannot lift that hold. With inputFailureHold at 1, writing 1 is accepted
    // and writing 0 is not.
    const auto mayChangeHold = [](CtubeApp& run, u8 hold) { return hold != 0 || !run.data_.inputFailureHold; };
    const auto collect = [](CtubeApp& run) {
        // Can be read back at register 1.12, where it is read-only.
        run.data_.collectionMark = 100;
        // The command has no old and new value to record, so the event's own code stands in all
        // three arguments.
        run.LogRegisterChange(E::EventsCollected, E::EventsCollected, E::EventsCollected);
    };
    // The rows need not be in order of index, as each carries its own. The array must be number 0,
    // since code elsewhere reaches these registers through constants with that array.
    return registerArray<u8>(TubeArray::States, "Settings, states and commands", joined({methodBytes(), contactBytes(), {
        reg(TubeRegister::contractHour.index, "Contract hour", config()[&C::contractHour]).within(0, 23).logs(E::ContractHour)
            .onChange(closeFor(&PeriodRequests::contractHourChanged)),
        reg(TubeRegister::resetVolume.index, "Reset the volume").runs(closeFor(&PeriodRequests::resetVolume)),
        reg(TubeRegister::resetLog.index, "Close the log period").runs(closeFor(&PeriodRequests::resetLog)),
        reg(TubeRegister::holdAnalogValues.index, "Hold the analog values", data()[&D::holdAnalogValues]).accepts(mayChangeHold).logs(E::HoldAnalogValues),
        reg(4, "Failed inputs", data()[&D::inputFaults]).readOnly(),
        reg(5, "Status byte", data()[&D::status8]).readOnly(),
        reg(16, "Source of the relative density", sources[AnalysisItem::RelativeDensity]),
        reg(17, "Source of the heating value", sources[AnalysisItem::HeatingValue]),
        regs(18, gasComponentCount, "Source of each component: 0 fixed, 1 analyser, 2 protocol; +16 fixed on error", sources.each()),
        reg(39, "Kind of live-analysis record", data()[&D::live][&LiveAnalysisBlock::recordKind]),
        reg(40, "Calculation disabled", requests[&PeriodRequests::calculationDisabled]),
        reg(41, "Analyser stream: 0 none, 1 to 4", config()[&C::streamNumber]).then(&CtubeApp::UpdateStreamSource),
        reg(TubeRegister::unitOptions.index, "Volume and rate units", config()[&C::unitOptions]),
        reg(TubeRegister::eventsCollected.index, "Event log collected").runs(collect),
        reg(54, "Hold all runs; reads how many are held").reads(countHoldingRuns).writes(holdAllRuns),
        option(55, "The static pressure is a gauge pressure", TubeOption::GaugePressure, E::GaugeDevice),
        reg(56, "Input failure before a hold", config()[&C::inputFailureDelay]).unit("s"),
        reg(57, "Input failure counter", data()[&D::inputFailureCounter]).unit("s").readOnly(),
        reg(58, "A calculation period has ended", data()[&D::calcPeriodDone]),
        reg(59, "A log period has ended", data()[&D::logPeriodDone]),
        reg(60, "A daily record has begun", data()[&D::dayStarted]),
        reg(61, "Saving inhibited", data()[&D::savingInhibited]),
        reg(62, "Record file status", data()[&D::status292]).readOnly(),
        reg(63, "File debug options", data()[&D::debug]),
        reg(65, "Record a DP check under pressure").runs(startDpCheck),
        reg(66, "Slot of the analyser app", config()[&C::analysisSourceSlot]).logs(E::StreamSource),
        reg(67, "Count missed seconds", config()[&C::countMissedSeconds]),
        option(68, "Use the fixed pressure on error", TubeOption::FixedPressureOnError, E::FixedPressureOnError),
        option(69, "Use the fixed temperature on error", TubeOption::FixedTemperatureOnError, E::FixedTemperatureOnError),
        reg(70, "Held for an input failure", data()[&D::inputFailureHold]).readOnly(),
        reg(76, "Reset the pass statistics").runs(&CtubeApp::ResetPassStatistics),
        reg(TubeRegister::analysisState.index, "Analysis state: bit 0 the first analysis accepted")
            .reads([](CtubeApp& run) { return run.data_.live.flags.word; }),
        reg(TubeRegister::carryWholeUnits.index, "Closed log periods keep whole units and carry the rest", config()[&C::wholeVolumes]),
    }}));
}

// Combines limits that a caller can read before writing with settings and status words. The masks
// of offered values are read-only, and the capacities go through a resize of their file. A change
// to the stream or analyser identifier, like one to the stream number in array 0, has the stream
// source updated, so the three stay in step.
RegisterArray TubeRegisterTables::words()
{
    // The masks are running data, not configuration, so they tell what this run offers at present.
    const auto allowed = data()[&D::allowed];
    return registerArray<u16>(TubeArray::Periods, "Periods, capacities and status words", {
        reg(0, "Meter kinds offered", allowed[&AllowedValueMasks::meterKinds]).readOnly(),
        reg(1, "Calculation methods offered", allowed[&AllowedValueMasks::calcMethods]).readOnly(),
        reg(2, "Unit systems offered", allowed[&AllowedValueMasks::unitSystems]).readOnly(),
        reg(3, "Unit variants offered", allowed[&AllowedValueMasks::unitVariants]).readOnly(),
        reg(4, "Compressibility methods offered", allowed[&AllowedValueMasks::fpvMethods]).readOnly(),
        reg(5, "Live-analysis period", config()[&C::analysisPeriod]).unit("s").logs(E::AnalysisPeriod),
        // A period of 0 s would never end, and with it no log period: refused. Longer than the longest is cut to it.
        reg(TubeRegister::calcPeriod.index, "Calculation period", config()[&C::calcPeriod]).unit("s")
            .within(1, std::numeric_limits<u16>::max()).writes(&CtubeApp::WriteCalcPeriod),
        capacity(TubeRegister::dailyCapacity.index, "Daily records kept", TubeFile::DailyRecords, E::DailyCapacity),
        capacity(TubeRegister::logCapacity.index, "Log records kept", TubeFile::LogRecords, E::LogCapacity),
        capacity(TubeRegister::eventCapacity.index, "Events kept", TubeFile::EventRecords, E::EventCapacity),
        regs(10, 2, "Contact options", config()[&C::contacts].each()[&ContactSettings::options].as<u16>()),
        reg(12, "Event collection mark", data()[&D::collectionMark]).readOnly(),
        reg(13, "Stream identifier", config()[&C::streamWord]).then(&CtubeApp::UpdateStreamSource),
        reg(14, "Analyser identifier", config()[&C::analyserId]).then(&CtubeApp::UpdateStreamSource),
        reg(15, "On an analysis error use: 0 the last good, 1 the fixed", config()[&C::fixedOnAnalysisError])
            .then(&CtubeApp::ApplyFixedOnAnalysisError),
        reg(TubeRegister::dailySequence.index, "Number of the running day's record", data()[&D::dailySequence]).readOnly(),
        reg(TubeRegister::logSequence.index, "Number of the running log period's record", data()[&D::logSequence]).readOnly(),
        reg(TubeRegister::eventSequence.index, "Number of the newest event", data()[&D::eventSequence]).readOnly(),
        reg(19, "Status of the primary input").reads(&CtubeApp::ReadMeterWordRegister),
        reg(20, "Status of the static pressure", data()[&D::pressure][&PressureInput::status]).readOnly(),
        reg(21, "Status of the temperature", data()[&D::temperature][&TemperatureInput::status]).readOnly(),
        reg(22, "Status of the primary input").reads(&CtubeApp::ReadMeterWordRegister),
        reg(23, "Status of the flow rate", data()[&D::flow][&FlowOfSecond::status]).readOnly(),
        reg(TubeRegister::revisionTag.index, "Software revision, two characters").reads([](CtubeApp& run) {
            // Exactly two characters are read, with no search for a closing zero.
            const char* code = run.data_.revision.code;
            // The first character takes the low byte: 'A' and 'B', 0x41 and 0x42, give 0x4241. The
            // casts to u8 come first because a signed char above 0x7F would extend its sign and
            // overwrite the other character's byte.
            return static_cast<u16>(static_cast<u8>(code[0]) | static_cast<u8>(code[1]) << 8);
        }),
        reg(TubeRegister::revisionFlags.index, "Flags kept with the software revision").reads([](CtubeApp& run) {
            // The flags take the low byte and the spare byte the high one: flags 3 and spare 1
            // read as 259.
            return static_cast<u16>(run.data_.revision.flags.word | run.data_.revision.spare << 8);
        }),
    });
}

// Combines times, which are seconds since 1970, with periods in seconds and pass figures in
// milliseconds, so the unit on a row matters. Rows with named indices must stay clear of the plain
// numbers used here, which are 1, 2 and 4 to 18.
RegisterArray TubeRegisterTables::longs()
{
    using Figure = PassStatistics::Figure;
    // The duration of a pass and its start within the second are kept as separate figures, each
    // with its last, smallest and largest value. Register 0.76 resets them.
    const auto duration = place(&CtubeApp::statistics_)[&PassStatistics::duration];
    const auto phase = place(&CtubeApp::statistics_)[&PassStatistics::phase];
    const auto test = place(&CtubeApp::testLog_);
    // A period out of range is cut to the nearest limit, not refused, so a caller must read it
    // back to know what was stored. 100000 s becomes 86400 s, one day. A write of 0 becomes the
    // shortest log period, but stays 0 while the test log is on.
    const auto limitLogPeriod = [](CtubeApp& run, u32 seconds) {
        // The limit is chosen at each write, because the test log can be turned on and off through
        // register 16. The lambda returns a copy, which matters as clamp itself gives a reference
        // that may be to a temporary.
        return std::clamp(seconds, run.testLog_.on ? 0 : shortestLogPeriod, secondsPerDay);
    };
    // The hold timeout is for all runs, so its write goes to WriteHoldTimeout instead of being
    // stored in this run alone. The time left at register 13 is the countdown itself, and a write
    // there changes the running hold.
    return registerArray<u32>(TubeArray::Times, "Times and counters", {
        reg(TubeRegister::logPeriod.index, "Log period", config()[&C::logPeriod]).unit("s").adjusts(limitLogPeriod).logs(E::LogPeriod),
        reg(1, "Time of the last live analysis", data()[&D::lastAnalysisTaken]).unit("s since 1970"),
        reg(2, "Time of the last analysis value written", data()[&D::lastAnalysisValue]).unit("s since 1970"),
        reg(TubeRegister::lastContractHour.index, "Time of the last contract hour", data()[&D::lastDayRoll]).unit("s since 1970").readOnly(),
        reg(TubeRegister::logPeriodStart.index, "Start of the running log period", data()[&D::logStart]).unit("s since 1970").readOnly(),
        reg(4, "Missed seconds", data()[&D::missed][&MissedSeconds::total]).readOnly(),
        reg(5, "Time of the last missed second", data()[&D::missed][&MissedSeconds::lastTime]).unit("s since 1970").readOnly(),
        reg(6, "Last pass over all runs", duration[&Figure::last]).unit("ms"),
        reg(7, "Shortest pass", duration[&Figure::smallest]).unit("ms"),
        reg(8, "Longest pass", duration[&Figure::largest]).unit("ms"),
        reg(9, "Start of the last pass within its second", phase[&Figure::last]).unit("ms"),
        reg(10, "Earliest start", phase[&Figure::smallest]).unit("ms"),
        reg(11, "Latest start", phase[&Figure::largest]).unit("ms"),
        reg(12, "Longest hold, for all runs", config()[&C::holdTimeout]).unit("s").writes(&CtubeApp::WriteHoldTimeout),
        reg(13, "Hold time left", place(&CtubeApp::holdTimer_)[&HoldAnalogTimer::countdown]).unit("s"),
        reg(14, "Test log: days to run", test[&TestLog::daysToRun]).logs(E::TestDays),
        reg(15, "Test log: days counted", test[&TestLog::days]),
        reg(16, "Test log on", test[&TestLog::on]).logs(E::TestLog),
        reg(17, "Test log: periods counted", test[&TestLog::periods]),
        reg(18, "Test log: day due", test[&TestLog::dayDue]).readOnly(),
    });
}
// clang-format on

} // namespace qd
