/*
 * Turns an array number and an index into a read or write of the app's data, and declares those
 * arrays to the register system. Registers builds the map once; its columns call Read and Write,
 * which deal with the numbered event and archive arrays first, then let fieldOf split the index
 * into device and field, and switch on the array to reach a helper. Read, Write and
 * GetRegisterCount share the shapes table, so a new array needs a row there, a case in the
 * switches and a column in Registers. Read and Write answer 0 for an index that they refuse, and
 * take no lock themselves.
 */
#include "devices/enron/EnronTables.h"

#include "system/SystemRegisters.h"

#include <fmt/core.h>

/// \file
/// The app's register table: its arrays, the shape of each, and the read or write of an array's index passed to the
/// field that it names.

namespace qd {

using namespace enron;
using App = CEnronIfcApp;

namespace {

/// Registers per device of the arrays that hold one block for each device.
struct ArrayShape {
    // Rows are found by this number, so their order in the table does not matter.
    u32 array;
    u32 stride; ///< 0: the array is one block for the app
    // In a per-device array this equals the stride, so the blocks lie back to back with no gap
    // between devices.
    u32 count;  ///< of a block
};
// clang-format off
constexpr ArrayShape shapes[] = {
    {100, 0, 2}, {101, 0, 2}, {103, 0, 1},
    {104, 7, 7}, {105, 10, 10}, {106, 11, 11}, {107, 1, 1}, {108, 1, 1}, {109, 1, 1},
    {110, 5, 5}, {111, 12, 12}, {112, 0, 12}, {113, 6, 6}, {114, 2, 2},
    {115, 8, 8}, {116, 8, 8}, {117, 8, 8}, {118, 8, 8}, {119, 8, 8}, {120, 8, 8}, {123, 8, 8},
    {121, 500, 500}, {122, 1, 1}, {124, 3, 3}, {125, 8, 8}, {126, 8, 8}, {127, 8, 8}, {128, 10, 10},
    {129, 5, 5}, {130, 5, 5}, {131, 34, 34}, {132, 6, 6},
};
// clang-format on
constexpr u32 firstEventArray = 137;
// The event, daily and hourly ranges must adjoin, ten arrays each: Read and GetRegisterCount test
// across their borders with a single comparison.
constexpr u32 firstDailyArray = 147;
constexpr u32 firstHourlyArray = 157;
constexpr u32 archiveArrays = 10;
constexpr u32 fullEventBlock = recordsPerBlock * eventRecordSize;

// Arrays 137 to 166 have no row and give nullptr, so callers that serve them must test for their
// ranges separately.
const ArrayShape* shapeOf(u32 array)
{
    for (const ArrayShape& shape : shapes)
        if (shape.array == array)
            return &shape;
    return nullptr;
}

/// None for an index past the devices.
std::optional<Field> fieldOf(u32 array, u32 index, u32 devices)
{
    const ArrayShape* shape = shapeOf(array);
    if (!shape)
        return std::nullopt;
    // An app-wide array does not depend on the device count: its index is the field itself, and it
    // can be read with no devices at all. This test also keeps the division below from a stride of
    // 0.
    if (shape->stride == 0)
        return index < shape->count ? std::optional<Field>({0, index}) : std::nullopt;
    // Array 105 has a stride of 10, so index 23 is field 3 of device 2, and is refused unless
    // there are at least three devices.
    const Field f{index / shape->stride, index % shape->stride};
    return f.device < devices ? std::optional(f) : std::nullopt;
}

} // namespace

// ---- Dispatch

u32 CEnronIfcApp::Tables::Read(App& app, u32 array, u32 index, Bytes to)
{
    if (array >= firstEventArray && array < firstEventArray + archiveArrays)
        return index == 0 ? app.ReadEventBlock(array - firstEventArray, to) : 0;
    // Both archive ranges pass this one test. Array 159 is not below 157 less than hourly, so it
    // is hourly with d = 2; each array holds a single record, at index 0.
    if (array >= firstDailyArray && array < firstHourlyArray + archiveArrays) {
        const bool daily = array < firstHourlyArray;
        const u32 d = array - (daily ? firstDailyArray : firstHourlyArray);
        return index == 0 && d < app.DeviceCount() ? app.ReadArchive(d, daily, to) : 0;
    }
    const auto f = fieldOf(array, index, app.DeviceCount());
    if (!f)
        return 0;
    switch (array) {
    case 100: return ReadSettings(app, f->field, to);
    case 103: return put<u8>(to, regU8(SystemRegister::lowBatteryCount) != 0);
    case 104: return ReadDeviceByte(app, *f, to);
    case 105: return ReadDeviceWord(app, *f, to);
    case 106: return ReadDeviceFloat(app, *f, to);
    // Arrays 107 to 109 have a stride of 1, so the index is the device: index 2 of array 107 reads
    // the same record as index 0 of array 149.
    case 107: return app.ReadArchive(f->device, true, to);
    case 108: return app.ReadArchive(f->device, false, to);
    case 109: return app.ReadEventBlock(f->device, to);
    case 110:
    case 111:
    case 112:
    case 113: return ReadText(app, array, *f, to);
    case 121: return put<u16>(to, app.EventListEntry(f->device, f->field));
    case 122: return put<u16>(to, static_cast<u16>(app.EventBlockSize(f->device)));
    case 114:
    case 124:
    case 125:
    case 126:
    case 127:
    case 128:
    case 129:
    case 130:
    case 131:
    case 132: return ReadValue(app, array, *f, to);
    // The meter bit arrays, 115 to 120 and 123, arrive here.
    default: return ReadBit(app, array, *f, to);
    }
}

u32 CEnronIfcApp::Tables::Write(App& app, u32 array, u32 index, ConstBytes from)
{
    if (array >= firstEventArray && array < firstEventArray + archiveArrays) {
        if (index != 0 || array - firstEventArray >= app.DeviceCount() || from.empty())
            return 0;
        // As a number or as its text: "0" acknowledges nothing.
        app.AcknowledgeEvents(array - firstEventArray, from[0] != 0 && from[0] != '0');
        return 1;
    }
    // Daily and hourly arrays have no shape, so a write to one ends here with 0: the archives are
    // read-only.
    const auto f = fieldOf(array, index, app.DeviceCount());
    if (!f)
        return 0;
    switch (array) {
    case 100: return WriteSettings(app, f->field, from);
    case 101: return Notice(app, f->field, from);
    case 104: return WriteDeviceByte(app, *f, from);
    case 105: return WriteDeviceWord(app, *f, from);
    case 106: return WriteDeviceFloat(app, *f, from);
    case 109: return from.empty() ? 0 : (app.AcknowledgeEvents(f->device, from[0] != 0 && from[0] != '0'), 1);
    case 110:
    case 112: return WriteText(app, array, *f, from);
    case 121: {
        const auto value = taken<u16>(from);
        // Fewer than two bytes give no value and leave the list as it was; bytes after the first
        // two are ignored.
        return value && app.WriteEventListEntry(f->device, f->field, *value) ? 2 : 0;
    }
    case 124:
    case 128:
    case 129:
    case 130: return WriteValue(app, array, *f, from);
    // The read-only arrays are listed so that they do not fall to the default, which would treat
    // them as bit arrays.
    case 103:
    case 107:
    case 108:
    case 111:
    case 113:
    case 114:
    case 122:
    case 125:
    case 126:
    case 127:
    case 131:
    case 132: return 0;
    default: return WriteBit(app, array, *f, from);
    }
}

// ---- The table

RegisterArray CEnronIfcApp::Tables::Record(u32 array, std::string name)
{
    // The record length is asked of the app at the time of use, as it can change with the device
    // and its waiting events. The lambda copies the array number because it outlives this call.
    return Column<RegText>(array, std::move(name)).sizedBy([array](App& app) -> u32 {
        const bool events = array == 109 || (array >= firstEventArray && array < firstEventArray + archiveArrays);
        if (events) {
            // Array 109 has a row for each device but one size for all, taken from device 0.
            const u32 d = array == 109 ? 0 : array - firstEventArray;
            // Room for a block even when none waits, so that "none" is an answer.
            const u32 block = d < app.DeviceCount() ? app.EventBlockSize(d) : 0;
            return block != 0 ? block : fullEventBlock;
        }
        // The daily and hourly ranges are ten apart, so the remainder gives the device for both:
        // 149 and 159 each give 2. Arrays 107 and 108 take the size of device 0.
        const u32 d = array == 107 || array == 108 ? 0 : (array - firstDailyArray) % archiveArrays;
        return app.ArchiveRecordSize(d);
    });
}

const RegisterMap& CEnronIfcApp::Registers() const
{
    // Built on the first call and then shared by later ones. The columns are handed the app on
    // each access, so nothing in them may hold on to this object.
    static const RegisterMap map = [this] {
        using T = Tables;
        std::vector<RegisterArray> arrays;
        arrays.push_back(T::Column<u8>(100, "Settings: 0 devices, 1 not 0 when each keeps its own event log"));
        // The last argument turns saving off: a write here is an event notice or a question, not a
        // setting to keep.
        arrays.push_back(T::Column<u16>(101, "Event notice from a meter run; event register lookup", false));
        arrays.push_back(T::Column<u8>(103, "Supply low"));
        arrays.push_back(T::Column<u8>(104, "Device bytes: host byte, register group, status, meter slot, type"));
        arrays.push_back(T::Column<u16>(105, "Device words and event positions"));
        arrays.push_back(T::Column<float>(106, "Device floats: pointers, events, meter ID, contract hour, clock"));
        arrays.push_back(T::Record(107, "Daily archive record of each device"));
        arrays.push_back(T::Record(108, "Hourly archive record of each device"));
        arrays.push_back(T::Record(109, "Event block of each device"));
        arrays.push_back(T::Column<u16>(110, "Meter ID, two characters a register"));
        arrays.push_back(T::Column<u16>(111, "Station ID, two characters a register"));
        arrays.push_back(T::Column<u16>(112, "Location, two characters a register"));
        arrays.push_back(T::Column<u16>(113, "Part number, two characters a register"));
        arrays.push_back(T::Column<u16>(114, "Meter software revision, then its flags"));
        for (const u32 array : {115u, 116u, 117u, 118u, 119u, 120u, 123u})
            arrays.push_back(T::Column<u8>(array, fmt::format("Bits of meter byte register, array {}", array)));
        arrays.push_back(T::Column<u16>(121, "Event register list"));
        arrays.push_back(T::Column<u16>(122, "Event block length"));
        arrays.push_back(T::Column<u8>(124, "Meter bytes by meter type"));
        arrays.push_back(
            T::Column<float>(125, "The last log period: DP, pressure, temperature, extension, volume, energy, times"));
        arrays.push_back(T::Column<float>(126, "The day in progress, as the last log period"));
        arrays.push_back(T::Column<float>(127, "Accumulations"));
        arrays.push_back(T::Column<u32>(128, "Times and 32-bit values"));
        arrays.push_back(T::Column<u16>(129, "16-bit values"));
        arrays.push_back(T::Column<float>(130, "Further floats"));
        arrays.push_back(T::Column<float>(131, "Calculation values by meter type"));
        arrays.push_back(T::Column<float>(132, "Pulse counts of a linear run"));
        // All ten arrays of each kind are declared whatever the device count, because the map is
        // built once while a write to array 100 can change the count. Names count from 1, so array
        // 147 is device 1.
        for (u32 d = 0; d < archiveArrays; ++d) {
            arrays.push_back(T::Record(firstEventArray + d, fmt::format("Event block of device {}", d + 1)));
            arrays.push_back(T::Record(firstDailyArray + d, fmt::format("Daily archive of device {}", d + 1)));
            arrays.push_back(T::Record(firstHourlyArray + d, fmt::format("Hourly archive of device {}", d + 1)));
        }
        return RegisterMap(CcommApp::Registers(), std::move(arrays));
    }();
    return map;
}

u32 CEnronIfcApp::GetRegisterCount(u32 array)
{
    // Held so that the device count does not change under the calculation, as a write to the
    // settings can reallocate the devices.
    const AppLock lock(*this);
    // With three devices array 105 has 30 registers, and with none it has 0; array 112 has 12 in
    // either case.
    if (const ArrayShape* shape = shapeOf(array))
        return shape->stride == 0 ? shape->count : shape->count * DeviceCount();
    // These count as one register each even for a device number that is not in use.
    if (array >= firstEventArray && array < firstHourlyArray + archiveArrays)
        return 1;
    return CcommApp::GetRegisterCount(array);
}

} // namespace qd
