#pragma once

#include "qdCommon/RegAddr.h"

#include <optional>
#include <vector>

namespace qd {

constexpr std::string_view mapFilePattern = "*.MRM";

/// The first five are the value kinds of the same number.
enum class MapDataType : u8 {
    UInt16 = 0,
    UInt32 = 1,
    Float = 2,
    Bit = 3,
    Structure = 4, ///< every entry has the size of the first
    Archive = 5,   ///< a read's quantity selects the record; read only
    Event = 6,     ///< a read gives the waiting events, a write acknowledges them
};

/// The head of a register map file; the RegAddr entries follow.
struct [[gnu::packed]] ModbusMapHeader {
    static constexpr u8 fileMarker = 3;
    static constexpr u8 newestVersion = 1;

    u8 marker = fileMarker;
    u8 version = 0;
    u8 revision = 2;
    u8 singleAddress = 0; ///< only the first entry is stored, and the others follow it in its array
    MapDataType dataType = MapDataType::UInt16;
    u16 firstRegister = 0;
    u16 count = 0;
    u8 listPresent = 1;
};
static_assert(sizeof(ModbusMapHeader) == 10);

/// Lays a run of Modbus registers, or of coils, over registers of the device.
struct ModbusMap {
    MapDataType dataType = MapDataType::UInt16;
    u16 firstRegister = 0;
    std::vector<RegAddr> entries;

    bool operator==(const ModbusMap&) const = default;
};

/// Nothing for a file that is damaged.
std::optional<ModbusMap> parseMapFile(ConstBytes file);
std::vector<u8> encodeMapFile(const ModbusMap& map);

/// Replaces the file whole and creates the folders above it. A running slave notices.
bool writeMapFile(std::string_view path, const ModbusMap& map);

} // namespace qd
