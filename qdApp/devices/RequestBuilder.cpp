/*
 * Turns a device app's description of a Modbus exchange into the request that a host carries out,
 * and keeps finished requests for reuse. A request names registers of the app's slot for its
 * status and values; the kept form adds a register trigger and stores its inputs beside the
 * result, to be compared on the next pass.
 */
#include "devices/RequestBuilder.h"

#include <algorithm>

namespace qd {

PollRequest RequestBuilder::build(ModbusFunction function, u32 firstRegister, ValueKind kind,
                                  std::initializer_list<Run> values) const
{
    PollRequest request{{.status = {slot_, status_.array, status_.first},
                         .flags = RequestFlag::MoreFollow,
                         .station = station_,
                         .function = function,
                         .firstRegister = static_cast<u16>(firstRegister),
                         .kind = kind},
                        {}};
    for (const Run& run : values)
        request.addRun({slot_, run.array, run.first}, run.count);
    return request;
}

PollRequest RequestBuilder::skip()
{
    return {{.triggerKind = TriggerKind::Never, .flags = RequestFlag::MoreFollow}, {}};
}

std::shared_ptr<const PollRequest> KeptRequests::build(u32 place, const RequestBuilder& builder,
                                                       ModbusFunction function, u32 firstRegister, ValueKind kind,
                                                       std::initializer_list<RequestBuilder::Run> values,
                                                       RegAddr trigger)
{
    if (place >= kept_.size())
        kept_.resize(place + 1);
    std::optional<Kept>& kept = kept_[place];
    // An input left out of this comparison could change and the host would still get the old
    // request. `builder` brings in the slot, station and status register.
    if (kept && kept->builder == builder && kept->function == function && kept->firstRegister == firstRegister &&
        kept->kind == kind && std::ranges::equal(kept->values, values) && kept->trigger == trigger)
        return kept->request;
    PollRequest request = builder.build(function, firstRegister, kind, values);
    request.triggerKind = TriggerKind::Register;
    request.trigger = trigger;
    // This replaces the pointer, not the request behind it, so a host that holds the old one can
    // finish with it.
    kept = Kept{builder,
                function,
                firstRegister,
                kind,
                values,
                trigger,
                std::make_shared<const PollRequest>(std::move(request))};
    return kept->request;
}

} // namespace qd
