#pragma once

#include "platform/Bytes.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

/// \file
/// Everything that takes bytes from outside, made callable with any bytes. A target passes when it returns, under the
/// sanitizers; it throws when a result contradicts what must always hold.

namespace qd::fuzz {

using Target = std::function<void(ConstBytes)>;

Target modbusSlave();
Target modbusHost();
Target httpRequest();
Target packageZip();
Target packageScript();
Target registerText();
Target registerWrites();
Target appFiles();
Target gaugeReplies();
Target siteFile();
Target boardIniFiles();
Target pumpReplies();
Target analysisBlocks();
Target coriolisReplies();
Target facilityRequests();
Target trendDefinitions();
Target sdCollection();
Target webSessions();

struct NamedTarget {
    std::string_view name; ///< of its folder in corpus/
    Target (*make)();
};

inline constexpr NamedTarget targets[] = {
    {"modbus-slave", modbusSlave},
    {"modbus-host", modbusHost},
    {"http-request", httpRequest},
    {"package-zip", packageZip},
    {"package-script", packageScript},
    {"register-text", registerText},
    {"register-writes", registerWrites},
    {"app-files", appFiles},
    {"gauge-replies", gaugeReplies},
    {"site-file", siteFile},
    {"board-ini", boardIniFiles},
    {"pump-replies", pumpReplies},
    {"analysis-blocks", analysisBlocks},
    {"coriolis-replies", coriolisReplies},
    {"facility-requests", facilityRequests},
    {"trend-definitions", trendDefinitions},
    {"sd-collection", sdCollection},
    {"web-sessions", webSessions},
};

/// Hands out an input piece by piece, and zeros once it is used up.
class Input {
public:
    explicit Input(ConstBytes bytes) : rest_(bytes) {}

    explicit operator bool() const { return !rest_.empty(); }
    ConstBytes takeBytes(size_t count)
    {
        const ConstBytes taken = rest_.first(std::min(count, rest_.size()));
        rest_ = rest_.subspan(taken.size());
        return taken;
    }
    template <class T>
    T take()
    {
        return load<T>(takeBytes(sizeof(T)));
    }

private:
    ConstBytes rest_;
};

/// What must always hold: a target that finds it broken throws.
inline void require(bool holds, const char* what)
{
    if (!holds)
        throw std::logic_error(what);
}

inline std::string_view asText(ConstBytes bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace qd::fuzz
