#pragma once

#include "comm/modbus/PollRequest.h"

#include <memory>
#include <vector>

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

        bool operator==(const Run&) const = default;
    };

    RequestBuilder(u8 slot, u8 station, Run status) : slot_(slot), station_(station), status_(status) {}

    PollRequest build(ModbusFunction function, u32 firstRegister, ValueKind kind,
                      std::initializer_list<Run> values) const;

    /// For a step that has nothing to send: the host passes over it, and asks for the next.
    static PollRequest skip();

    bool operator==(const RequestBuilder&) const = default;

private:
    u8 slot_;
    u8 station_;
    Run status_;
};

/// The requests that an app offers pass after pass, kept by place: one is built again only when what it is built from
/// has changed, so that a pass that sends what the last one sent makes nothing. A kept request never changes, so a host
/// may still hold the one that it was given. Guarded as the app's own data.
class KeptRequests {
public:
    /// As `builder.build`, with a register as its trigger.
    std::shared_ptr<const PollRequest> build(u32 place, const RequestBuilder& builder, ModbusFunction function,
                                             u32 firstRegister, ValueKind kind,
                                             std::initializer_list<RequestBuilder::Run> values, RegAddr trigger);

private:
    struct Kept {
        RequestBuilder builder;
        ModbusFunction function;
        u32 firstRegister;
        ValueKind kind;
        std::vector<RequestBuilder::Run> values;
        RegAddr trigger;
        std::shared_ptr<const PollRequest> request;
    };
    std::vector<std::optional<Kept>> kept_;
};

} // namespace qd
