#include "devices/RequestBuilder.h"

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

} // namespace qd
