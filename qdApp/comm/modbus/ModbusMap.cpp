#include "comm/modbus/ModbusMap.h"

#include "comm/modbus/AddressList.h"
#include "comm/modbus/Pdu.h"
#include "platform/FileSystem.h"

namespace qd {

std::optional<ModbusMap> parseMapFile(ConstBytes file)
{
    const auto head = load<ModbusMapHeader>(file);
    if (head.marker != ModbusMapHeader::fileMarker || head.version > ModbusMapHeader::newestVersion ||
        head.dataType > MapDataType::Event || head.count == 0 || !head.listPresent)
        return std::nullopt;
    auto entries = addressesBehind(sizeof head, file, head.singleAddress ? 1 : head.count);
    if (!entries)
        return std::nullopt;

    const RegAddr first = entries->front();
    for (unsigned i = 1; head.singleAddress && i < head.count && first.index + i <= UINT16_MAX; ++i)
        entries->emplace_back(first.app, first.array, first.index + i);
    return ModbusMap{head.dataType, head.firstRegister, std::move(*entries)};
}

std::vector<u8> encodeMapFile(const ModbusMap& map)
{
    const ModbusMapHeader head{
        .dataType = map.dataType, .firstRegister = map.firstRegister, .count = static_cast<u16>(map.entries.size())};
    return withAddresses(bytesOf(head), map.entries);
}

bool writeMapFile(std::string_view path, const ModbusMap& map)
{
    return map.entries.size() < modbus::addressSpace && fileSystem().replace(path, encodeMapFile(map));
}

} // namespace qd
