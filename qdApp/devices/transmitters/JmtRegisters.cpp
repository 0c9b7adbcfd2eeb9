/*
 * Builds the register map of the transmitter app, which says what state an array and index read or
 * set. Each table function returns arrays of rows, and a row joins a place in the app or in a
 * device record with handlers that run on access. Registers() lays all the tables, those of
 * JmtRegistersDevice.cpp too, over the map of CcommApp on its first call. Polling and calibration
 * are done by the app's own methods, which the rows reach with an index that holds both device and
 * quantity.
 */
#include "devices/transmitters/JmtTables.h"
#include "platform/Clock.h"

#include <limits>

/// \file
/// The registers through which the transmitters are set up and read. Those that change a transmitter's own settings
/// and display are in JmtRegistersDevice.cpp.

namespace qd {
namespace {

// Also the stride of the arrays with a register for each quantity: index / three is the device,
// index % three the quantity. Index 7 is the static pressure of device 2.
constexpr u32 three = jmtQuantityCount;
// With 8 devices, 3 values and 16 fields this is 384. CalibrationField splits an index in the same
// order, so 53 is device 1, channel 0, field 5 (53 = 1 * 48 + 0 * 16 + 5).
constexpr u32 calibrationFieldCount = CjmtApp::mostDevices * three * C_Multi_MP_Cal_Cfg::fieldsPerChannel;

// The value goes out even when it is no longer fresh: it is then the last one that CorrectValues
// accepted, and only the missing good bit tells the reader so.
StatusFloat publishedValue(const JmtDeviceRecord& device, u32 quantity)
{
    constexpr u16 isGauge = 0x8000;
    // The gauge bit goes out with all three quantities of the device, not with the static pressure
    // alone, so a reader has to test for the good bit by itself and not compare the whole status.
    const int status = (device.isFresh(quantity, tickCount()) ? StatusFloat::good : 0) |
                       (device.header.gaugePressure == 1 ? isGauge : 0);
    return {device.value[quantity], static_cast<u16>(status)};
}

// Registers run through all points of channel 0 before those of channel 1, so k = pointCount is
// point 0 of channel 1.
float measuredPoint(const JmtDeviceRecord& device, u32 k)
{
    return device.calibration.GetMeasuredPoint(k % CalRecord::pointCount, k / CalRecord::pointCount);
}

/// Of each channel the four starts, then the four slopes.
float segmentValue(const JmtDeviceRecord& device, u32 k)
{
    const u32 segment = k % CalRecord::segmentCount;
    // Two groups belong to a channel, the even one with starts and the odd one with slopes. For k
    // = 13 and four segments, segment is 1 and group is 3: the second slope of channel 1.
    const u32 group = k / CalRecord::segmentCount;
    return group % 2 == 0 ? device.calibration.GetSegmentStart(segment, group / 2)
                          : device.calibration.GetSegmentSlope(segment, group / 2);
}

} // namespace

// clang-format off
CjmtApp::Tables::Arrays CjmtApp::Tables::Settings()
{
    // Arrays 252 and 253 share SetDeviceUnits and differ only in this flag. Their rows are not
    // perDevice rows, so the function gets the undivided index.
    const auto setUnits = [](bool force) {
        // The flag is captured by value because the handler lives on in the map long after
        // setUnits has returned.
        return [force](CjmtApp& app, u32 index, u8 code) { return app.SetDeviceUnits(index, code, force); };
    };
    // Polling and isPolled show the same header field, the second for reading only. The range
    // limit is compared with the magnitude of the raw value in CheckRange, which is why it is in
    // the device's unit and cannot be negative.
    return {
        registerColumn<RegText>(JmtArray::hostPortName, reg(0, "Port of another app's host", place(&CjmtApp::data_)[&JmtAppData::hostPortName])
            .writes(&CjmtApp::WriteHostPortName).saves()),
        registerColumn<u8>(JmtArray::rangeCheck, perDevice(1, "Range check").at(header()[&Header::rangeCheckEnabled]).saves()),
        registerColumn<float>(JmtArray::rangeLimit, perDevice(three, "Range limit").at(header()[&Header::rangeLimit].each())
            .within(0, std::numeric_limits<float>::max()).unit("the device's").saves()),
        registerColumn<u8>(JmtArray::address, perDevice(1, "Modbus address").at(header()[&Header::address])
            .writes([](CjmtApp& app, u32 d, u8 address) {
                // The exchange keeps the old address in the same step that stores the new one:
                // going from 1 to 5 leaves previousAddress at 1. Writing 5 again makes both of
                // them 5.
                app.devices_[d].previousAddress = std::exchange(app.devices_[d].header.address, address);
            }).saves()),
        registerColumn<u16>(JmtArray::valueRegister, perDevice(1, "First register of the values").at(header()[&Header::valueRegister]).saves()),
        registerColumn<u8>(JmtArray::polling, perDevice(1, "Polling").at(header()[&Header::pollEnabled]).unit("0 off, 1 on")
            .then([](CjmtApp& app, u32 d) {
                // This runs after the new value is stored and so tests the new state. Switching
                // polling off leaves the schedule mark alone; any write that leaves it on clears
                // the mark, even if it was on before.
                if (app.devices_[d].header.pollEnabled)
                    app.devices_[d].stats.scheduleMark = 0;
            }).saves()),
        registerColumn<u8>(JmtArray::isPolled, perDevice(1, "Is polled").at(header()[&Header::pollEnabled]).readOnly()),
        registerColumn<u8>(JmtArray::gaugePressure, perDevice(1, "Static pressure is gauge").at(header()[&Header::gaugePressure]).saves()),
        registerColumn<u8>(JmtArray::usUnits, perDevice(1, "Device reports US units").at(header()[&Header::usUnits]).saves()),
        registerColumn<u8>(JmtArray::modelCode, perDevice(1, "Model").at(header()[&Header::modelCode]).within(0, JmtModel::lastCode)
            .writes(&CjmtApp::SetModelCode).saves()),
        registerColumn<RegText>(TransmitterRegister::deviceName.array, perDevice(1, "Name").at(header()[&Header::name]).saves()),
        registerColumn<u8>(JmtArray::unusedValueUnits, anyReg("Unit of a value that no meter run uses, 3 a device")
            .reads(&CjmtApp::GetDeviceUnits).writes(setUnits(false)).saves()),
        registerColumn<u8>(JmtArray::valueUnits, anyReg("Unit of a value, used or not, 3 a device").writes(setUnits(true)).saves()),
    };
}

// A poll passes through here in a fixed order. The raw values come in first, each checked by
// CheckRange; then the status is written, and only a good one makes OnValuePollStatus turn the raw
// values into published ones. A status written ahead of the raw values would publish the readings
// of the poll before.
CjmtApp::Tables::Arrays CjmtApp::Tables::Values()
{
    // Array 205 has two rows with a gap between: 0 to 23 are values, 256 to 639 calibration
    // fields. Register 309 is thus field 53 of array 209.
    constexpr u32 firstCalibrationField = 256;
    return {
        registerColumn<u32>(JmtArray::extraValues, perDevice(three, "Further value of model 2")
            .at(device()[&Record::extraValues].each())),
        registerColumn<u32>(JmtArray::discard, anyReg("Takes values that nobody needs").runs([](CjmtApp&) {})),
        registerColumn<u32>(JmtArray::rawValues, perDevice(three, "Value as polled").unit("the bits of a float")
            .at(device()[&Record::raw].each().as<u32>())
            .writes([](CjmtApp& app, u32 index, u32 bits) {
                // The host delivers the bits of a float as a u32, and bit_cast keeps them
                // unchanged. When CheckRange refuses a value, raw and its time stay as they were,
                // so the reading ages instead of being replaced.
                return app.CheckRange(index / three, index % three, std::bit_cast<float>(bits));
            })),
        registerArray<StatusFloat>(JmtArray::values, "Values", {
            perDevice(three, "Differential pressure, static pressure and temperature")
                .reads(ofDevice(three, publishedValue)).unit("as 252 says"),
            regs(firstCalibrationField, calibrationFieldCount, "Calibration field or step, as in array 209")
                .readsBytes([](CjmtApp& app, u32 index, Bytes to) {
                    // These registers hold a plain float in an array whose element is a
                    // StatusFloat, hence the access by bytes. A device that does not exist gives
                    // no value and so a length of 0.
                    const auto value = app.ReadCalibrationField(index);
                    return value ? store(to, *value) : 0;
                })
                .writesBytes([](CjmtApp& app, u32 index, ConstBytes from) {
                    // The size is tested first, so that a short write neither reads past its data
                    // nor starts a calibration step.
                    const bool taken = from.size() >= sizeof(float) && app.WriteCalibrationField(index, load<float>(from));
                    // A count of 0 reports a refusal, which WriteCalibrationField also gives when
                    // the device is not answering or polling is off.
                    return taken ? sizeof(float) : 0;
                }).saves(),
        }),
        registerColumn<u8>(JmtArray::pollStatus, perDevice(1, "Status of the value poll").at(device()[&Record::lastStatus])
            .writes(&CjmtApp::OnValuePollStatus).unit("0 good, 255 no reply, else the exception")),
        registerColumn<u32>(JmtArray::nextRequest, reg(0, "Next request, for a host").reads(&CjmtApp::NextRequest))
            .reportedAs(RegTypeBLOCK),
    };
}

// The first two arrays need no perDevice row, because their functions look the device up
// themselves. SetCalibrationMode indexes devices_ directly and relies on the row's check that the
// device exists. For a whole calibration the index gives only the device; the channel comes from
// the record's input field.
CjmtApp::Tables::Arrays CjmtApp::Tables::Calibration()
{
    constexpr u32 points = three * CalRecord::pointCount;
    // Starts and slopes make the factor 2: with four segments a device has 3 * 4 * 2 = 24
    // registers. Register 37 is then k = 13 of device 1. The layout must stay in step with
    // segmentValue.
    constexpr u32 segmentValues = three * CalRecord::segmentCount * 2;
    return {
        registerColumn<BatchCalibration>(JmtArray::calibrations, regs(0, mostDevices * three, "Whole calibration, 3 a device")
            .writesBytes(&CjmtApp::WriteCalibrationRecord)),
        registerColumn<float>(JmtArray::calibrationFields, regs(0, calibrationFieldCount, "Calibration field or step, 16 a value")
            .reads(&CjmtApp::ReadCalibrationField).writes(&CjmtApp::WriteCalibrationField).saves()),
        registerColumn<float>(JmtArray::calibrationPoints, perDevice(points, "Reading at a calibration point").reads(ofDevice(points, measuredPoint))),
        registerColumn<float>(JmtArray::segments, perDevice(segmentValues, "Starts and slopes of the segments")
            .reads(ofDevice(segmentValues, segmentValue))),
        registerColumn<u16>(JmtArray::calibrationState, perDevice(three, "Calibration state").unit("64 field calibration, 128 factory calibration")
            .reads(ofDevice(three, [](Record& record, u32 k) { return record.calibration.GetState(k); }))
            .writes([](CjmtApp& app, u32 index, u16 mode) { return app.SetCalibrationMode(index / three, index % three, mode); })
            .saves()),
    };
}

// A status written to groupStatus only counts in the statistics, as a grouped request. Unlike
// pollStatus it neither corrects values nor makes a display due.
CjmtApp::Tables::Arrays CjmtApp::Tables::Statistics()
{
    const auto column = [](u32 array, std::string name, u32 JmtPollStats::*figure, std::string unit = "") {
        return registerColumn<u32>(array, perDevice(1, std::move(name)).at(device()[&Record::stats][figure]).unit(unit));
    };
    return {
        column(JmtArray::successCount, "Successful requests", &JmtPollStats::successCount),
        column(JmtArray::failureCount, "Failed requests", &JmtPollStats::failureCount),
        column(JmtArray::overrunCount, "Late passes", &JmtPollStats::overrunCount),
        column(JmtArray::lastResponse, "Last response time", &JmtPollStats::lastResponse, "ms"),
        column(JmtArray::longestResponse, "Longest response time", &JmtPollStats::maxResponse, "ms"),
        column(JmtArray::shortestResponse, "Shortest response time", &JmtPollStats::minResponse, "ms"),
        column(JmtArray::averageResponse, "Average response time", &JmtPollStats::averageResponse, "ms"),
        registerColumn<u8>(JmtArray::groupStatus, perDevice(1, "Status of a display write or configuration read")
            .writes([](CjmtApp& app, u32 d, u8 status) { app.RecordPollResult(d, status, true); })),
        registerColumn<u8>(JmtArray::resetStatistics, anyReg("Reset all statistics").runs(&CjmtApp::ResetStatistics)),
    };
}

CjmtApp::Tables::Arrays CjmtApp::Tables::AppWide()
{
    using All = AppWideSettings;
    const auto all = place(&CjmtApp::all_);
    // The value is stored in all_ first and then copied from there, so `then` must follow the
    // store. Reading the register gives the last value set for all, even if one device has been
    // changed since. The inner lambda copies its captures, as it outlives this function.
    const auto ofAll = [&](u32 index, std::string name, u8 All::*setting, u8 Header::*field) {
        return reg(index, name + " of all devices", all[setting]).then([=](CjmtApp& app) {
            for (Record& record : app.devices_)
                record.header.*field = app.all_.*setting;
        });
    };
    // The indexes are the addresses that TransmitterRegister names, so a row cannot be moved
    // without changing them there. The spare registers 10 to 12 read as 0 and close the gap
    // between 9 and 13.
    return {registerArray<u8>(JmtArray::allDevices, "All devices", {
        reg(TransmitterRegister::deviceCount.index, "Devices", place(&CjmtApp::data_)[&JmtAppData::deviceCount]).writes(&CjmtApp::AllocDevices).unit("0 to 8"),
        ofAll(TransmitterRegister::allModels.index, "Model", &All::modelCode, &Header::modelCode).within(0, JmtModel::lastCode),
        ofAll(2, "Address before a change", &All::addressChangeTarget, &Header::addressChangeTarget),
        ofAll(3, "Modbus address", &All::address, &Header::address),
        ofAll(TransmitterRegister::allBaudCodesBefore.index, "Baud code before a change", &All::currentBaudCode, &Header::currentBaudCode),
        ofAll(TransmitterRegister::allBaudCodes.index, "Baud code", &All::baudCode, &Header::baudCode),
        ofAll(6, "Setting 504", &All::setting504, &Header::setting504),
        reg(TransmitterRegister::allCommandStatus.index, "Status of the last command", all[&All::lastCommandStatus]).writes([](CjmtApp& app, u8 status) {
            // Each device handles the status through the same OnCommandStatus as a write to its
            // own register in array 147.
            for (u32 d = 0; d < app.devices_.size(); ++d)
                app.OnCommandStatus(d, status);
        }),
        reg(TransmitterRegister::allCommands.index, "Commands for all devices", all[&All::commandBits]).then(&CjmtApp::CommandAllDevices),
        ofAll(9, "US units", &All::usUnits, &Header::usUnits),
        regs(10, 3, "Spare").reads([](CjmtApp&) { return u8{0}; }),
        reg(13, "Reset all statistics").runs(&CjmtApp::ResetStatistics),
    }).saves()};
}
// clang-format on

const RegisterMap& CjmtApp::Registers() const
{
    // The map is static and serves every instance of the app. That works because handlers get the
    // app as an argument; `this` is needed only to ask the base class, and no row may capture it.
    static const RegisterMap map = [this] {
        // A copy, so that the base's map stays as it is. The qualified name matters: a plain
        // Registers() would come back here while the static is still being initialised.
        RegisterMap all = CcommApp::Registers();
        for (const auto table : {Tables::Settings, Tables::Values, Tables::Calibration, Tables::Statistics,
                                 Tables::Commands, Tables::ModeWord, Tables::Description, Tables::Display,
                                 Tables::DisplayItems, Tables::AppWide, Tables::PortCounters})
            all = RegisterMap(all, table());
        return all;
    }();
    return map;
}

// Setting one of the port's poll counters sets that of every device, too.
CjmtApp::Tables::Arrays CjmtApp::Tables::PortCounters()
{
    const auto mirrored = [](CommCounter counter, u32 JmtPollStats::*count) {
        return CcommApp::CounterRow(counter).then([counter, count](CjmtApp& app) {
            // The handler is not given the written value, so it reads the counter back after the
            // row has stored it.
            const u32 value = app.Counter(counter);
            for (JmtDeviceRecord& device : app.devices_)
                device.stats.*count = value;
        });
    };
    // clang-format off
    return {registerArray<u32>(2, "Counters", {
        mirrored(CommCounter::GoodPolls, &JmtPollStats::successCount),
        mirrored(CommCounter::FailedPolls, &JmtPollStats::failureCount),
        mirrored(CommCounter::Overruns, &JmtPollStats::overrunCount),
    }).extending()};
    // clang-format on
}

} // namespace qd
