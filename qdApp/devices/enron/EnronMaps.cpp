/*
 * Writes the Modbus map files of a device that presents a meter run, one each for its bits, 32-bit
 * integers, 16-bit integers and floats. Four tables tell, in the order of the register numbers,
 * where each value lies for device 0. WriteRangeMaps fits them to a device: it replaces each
 * source by an app slot, moves the indexes into this app's own arrays on by the device's stride,
 * and shifts the first register. The strides have to agree with how the app splits an index into
 * device and field.
 */
#include "devices/enron/EnronApp.h"

#include "comm/modbus/ModbusMap.h"
#include "framework/AppTable.h"
#include "qdCommon/Files.h"

#include <fmt/core.h>

/// \file
/// The value maps: where each Enron register of a device lies, in this app, its meter run, the system app or the I/O
/// app.

namespace qd {

namespace {

// Turned into slot numbers only in WriteRangeMaps, since the meter run's slot differs from device
// to device.
enum Source : u8 { OwnApp, MeterRun, SystemApp, IoApp };

// An entry carries no register number; its place in the table gives it, so the fourth entry of
// bitMap serves register 1004. Putting one in or taking one out moves every entry after it.
struct TemplateEntry {
    Source source;
    u8 array;
    // For this app the index that device 0 uses; for the other sources the same index serves every
    // device.
    u16 index;
};

// clang-format off
constexpr TemplateEntry bitMap[] = {
    {MeterRun, 0, 13}, {OwnApp, 117, 1}, {OwnApp, 117, 4}, {OwnApp, 117, 5}, {OwnApp, 116, 4}, {OwnApp, 116, 5}, {OwnApp, 116, 3},
    {OwnApp, 115, 7}, {OwnApp, 115, 6}, {OwnApp, 118, 0}, {OwnApp, 118, 1}, {MeterRun, 0, 1}, {MeterRun, 0, 2}, {OwnApp, 119, 0},
    {OwnApp, 119, 1}, {OwnApp, 119, 2}, {OwnApp, 119, 3}, {OwnApp, 119, 4}, {OwnApp, 119, 5}, {OwnApp, 119, 7}, {OwnApp, 119, 6},
    {MeterRun, 0, 45}, {MeterRun, 0, 3}, {OwnApp, 118, 5}, {OwnApp, 124, 0}, {OwnApp, 118, 6}, {MeterRun, 0, 15}, {OwnApp, 104, 0},
};
// Registers 1001 to 1028 on device 0. This guards the count only: two entries that changed places
// would pass.
static_assert(std::size(bitMap) == 28);
constexpr TemplateEntry wordMap[] = {
    {OwnApp, 129, 0}, {MeterRun, 1, 0}, {MeterRun, 0, 9}, {MeterRun, 1, 1}, {MeterRun, 0, 10}, {MeterRun, 1, 2}, {MeterRun, 0, 12},
    {MeterRun, 1, 3}, {MeterRun, 0, 0}, {MeterRun, 1, 6}, {OwnApp, 0, 11}, {OwnApp, 0, 2}, {OwnApp, 0, 3}, {OwnApp, 0, 4}, {OwnApp, 0, 5},
    {OwnApp, 1, 0}, {OwnApp, 1, 1}, {OwnApp, 1, 2}, {OwnApp, 0, 6}, {OwnApp, 0, 7}, {MeterRun, 1, 9}, {OwnApp, 105, 5}, {OwnApp, 105, 2},
    {OwnApp, 105, 3}, {OwnApp, 105, 4}, {MeterRun, 1, 8}, {MeterRun, 1, 17}, {MeterRun, 1, 7}, {MeterRun, 1, 16}, {OwnApp, 129, 2},
    {OwnApp, 129, 1}, {OwnApp, 110, 0}, {OwnApp, 110, 1}, {OwnApp, 110, 2}, {OwnApp, 110, 3}, {OwnApp, 110, 4}, {OwnApp, 112, 0},
    {OwnApp, 112, 1}, {OwnApp, 112, 2}, {OwnApp, 112, 3}, {OwnApp, 112, 4}, {OwnApp, 112, 5}, {OwnApp, 112, 6}, {OwnApp, 112, 7},
    {OwnApp, 112, 8}, {OwnApp, 112, 9}, {OwnApp, 112, 10}, {OwnApp, 112, 11}, {OwnApp, 113, 0}, {OwnApp, 113, 1}, {OwnApp, 113, 2},
    {OwnApp, 113, 3}, {OwnApp, 113, 4}, {OwnApp, 113, 5}, {OwnApp, 111, 0}, {OwnApp, 111, 1}, {OwnApp, 111, 2}, {OwnApp, 111, 3},
    {OwnApp, 111, 4}, {OwnApp, 111, 5}, {OwnApp, 111, 6}, {OwnApp, 111, 7}, {OwnApp, 111, 8}, {OwnApp, 111, 9}, {OwnApp, 111, 10},
    {OwnApp, 111, 11}, {OwnApp, 114, 0}, {OwnApp, 114, 1},
};
// Registers 3001 to 3068 on device 0.
static_assert(std::size(wordMap) == 68);
constexpr TemplateEntry longMap[] = {
    {OwnApp, 128, 0}, {MeterRun, 2, 0}, {OwnApp, 128, 5}, {OwnApp, 128, 1}, {OwnApp, 128, 2}, {MeterRun, 2, 1}, {OwnApp, 128, 4},
    {OwnApp, 128, 9}, {OwnApp, 128, 9}, {OwnApp, 128, 3}, {SystemApp, 9, 1}, {SystemApp, 9, 2}, {SystemApp, 9, 3}, {OwnApp, 128, 6},
    {OwnApp, 128, 7}, {OwnApp, 128, 8}, {IoApp, 0, 100}, {IoApp, 0, 101}, {IoApp, 0, 108}, {IoApp, 0, 109}, {OwnApp, 128, 9},
};
// Registers 5001 to 5021 on device 0. Index 9 of array 128 stands at 5008, 5009 and 5021, so all
// three show the device's one hostLong.
static_assert(std::size(longMap) == 21);
constexpr TemplateEntry floatMap[] = {
    {OwnApp, 106, 6}, {OwnApp, 106, 7}, {OwnApp, 106, 8}, {OwnApp, 106, 10}, {OwnApp, 106, 9}, {OwnApp, 106, 4}, {OwnApp, 106, 0},
    {OwnApp, 106, 1}, {OwnApp, 106, 2}, {OwnApp, 106, 3}, {IoApp, 3, 5}, {IoApp, 3, 6}, {MeterRun, 3, 0}, {MeterRun, 7, 0},
    {MeterRun, 3, 3}, {MeterRun, 7, 19}, {OwnApp, 130, 3}, {OwnApp, 130, 4}, {MeterRun, 7, 22}, {OwnApp, 125, 0}, {OwnApp, 125, 1},
    {OwnApp, 125, 2}, {OwnApp, 125, 3}, {OwnApp, 125, 4}, {OwnApp, 125, 5}, {OwnApp, 125, 6}, {OwnApp, 125, 7}, {OwnApp, 126, 0},
    {OwnApp, 126, 1}, {OwnApp, 126, 2}, {OwnApp, 126, 3}, {OwnApp, 126, 4}, {OwnApp, 126, 5}, {OwnApp, 126, 6}, {OwnApp, 126, 7},
    {MeterRun, 3, 19}, {MeterRun, 3, 20}, {MeterRun, 3, 22}, {MeterRun, 3, 21}, {MeterRun, 3, 26}, {MeterRun, 3, 27}, {MeterRun, 3, 28},
    {MeterRun, 3, 30}, {MeterRun, 3, 29}, {MeterRun, 3, 32}, {MeterRun, 3, 31}, {MeterRun, 3, 33}, {MeterRun, 3, 34}, {MeterRun, 3, 35},
    {MeterRun, 3, 36}, {MeterRun, 3, 23}, {MeterRun, 3, 40}, {MeterRun, 3, 25}, {MeterRun, 3, 38}, {MeterRun, 3, 39}, {MeterRun, 3, 41},
    {MeterRun, 3, 37}, {MeterRun, 3, 24}, {MeterRun, 3, 4}, {OwnApp, 130, 0}, {MeterRun, 7, 11}, {MeterRun, 7, 10}, {MeterRun, 7, 13},
    {MeterRun, 7, 14}, {MeterRun, 3, 12}, {MeterRun, 7, 12}, {MeterRun, 3, 17}, {MeterRun, 3, 18}, {MeterRun, 3, 13}, {MeterRun, 7, 8},
    {MeterRun, 3, 14}, {MeterRun, 7, 9}, {MeterRun, 3, 15}, {MeterRun, 3, 16}, {MeterRun, 3, 42}, {MeterRun, 3, 43}, {OwnApp, 131, 0},
    {OwnApp, 131, 1}, {OwnApp, 131, 2}, {OwnApp, 131, 3}, {OwnApp, 131, 4}, {OwnApp, 131, 5}, {OwnApp, 131, 6}, {OwnApp, 131, 7},
    {OwnApp, 131, 8}, {OwnApp, 131, 9}, {OwnApp, 131, 10}, {OwnApp, 131, 11}, {OwnApp, 131, 12}, {OwnApp, 131, 13}, {OwnApp, 131, 14},
    {OwnApp, 131, 15}, {OwnApp, 131, 16}, {OwnApp, 131, 17}, {MeterRun, 10, 23}, {MeterRun, 10, 24}, {MeterRun, 10, 1},
    {MeterRun, 10, 0}, {MeterRun, 10, 5}, {MeterRun, 10, 6}, {MeterRun, 10, 7}, {MeterRun, 10, 9}, {MeterRun, 10, 8},
    {MeterRun, 10, 10}, {MeterRun, 10, 11}, {MeterRun, 10, 12}, {MeterRun, 10, 13}, {MeterRun, 10, 14}, {MeterRun, 10, 15},
    {MeterRun, 10, 2}, {MeterRun, 10, 19}, {MeterRun, 10, 4}, {MeterRun, 10, 17}, {MeterRun, 10, 18}, {MeterRun, 10, 20},
    {MeterRun, 10, 16}, {MeterRun, 10, 3}, {MeterRun, 7, 3}, {MeterRun, 7, 2}, {MeterRun, 7, 1}, {MeterRun, 3, 2}, {MeterRun, 3, 1},
    {MeterRun, 3, 6}, {MeterRun, 3, 5}, {MeterRun, 3, 8}, {MeterRun, 3, 7}, {MeterRun, 3, 69}, {OwnApp, 130, 1}, {MeterRun, 3, 67},
    {IoApp, 3, 33}, {IoApp, 3, 35}, {IoApp, 3, 37}, {IoApp, 3, 17}, {IoApp, 3, 19}, {IoApp, 3, 21}, {IoApp, 4, 2}, {IoApp, 4, 1},
    {IoApp, 4, 0}, {MeterRun, 7, 0}, {OwnApp, 106, 5}, {OwnApp, 106, 5}, {OwnApp, 106, 5}, {MeterRun, 7, 0}, {MeterRun, 7, 27},
    {MeterRun, 7, 25}, {MeterRun, 7, 22}, {MeterRun, 7, 34}, {OwnApp, 131, 33}, {OwnApp, 131, 28}, {OwnApp, 131, 29}, {MeterRun, 7, 5},
    {MeterRun, 7, 2}, {MeterRun, 7, 1}, {MeterRun, 7, 3},
};
// Registers 7001 to 7154 on device 0. Some sources stand more than once, such as index 0 of the
// meter run's array 7, first at 7014, so that one value answers under several registers.
static_assert(std::size(floatMap) == 154);
// clang-format on

/// Registers per device of this app's arrays; 0 where all devices share the array.
u32 strideOf(u32 array)
{
    // An index is device x stride + field: in array 131, with 34 to a device, field 5 of device 2
    // has index 73. A stride must exceed the highest index that the tables use in its array, or
    // neighbouring devices would overlap.
    switch (array) {
    case 104: return 7;
    case 105:
    case 128: return 10;
    case 106: return 11;
    case 107:
    case 108:
    case 109:
    case 122: return 1;
    case 110:
    case 129:
    case 130: return 5;
    case 111: return 12;
    case 114:
    case 133: return 2;
    case 115:
    case 116:
    case 117:
    case 118:
    case 119:
    case 120:
    case 123:
    case 125:
    case 126:
    case 127: return 8;
    case 121: return 500;
    case 124: return 3;
    case 131: return 34;
    case 132: return 6;
    // Arrays 112 and 113 end here: their texts come from the system app and are the same for every
    // device.
    default: return 0;
    }
}

struct RangeMap {
    std::string_view name;
    MapDataType type;
    u32 firstRegister;
    // The distance between the first registers of two neighbouring devices; a table longer than
    // this would run into the next device's range.
    u32 perDevice;
    std::span<const TemplateEntry> entries;
};

} // namespace

// Nothing changes unless the device presents a meter run.
void CEnronIfcApp::WriteRangeMaps(u32 d) const
{
    const auto meter = DeviceMeter(d);
    if (!meter)
        return;
    const u32 system = findAppOfType(AppType::System);
    const u32 io = [] {
        const auto slots = slotsOfType(AppType::Io);
        // Without an I/O app the app count is used as the slot. The entries are still written, so
        // that those after them keep their registers.
        return slots.empty() ? getAppCount() : u32{slots.front()};
    }();
    const RangeMap maps[] = {{"B1001-{}.MRM", MapDataType::Bit, 1001, 250, bitMap},
                             {"I325001-{}.MRM", MapDataType::UInt32, 5001, 250, longMap},
                             {"I163001-{}.MRM", MapDataType::UInt16, 3001, 250, wordMap},
                             {"F7001-{}.MRM", MapDataType::Float, 7001, 1000, floatMap}};
    const std::string folder = ModbusFolder();
    dirCreateTree(folder);
    for (const RangeMap& map : maps) {
        // For device 2 the bits start at 1001 + 2 x 250 = 1501 and the floats at 9001. The floats'
        // first register fits in 16 bits up to device 58.
        ModbusMap file{map.type, static_cast<u16>(map.firstRegister + map.perDevice * d), {}};
        for (const TemplateEntry& entry : map.entries) {
            const u32 slot = entry.source == OwnApp      ? Slot()
                             : entry.source == MeterRun  ? meter->slot
                             : entry.source == SystemApp ? system
                                                         : io;
            // Only this app holds several devices in one array. For device 2, index 4 of array 116
            // becomes 4 + 2 x 8 = 20.
            const u32 index = entry.index + (entry.source == OwnApp ? d * strideOf(entry.array) : 0);
            file.entries.emplace_back(static_cast<u8>(slot), entry.array, static_cast<u16>(index));
        }
        // File names count devices from 1: device 0 writes B1001-1.MRM.
        const std::string path = joinPath(folder, fmt::format(fmt::runtime(map.name), d + 1));
        // Deleted first, so that a write that fails does not leave the map of a former meter run
        // in place.
        fileDelete(path);
        writeMapFile(path, file);
    }
}

} // namespace qd
