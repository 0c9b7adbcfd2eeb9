/*
 * Builds the register arrays through which a run's stored records, single fields of them and its
 * gas factors are read and written. The small templates at the top turn a build or an apply
 * function into a read or write of bytes, and records() lists their results beside those of
 * wholeRecords(). The rows hold functions, not data: an access brings its run along and goes to
 * that run's rings or gas factors at that moment. What a function needs besides the run, such as a
 * log or an array number, is captured by value while the table is built.
 */
#include "measurement/TubeRegisterTables.h"

#include "gasprops/gasfactors/GasFactors.h"
#include "measurement/TubeLogs.h"

/// \file
/// The arrays from 27 up: records, their fields by age, and the gas factors.

namespace qd {
namespace {

/// The size by which hosts know the arrays that take a typed request.
constexpr u32 requestSize = 12;

/// An array with a type and a size but no register of its own.
RegisterArray declared(u32 number, std::string name, u32 size)
{
    // The empty row list leaves the array without a read or write function here, so only its type
    // and size are known. Callers that pass 0 as the size add the real one with sizedBy().
    return {number, std::move(name), RegTypeRECORD, size, {}};
}

/// An array whose every index reads as `build(run)` or `build(run, index)`.
template <class Build>
RegisterArray builtRecord(u32 number, std::string name, Build build)
{
    using Record = typename table::Signature<Build>::Result;
    // The record type is taken from the signature of `build`, so the declared column and the bytes
    // that are stored follow the same struct.
    return registerColumn<Record>(number,
                                  anyReg(std::move(name)).readsBytes([build](CtubeApp& run, u32 index, Bytes to) {
                                      return store(to, table::call(build, run, index));
                                  }));
}

/// A row that hands a whole record to `apply`, which answers false to refuse it.
template <class Record, class Apply>
RegisterRow takesRecord(RegisterRow row, Apply apply)
{
    return row.writesBytes([apply](CtubeApp& run, ConstBytes from) {
        // The size is tested first, so a short write is refused before anything is loaded or
        // applied. A longer one is accepted, but only sizeof(Record) bytes are reported as taken;
        // 0 means refused. std::invoke lets `apply` be a lambda or a member function such as
        // ApplyCommandRecord.
        return from.size() >= sizeof(Record) && std::invoke(apply, run, load<Record>(from)) ? sizeof(Record) : 0;
    });
}

} // namespace

// Serves one log under two kinds of index: with `byAge` false the index is the record's own
// number, with true it is an age that SequenceByAge() first turns into that number.
RegisterArray TubeRegisterTables::wholeRecords(u32 number, std::string name, TubeFile log, bool byAge)
{
    // The name is copied here because it is needed again, and moved away, in the return below.
    RegisterRow row = anyReg(name).readsBytes([=](CtubeApp& run, u32 index, Bytes to) -> u32 {
        // The record size is asked of the run at each read, as runs can differ in it. A buffer
        // that is too small gets 0 bytes instead of a cut record, and a larger one is filled only
        // up to the record's size.
        const u16 size = run.Ring(log).recordSize();
        return to.size() < size
                   ? 0
                   : run.ReadRecordPart(log, byAge ? run.SequenceByAge(log, index) : index, to.first(size));
    });
    // No fixed size can be given for all runs, so the 0 is replaced by what recordSize() finds for
    // this log.
    return RegisterArray(number, std::move(name), RegTypeRECORD, 0, {std::move(row)}).sizedBy(recordSize(log));
}

// clang-format off
std::vector<RegisterArray> TubeRegisterTables::records()
{
    using namespace TubeArray;
    using enum TubeFile;
    // Answers true for any entry, so only a write shorter than the entry is refused.
    const auto logEntry = [](CtubeApp& run, const TubeEventEntry& entry) {
        run.LogRegisterChange(entry.code, entry.oldValue, entry.newValue);
        return true;
    };
    // Only version 0 of the record is understood; with another one nothing is written and the
    // write is refused. The registers are filled from the `values` member onward, so the fields
    // before it are not taken for analysis values.
    const auto takeAnalysis = [](CtubeApp& run, const TubeAnalysisDownload& record) {
        if (record.version == 0)
            run.WriteAnalysisRegisters(bytesOf(record).subspan(offsetof(TubeAnalysisDownload, values)));
        return record.version == 0;
    };
    const auto layout = [](CtubeApp& run, Bytes to) { return store(to, run.BuildLayoutRecord()); };
    // A write to the layout array stores nothing. It is accepted if the two version fields within
    // the written record agree, and refused otherwise.
    const auto isCurrent = [](CtubeApp&, const TubeLayoutRecord& record) { return record.version == record.currentVersion; };
    // The buffer carries data both ways: it holds the caller's query when the read begins, and the
    // answer is stored over it. The query must therefore be loaded before the store.
    const auto query = [](CtubeApp& run, Bytes value) {
        return store(value, run.QueryRecordIndex(load<RecordIndexQuery>(value)));
    };
    return {
        registerArray<float>(10, "Analysis of the last calculation", {}),
        declared(TubeArray::InputCalibration, "Calibration of an input (in-process request)", requestSize),
        registerColumn<TubeEventEntry>(EventEntry, takesRecord<TubeEventEntry>(anyReg("Event to record"), logEntry)),
        builtRecord(ArchiveDescriptor, "Archive descriptor", &CtubeApp::BuildArchiveDescriptor),
        wholeRecords(Events, "Event by number", EventRecords, false),
        wholeRecords(Days, "Daily record by number", DailyRecords, false),
        wholeRecords(Logs, "Log record by number", LogRecords, false),
        registerColumn<TubeAnalysisDownload>(AnalysisDownload, takesRecord<TubeAnalysisDownload>(anyReg("Fixed analysis"), takeAnalysis)),
        registerColumn<TubeCommandRecord>(Commands, takesRecord<TubeCommandRecord>(anyReg("Commands"), &CtubeApp::ApplyCommandRecord)),
        registerColumn<TubeLayoutRecord>(Layout, takesRecord<TubeLayoutRecord>(anyReg("Layout of the logs").readsBytes(layout), isCurrent)),
        builtRecord(Status, "Status record", &CtubeApp::BuildStatusRecord),
        declared(DescribedEvents, "Events, for an upload", 0).sizedBy(recordSize(EventRecords)),
        declared(DescribedDays, "Daily records, for an upload", 0).sizedBy(recordSize(DailyRecords)),
        declared(DescribedLogs, "Log records, for an upload", 0).sizedBy(recordSize(LogRecords)),
        builtRecord(TubeArray::RecordFormat, "Format of the record array of that number", &CtubeApp::GetRecordFormat),
        declared(CalibrationChecks, "Calibration checks (in-process request)", requestSize),
        wholeRecords(LogsByAge, "Log record by age: 0 is the last closed one", LogRecords, true),
        wholeRecords(DaysByAge, "Daily record by age: 0 is the running day", DailyRecords, true),
        wholeRecords(EventsByAge, "Event by age: 0 is the newest", EventRecords, true),
        declared(Trends, "Trend files (in-process request)", CtrendApp::transferSize),
        declared(Upload, "Upload of records (in-process request)", requestSize),
        registerColumn<RecordIndexQuery>(IndexQuery, anyReg("Search for records").readsBytes(query)),
    };
}

// Each array picks one field out of the records by age, at its byte offset in the record struct.
// Since offsetof gives the offsets, they follow a change of the structs, but the type named for
// each array must still match the field.
std::vector<RegisterArray> TubeRegisterTables::recordFields()
{
    using Log = TubeLogRecord;
    using Day = TubeDailyRecord;
    constexpr TubeFile log = TubeFile::LogRecords, day = TubeFile::DailyRecords;
    // A byte offset written as a number, as the field is not taken from the TubeDailyRecord
    // struct. A float there fills bytes 121 to 124, so a record must have at least 125 bytes to
    // hold it.
    constexpr u32 indicatedVolumeOfLiquidDay = 121;
    return {
        // Only a class whose daily records are that long gives this array a type.
        recordField<float>(TubeArray::DayIndicatedVolumeByAge, "Day by age: indicated volume", day, indicatedVolumeOfLiquidDay).reportedAs(RegTypeInvalid),
        recordField<float>(TubeArray::LogPressureByAge, "Log by age: static pressure", log, offsetof(Log, pressure)),
        recordField<float>(TubeArray::LogMeterByAge, "Log by age: differential pressure or pulses", log, offsetof(Log, meterAverage)),
        recordField<float>(TubeArray::LogTemperatureByAge, "Log by age: temperature", log, offsetof(Log, temperature)),
        recordField<float>(TubeArray::LogMeterValueByAge, "Log by age: extension or uncorrected volume", log, offsetof(Log, meterValue)),
        recordField<float>(TubeArray::LogVolumeByAge, "Log by age: volume", log, offsetof(Log, volume)),
        recordField<float>(TubeArray::LogEnergyByAge, "Log by age: energy", log, offsetof(Log, energy)),
        recordField<u16>(TubeArray::LogFlowSecondsByAge, "Log by age: seconds with flow", log, offsetof(Log, flowSeconds)),
        recordField<u16>(TubeArray::LogSecondsByAge, "Log by age: seconds", log, offsetof(Log, periodSeconds)),
        recordField<u32>(TubeArray::LogAlarmsByAge, "Log by age: alarms", log, offsetof(Log, alarms), sizeof(AlarmBytes)),
        recordField<float>(TubeArray::DayPressureByAge, "Day by age: static pressure", day, offsetof(Day, pressure)),
        recordField<float>(TubeArray::DayMeterByAge, "Day by age: differential pressure or pulses", day, offsetof(Day, meter)),
        recordField<float>(TubeArray::DayTemperatureByAge, "Day by age: temperature", day, offsetof(Day, temperature)),
        recordField<float>(TubeArray::DayMeterValueByAge, "Day by age: extension or uncorrected volume", day, offsetof(Day, meterValue)),
        recordField<float>(TubeArray::DayVolumeByAge, "Day by age: volume", day, offsetof(Day, volume)),
        recordField<float>(TubeArray::DayEnergyByAge, "Day by age: energy", day, offsetof(Day, energy)),
        recordField<u32>(TubeArray::DayFlowSecondsByAge, "Day by age: seconds with flow", day, offsetof(Day, flowSeconds)),
        recordField<u32>(TubeArray::DaySecondsByAge, "Day by age: seconds", day, offsetof(Day, periodSeconds)),
        recordField<u32>(TubeArray::DayAlarmsByAge, "Day by age: alarms", day, offsetof(Day, alarms), sizeof(AlarmBytes)),
        recordField<u32>(TubeArray::DayStartByAge, "Day by age: start time", day, offsetof(Day, time)),
    };
}
// clang-format on

std::vector<RegisterArray> TubeRegisterTables::gasFactors()
{
    // The position in this list is the number of the array, so the order matters. Too many entries
    // would not compile, but missing ones would silently become zero.
    constexpr RegType types[CGasFactors::arrayCount] = {RegTypeSTRING, RegTypeUCHAR, RegTypeFLOAT, RegTypeFLOAT,
                                                        RegTypeFLOAT,  RegTypeFLOAT, RegTypeFLOAT, RegTypeUCHAR,
                                                        RegTypeFLOAT,  RegTypeSTRING};
    std::vector<RegisterArray> arrays;
    for (u8 array = 0; array < CGasFactors::arrayCount; ++array) {
        const std::string name = "Gas factors, array " + std::to_string(array);
        // One row answers all indexes of the array. The loop variable is captured by value, since
        // the function runs long after the loop has ended.
        RegisterRow row = anyReg(name).readsBytes([array](CtubeApp& run, u32 index, Bytes to) {
            return run.gasFactors_->ReadRegister(array, static_cast<u16>(index), to);
        });
        // Array 0 gets no write function; the others pass writes on to the gas factors, which
        // decide on them.
        if (array != 0)
            row.writesBytes([array](CtubeApp& run, u32 index, ConstBytes from) {
                return run.gasFactors_->WriteRegister(array, static_cast<u16>(index), from);
            });
        // The gas factors count their arrays from 0, while the run's table has them from
        // firstOwnerArray on: array 2 here becomes firstOwnerArray + 2 there.
        arrays.push_back(
            {u32{CGasFactors::firstOwnerArray} + array, name, types[array], regTypeWidth(types[array]), {row}});
    }
    return arrays;
}

} // namespace qd
