/*
 * Answers the web app's requests about meter runs by reading and writing registers. Values of past
 * records come from a fixed set of arrays: a table gives the text form and first index of each,
 * and the loops stop where the text would outgrow its capacity. Calibration takes another path: a
 * run's input is followed to the I/O point that feeds it, and from there to the point's parameters
 * or to the register that takes a batch calibration. A step that finds no target passes on an
 * empty optional, which reaches the caller as nothing or as false.
 */
#include "devices/transmitters/JmtRegisters.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "io/IoRegisters.h"
#include "measurement/IoPoints.h"
#include "measurement/MeterResults.h"
#include "measurement/TubeRegisters.h"
#include "measurement/TubeRequests.h"
#include "web/WebApp.h"

#include <algorithm>
#include <fmt/format.h>

namespace qd {
namespace {

// Where the apps of the inputs take a batch calibration.
constexpr u8 ioCalibrationArray = IoRegister::CalibrationBatches;
constexpr u8 transmitterCalibrationArray = JmtArray::calibrations;
constexpr u8 onboardInputArray = IoRegister::AnalogInputs;
constexpr u16 onboardInputs = IoRegister::analogInputCount;
constexpr u8 firstAnalogModuleArray = 112;
constexpr u8 lastAnalogModuleArray = 127;
constexpr u32 arraysPerModule = 2;
constexpr u32 channelsPerModule = 8;
constexpr u8 firstIoPointArray = 64;
constexpr u8 lastIoPointArray = 207;

template <class T>
std::string formatRecordValue(ConstBytes value)
{
    // Floats are written in fixed notation with six decimals, so 1.5 reads "1.500000" and no
    // exponent appears.
    return fmt::format(std::is_floating_point_v<T> ? fmt::runtime("{:f}") : fmt::runtime("{}"), load<T>(value));
}

/// Arrays that hold one field of each of a run's records.
struct RecordColumns {
    // Both ends belong to the range, so a row relies on every array number from one to the other
    // holding the same value type.
    u32 firstArray, lastArray;
    // Added to the record's number to get the register index: the daily rows start at 1, so their
    // index 0 is never listed.
    u32 firstIndex;
    std::string (*format)(ConstBytes);
};

using namespace TubeArray;
constexpr RecordColumns recordColumns[] = {
    {LogPressureByAge, LogTemperatureByAge, 0, formatRecordValue<float>},
    {LogMeterValueByAge, LogEnergyByAge, 0, formatRecordValue<float>},
    {LogFlowSecondsByAge, LogSecondsByAge, 0, formatRecordValue<u16>},
    {LogAlarmsByAge, LogAlarmsByAge, 0, formatRecordValue<s32>},
    {DayPressureByAge, DayTemperatureByAge, 1, formatRecordValue<float>},
    {DayMeterValueByAge, DayEnergyByAge, 1, formatRecordValue<float>},
    {DayFlowSecondsByAge, DayAlarmsByAge, 1, formatRecordValue<s32>},
};
/// Read whole, not as values. The one between the daily columns is no run's, and reads as nothing.
constexpr u32 otherRecordArrays[] = {DayIndicatedVolumeByAge, DayTemperatureByAge + 1, DayStartByAge};

const RecordColumns* findColumns(u32 array)
{
    const RecordColumns* found = std::ranges::find_if(recordColumns, [&](const RecordColumns& columns) {
        return array >= columns.firstArray && array <= columns.lastArray;
    });
    return found == std::end(recordColumns) ? nullptr : found;
}

bool isMeterRun(u32 slot)
{
    return isInCategory(getAppType(slot), AppCategory::Measurement);
}

/// What one run's values may take of the answer for all runs.
constexpr size_t runTextCapacity = 4096;

/// The newest of `count` values whose text, joined by commas, is shorter than `capacity`. Each costs a read of the
/// run's record file, so the reads end where the text is full: the largest count asks no more of the device than its
/// answer can hold.
std::vector<std::string> newestValues(u32 slot, u32 array, const RecordColumns& columns, u16 count, size_t capacity)
{
    std::vector<std::string> values;
    size_t size = 0;
    for (u32 record = 0; record < count; ++record) {
        std::string value = columns.format(CqdwebApp::ReadTubeRecordRegister(slot, array, columns.firstIndex + record));
        // The comma before each value but the first is counted too. With a capacity of 8 and
        // values of three digits the size goes 3, 7, 11: two values are kept, and the third is
        // read but dropped.
        size += value.size() + (record > 0 ? 1 : 0);
        if (size >= capacity)
            break;
        values.push_back(std::move(value));
    }
    return values;
}

/// The I/O point that feeds one of a run's inputs. Nothing when it is fed from elsewhere.
std::optional<RegAddr> findInputPoint(u32 slot, MeterInput input)
{
    // Indexed by the value of `MeterInput`, so the order here must follow that enumeration.
    constexpr AppRegister sourceOfInput[] = {DpRegister::differentialPressureInput, MeterInputs::staticPressure,
                                             MeterInputs::temperature};
    const auto selector = static_cast<size_t>(input);
    if (!isMeterRun(slot) || selector >= std::size(sourceOfInput) ||
        (input == MeterInput::DifferentialPressure && CqdwebApp::IsLinearMeter(getAppType(slot))))
        return std::nullopt;
    RegAddr point{};
    readRegister(sourceOfInput[selector].in(slot), writableBytesOf(point));
    // Any one of three signs makes it an I/O point: a float with status, an array of a transmitter
    // app, or an array number from 64 to 207.
    const bool isIoPoint = getRegisterType(point.app, point.array) == RegTypeSTATUSFLOAT ||
                           getAppType(point.app) == AppType::Transmitters ||
                           (point.array >= firstIoPointArray && point.array <= lastIoPointArray);
    return isIoPoint && !isNullRegAddr(point) ? std::optional(point) : std::nullopt;
}

std::optional<RegAddr> findPointParameter(u32 slot, MeterInput input, u32 parameter)
{
    const auto point = findInputPoint(slot, input);
    // Array 0 stands for a point without parameters, and also for no point at all, so one test
    // covers both.
    const u8 array = point ? getIoPointParamArray(*point) : 0;
    if (array == 0)
        return std::nullopt;
    return RegAddr(point->app, array, getIoPointParamIndex(*point, parameter));
}

// Takes an empty address and gives nothing for it, so a look-up can be passed in unchecked.
std::optional<float> readFloat(std::optional<RegAddr> address)
{
    RegValueBuffer value{};
    return address && readRegister(*address, value) ? std::optional(load<float>(value)) : std::nullopt;
}

std::optional<RegAddr> calibrationRegisterOf(RegAddr point)
{
    if (getAppType(point.app) == AppType::Transmitters)
        return RegAddr(point.app, transmitterCalibrationArray, point.index);
    if (getAppType(point.app) != AppType::Io)
        return std::nullopt;
    if (point.array == onboardInputArray && point.index < onboardInputs)
        return RegAddr(point.app, ioCalibrationArray, point.index);
    if (point.array < firstAnalogModuleArray || point.array > lastAnalogModuleArray)
        return std::nullopt;
    // Each module takes two arrays, and modules count from 1: arrays 112 and 113 give module 1 and
    // index 8, 114 and 115 give module 2 and index 16, and 127 gives module 8 and index 64.
    const u32 module = (point.array - firstAnalogModuleArray) / arraysPerModule + 1;
    // All points of a module share this one register. Which point is meant shows only in the
    // address that `WriteBatchCalibration` puts into the record.
    return RegAddr(point.app, ioCalibrationArray, module * channelsPerModule);
}

} // namespace

AppType CqdwebApp::GetAppType(u32 slot)
{
    return getAppType(slot);
}

bool CqdwebApp::IsLinearMeter(AppType type)
{
    return isInCategory(type, AppCategory::Linear);
}

bool CqdwebApp::WriteCalibrationChecks(u32 slot, CalibrationChecksRequest& request)
{
    return isMeterRun(slot) && requestRegister(slot, TubeArray::CalibrationChecks, 0, request);
}

bool CqdwebApp::WriteBatchCalibration(u32 slot, BatchCalibration record)
{
    const auto point = findInputPoint(slot, record.input);
    const auto target = point ? calibrationRegisterOf(*point) : std::nullopt;
    if (!target)
        return false;
    // The record is the function's own copy, so the caller's stays as it was. The address is that
    // of the I/O point, not of the run or of the register written to.
    record.app = point->app;
    record.array = point->array;
    record.index = point->index;
    record.flags |= BatchCalibration::hasAddress;
    return writeRegister(*target, bytesOf(record));
}

std::optional<std::string> CqdwebApp::GetTubeCalibrationValue(u32 slot, MeterInput input, u32 parameter)
{
    const auto value = readFloat(findPointParameter(slot, input, parameter));
    return value ? std::optional(fmt::format("{:f}", *value)) : std::nullopt;
}

bool CqdwebApp::SetTubeCalibrationValue(u32 slot, MeterInput input, u32 parameter, float value)
{
    const auto address = findPointParameter(slot, input, parameter);
    const auto current = readFloat(address);
    // A value that is already there counts as success without a write, and one that cannot be read
    // is not written either. `current` is set only when `address` is, which is why `address` is
    // used here without its own test.
    return current && (*current == value || writeRegisterV(address->app, address->array, address->index, value));
}

RegValueBuffer CqdwebApp::ReadTubeRecordRegister(u32 slot, u32 array, u32 index)
{
    RegValueBuffer value{};
    // Other arrays, and slots without a meter run, are not read at all: the caller gets the zeroed
    // buffer and cannot tell it from a record of zeros.
    if (isMeterRun(slot) && (findColumns(array) || std::ranges::count(otherRecordArrays, array) > 0))
        readRegister(slot, array, index, value);
    return value;
}

std::optional<std::string> CqdwebApp::GetTubeRecordValues(u32 slot, u32 array, u16 count, size_t capacity)
{
    const RecordColumns* columns = findColumns(array);
    if (!isMeterRun(slot) || !columns || count == 0)
        return std::nullopt;
    // When not even the first value fits, the answer is an empty text, whereas a wrong slot or
    // array or a count of 0 gives nothing.
    return fmt::format("{}", fmt::join(newestValues(slot, array, *columns, count, capacity), ","));
}

std::optional<std::string> CqdwebApp::GetAllTubesRecordValues(u32 array, u16 count, size_t capacity)
{
    const RecordColumns* columns = findColumns(array);
    std::vector<std::pair<u8, std::vector<std::string>>> runs;
    // An unknown array or a count of 0 leaves `runs` empty, which ends below as no answer.
    for (const u8 slot : slotsIn(AppCategory::Measurement))
        if (columns && count > 0 && isMeterRun(slot))
            runs.emplace_back(slot, newestValues(slot, array, *columns, count, runTextCapacity));

    // The page splits the answer by the count, so every run shows as many values as all of them can.
    size_t size = runs.size() - 1;
    // The size starts with what is there before any value: the commas between runs and the slot
    // numbers. Without runs the subtraction above wraps around, but the size is then never used.
    for (const auto& [slot, values] : runs)
        size += fmt::formatted_size("{}", slot);
    size_t shown = 0;
    while (!runs.empty()) {
        // Each round adds one more value, with its comma, for every run. A run that has no more
        // values adds the whole capacity instead, which ends the loop for all of them.
        for (const auto& [slot, values] : runs)
            size += shown < values.size() ? values[shown].size() + 1 : capacity;
        // `shown` grows only after the round has fitted. For slots 7 and 12 with values of three
        // digits and a capacity of 20, the size goes from 4 to 12 to 20: one value each is shown,
        // as "7,900,12,900".
        if (size >= capacity)
            break;
        ++shown;
    }
    if (shown == 0)
        return std::nullopt;
    std::vector<std::string> texts;
    for (const auto& [slot, values] : runs)
        texts.push_back(fmt::format("{},{}", slot, fmt::join(values.begin(), values.begin() + shown, ",")));
    return fmt::format("{}", fmt::join(texts, ","));
}

} // namespace qd
