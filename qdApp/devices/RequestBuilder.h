#pragma once

#include "comm/modbus/PollRequest.h"

namespace qd {

/// Makes the requests that a device app hands to a Modbus host, one after another. Their values and their status go
/// to, or come from, registers of that app.
class RequestBuilder {
public:
    /// Registers of the app that follow each other in an array.
    struct Run {
        u8 array;
        u32 first;
        u32 count = 1;
    };

    RequestBuilder(u8 slot, u8 station, Run status) : slot_(slot), station_(station), status_(status) {}

    PollRequest build(ModbusFunction function, u32 firstRegister, ValueKind kind,
                      std::initializer_list<Run> values) const;

    /// For a step that has nothing to send: the host passes over it, and asks for the next.
    static PollRequest skip();

private:
    u8 slot_;
    u8 station_;
    Run status_;
};

} // namespace qd
