#include "web/LoginThrottle.h"

#include "platform/Board.h"
#include "platform/Threads.h"
#include "system/security/Security.h"
#include "web/WebClock.h"

#include <algorithm>
#include <fmt/format.h>
#include <map>

namespace qd {
namespace {

struct Address {
    unsigned failures = 0;
    u64 lastFailureMs = 0;
    u64 nextTurnMs = 0; ///< when the attempts that have taken a turn have all had it
};

struct Throttle {
    const LoginThrottleRules rules;
    Mutex mutex;
    std::map<std::string, Address, std::less<>> addresses;

    /// Also forgets the addresses that have been quiet long enough.
    Address* find(std::string_view address, u64 nowMs)
    {
        std::erase_if(addresses, [&](const auto& entry) {
            return nowMs - entry.second.lastFailureMs >= rules.forgetAfter && entry.second.nextTurnMs <= nowMs;
        });
        const auto found = addresses.find(address);
        return found == addresses.end() ? nullptr : &found->second;
    }

    Milliseconds delayAfter(unsigned failures) const
    {
        constexpr unsigned longestShift = 16;
        const unsigned doublings = std::min(failures - rules.freeFailures, longestShift);
        return static_cast<Milliseconds>(std::min<u64>(u64{rules.firstDelay} << doublings, rules.longestDelay));
    }
};

} // namespace

LoginTurn takeLoginTurn(std::string_view address)
{
    auto& throttle = board().part<Throttle>();
    const u64 now = webRealMs();
    const MutexLock lock(throttle.mutex);
    Address* const held = throttle.find(address, now);
    if (!held || held->failures < throttle.rules.freeFailures)
        return {};
    if (held->nextTurnMs > now)
        return {.isRefused = true};
    held->nextTurnMs = now + throttle.delayAfter(held->failures);
    return {.wait = static_cast<Milliseconds>(held->nextTurnMs - now)};
}

void noteLoginFailure(std::string_view address)
{
    auto& throttle = board().part<Throttle>();
    const u64 now = webRealMs();
    bool isNewlyHeld = false;
    {
        const MutexLock lock(throttle.mutex);
        Address* found = throttle.find(address, now);
        if (!found)
            found = &throttle.addresses.try_emplace(std::string(address)).first->second;
        found->lastFailureMs = now;
        isNewlyHeld = ++found->failures == throttle.rules.freeFailures;
    }
    if (isNewlyHeld)
        securityLogAll(
            fmt::format("Web logins from {} held back after {} failures", address, throttle.rules.freeFailures));
}

} // namespace qd
