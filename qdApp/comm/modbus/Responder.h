#pragma once

#include "comm/modbus/Framing.h"
#include "comm/modbus/ModbusMap.h"
#include "comm/modbus/Values.h"

#include <functional>

namespace qd::modbus {

/// A Modbus slave without a port: a request in, its reply out.
struct Responder {
    RegisterBus& bus;
    std::span<const ModbusMap> maps; ///< where they overlap, the first holds
    RegisterFormat format{RegisterFormat::highWordFirst};
    u8 station = 1;
    /// Makes the quantity of an archive read the record that the mapped register answers, then runs `read`, the read
    /// of that register. A slave that serves several hosts at once lets no other archive read come between the two.
    std::function<void(u16 record, const std::function<void()>& read)> readArchiveRecord =
        [](u16, const std::function<void()>& read) { read(); };

    /// Carries out a request for this station, or for all. Nothing when no reply is due.
    std::optional<Frame> answer(const Frame& request, Framing framing) const;

    /// The reply to a PDU that is not empty; an exception when it cannot be served.
    Pdu answer(ConstBytes request) const;
};

} // namespace qd::modbus
