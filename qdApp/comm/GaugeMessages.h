#pragma once

#include "comm/modbus/PollRequest.h"

/// \file
/// The tank gauges' messages, and the files that say which gauges to ask.

namespace qd {

struct GaugeReading {
    u8 address = 0;
    float level1 = 0;
    float level2 = 0; ///< 0 from a gauge with one float
    float temperature = 0;
    u32 error = 0;
    u32 warning = 0;

    bool operator==(const GaugeReading&) const = default;
};

/// Whether a gauge can have read it: a level below the bottom of the tank it cannot, nor a temperature that no tank
/// can hold.
bool isPossibleGaugeReading(const GaugeReading& reading);

/// "U07?" and a line end.
std::string gaugeQuery(u8 address);

/// Finds "U07D123.45D012.50F072E0000W0000" in a line; the second level may be missing.
std::optional<GaugeReading> parseGaugeReply(std::string_view line);

constexpr std::string_view gaugeRequestPattern = "*.TRB";

/// A request block file of the tank-gauge protocol: one gauge.
struct [[gnu::packed]] GaugeRequest {
    /// Where the reading goes.
    struct [[gnu::packed]] Targets {
        RegAddr address; ///< its app is the tank app, and its index tells the tank
        RegAddr status;
        RegAddr level1;
        RegAddr level2;
        RegAddr temperature;
        RegAddr error;
        RegAddr warning;
        RegAddr time;
    };

    u8 marker = ModbusRequestBlockHeader::fileMarker;
    u16 version = ModbusRequestBlockHeader::newestVersion;
    RegAddr addressSource{}; ///< the register that holds the gauge's address; without one, `address` does
    u8 reserved7 = 0;
    u32 intervalSeconds = 0;
    RegAddr trigger{};
    RegAddr reserved16[2] = {};
    TriggerKind triggerKind = TriggerKind::Interval;
    u8 address = 0;
    Targets targets{};
};
static_assert(sizeof(GaugeRequest) == 58 && offsetof(GaugeRequest, targets) == 26);

/// Nothing for a file that is damaged.
std::optional<GaugeRequest> parseGaugeRequestFile(ConstBytes file);
bool writeGaugeRequestFile(std::string_view path, const GaugeRequest& request);

} // namespace qd
