#include "comm/modbus/PollRequest.h"

#include "comm/modbus/AddressList.h"
#include "platform/FileSystem.h"

namespace qd {

PollRequest PollRequest::fetchedFrom(RegAddr source)
{
    return {{.triggerKind = TriggerKind::Register, .trigger = source, .function = ModbusFunction::Fetch}, {}};
}

void PollRequest::add(RegAddr address)
{
    list.push_back(address);
    count = static_cast<u16>(list.size());
}

void PollRequest::addRun(RegAddr first, unsigned registers)
{
    for (unsigned i = 0; i < registers; ++i)
        add({first.app, first.array, first.index + i});
}

void PollRequest::addData(u32 bits)
{
    flags.set(RequestFlag::ListHoldsData);
    add(std::bit_cast<RegAddr>(bits));
}

std::optional<PollRequest> parseRequestFile(ConstBytes file)
{
    using Head = ModbusRequestBlockHeader;
    const auto head = load<Head>(file);
    if (head.marker != Head::fileMarker || head.version < Head::oldestVersion || head.version > Head::newestVersion)
        return std::nullopt;
    auto list = addressesBehind(sizeof head, file, head.function == ModbusFunction::Fetch ? 0 : head.count);
    if (!list)
        return std::nullopt;
    return PollRequest{head, std::move(*list)};
}

std::vector<u8> encodeRequestFile(const PollRequest& request)
{
    const ModbusRequestBlockHeader head = request;
    return withAddresses(bytesOf(head), request.list);
}

bool writeRequestFile(std::string_view path, const PollRequest& request)
{
    return fileSystem().replace(path, encodeRequestFile(request));
}

} // namespace qd
