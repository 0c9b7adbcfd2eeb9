#include "web/LoginThrottle.h"

#include "platform/Board.h"
#include "platform/LetterCase.h"
#include "platform/Threads.h"
#include "system/security/Security.h"
#include "web/WebClock.h"

#include <algorithm>
#include <fmt/format.h>
#include <limits>
#include <list>
#include <span>
#include <unordered_map>

namespace qd {
namespace {

struct Failures {
    unsigned count = 0;
    u64 lastFailureMs = 0;
    u64 nextTurnMs = 0; ///< when the attempts that have taken a turn have all had it
};

/// Failures by address or user, in the order of their latest failure, so that the ones to forget are always first.
class FailureTable {
public:
    FailureTable(size_t most, u64 forgetAfterMs) : most_(most), forgetAfterMs_(forgetAfterMs) {}

    Failures* find(std::string_view key, u64 nowMs)
    {
        forgetQuiet(nowMs);
        const auto found = index_.find(key);
        return found == index_.end() ? nullptr : &found->second->second;
    }

    /// Counts one more failure, and forgets the oldest when the table is full.
    Failures& fail(std::string_view key, u64 nowMs)
    {
        forgetQuiet(nowMs);
        auto found = index_.find(key);
        if (found != index_.end()) {
            byAge_.splice(byAge_.end(), byAge_, found->second);
        } else {
            if (byAge_.size() >= most_)
                forget(byAge_.begin());
            byAge_.emplace_back(std::string(key), Failures{});
            index_.emplace(byAge_.back().first, std::prev(byAge_.end()));
        }
        Failures& failures = byAge_.back().second;
        failures.lastFailureMs = nowMs;
        ++failures.count;
        return failures;
    }

    void erase(std::string_view key)
    {
        if (const auto found = index_.find(key); found != index_.end())
            forget(found->second);
    }

    size_t size(u64 nowMs)
    {
        forgetQuiet(nowMs);
        return byAge_.size();
    }

private:
    using Entries = std::list<std::pair<std::string, Failures>>;

    void forgetQuiet(u64 nowMs)
    {
        while (!byAge_.empty() && nowMs - byAge_.front().second.lastFailureMs >= forgetAfterMs_)
            forget(byAge_.begin());
    }

    void forget(Entries::iterator entry)
    {
        index_.erase(entry->first);
        byAge_.erase(entry);
    }

    const size_t most_;
    const u64 forgetAfterMs_;
    Entries byAge_;
    std::unordered_map<std::string_view, Entries::iterator> index_; ///< the keys are those of `byAge_`
};

std::string lowerCased(std::string_view text)
{
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(), lowerCase);
    return lower;
}

/// User names are compared in any letter case, as they log in.
std::string knownKey(std::string_view address, std::string_view user)
{
    return fmt::format("{}\n{}", address, lowerCased(user));
}

struct Throttle {
    const LoginThrottleRules rules;
    Mutex mutex;
    FailureTable addresses{rules.mostAddresses, rules.forgetAfter};
    FailureTable users{rules.mostUsers, rules.forgetAfter};
    /// Good logins: a "failure" here is a login, and they are forgotten only to make room.
    FailureTable knownAddresses{rules.mostKnownAddresses, std::numeric_limits<u64>::max()};
    /// Addresses that presented sessions that the device never gave, or that have ended.
    FailureTable sessions{rules.mostAddresses, rules.forgetAfter};

    bool isHeld(const Failures* failures) const { return failures && failures->count >= rules.freeFailures; }

    Milliseconds delayAfter(unsigned failures) const
    {
        constexpr unsigned longestShift = 16;
        const unsigned doublings = std::min(failures - rules.freeFailures, longestShift);
        return static_cast<Milliseconds>(std::min<u64>(u64{rules.firstDelay} << doublings, rules.longestDelay));
    }

    /// Refused while an attempt held back by any of the counts still waits; else waits for the longest of them.
    LoginTurn takeTurn(std::span<Failures* const> counts, u64 now) const
    {
        LoginTurn turn;
        for (const Failures* failures : counts)
            turn.isRefused = turn.isRefused || (isHeld(failures) && failures->nextTurnMs > now);
        if (turn.isRefused)
            return turn;
        for (Failures* failures : counts) {
            if (!isHeld(failures))
                continue;
            const Milliseconds delay = delayAfter(failures->count);
            failures->nextTurnMs = now + delay;
            turn.wait = std::max(turn.wait, delay);
        }
        return turn;
    }
};

} // namespace

LoginTurn takeLoginTurn(std::string_view address, std::string_view user)
{
    auto& throttle = board().part<Throttle>();
    const u64 now = webRealMs();
    const MutexLock lock(throttle.mutex);
    Failures* const ofAddress = throttle.addresses.find(address, now);
    // The user's failures hold back only an address that has failed itself. One that never has is as likely the
    // user's own as a guesser's, and a guesser gets a single try from it.
    const bool isKnown = throttle.knownAddresses.find(knownKey(address, user), now) != nullptr;
    Failures* const counts[] = {ofAddress,
                                isKnown || !ofAddress ? nullptr : throttle.users.find(lowerCased(user), now)};
    return throttle.takeTurn(counts, now);
}

LoginTurn takeSessionTurn(std::string_view address)
{
    auto& throttle = board().part<Throttle>();
    const u64 now = webRealMs();
    const MutexLock lock(throttle.mutex);
    Failures* const counts[] = {throttle.sessions.find(address, now)};
    return throttle.takeTurn(counts, now);
}

void noteSessionFailure(std::string_view address)
{
    auto& throttle = board().part<Throttle>();
    bool isNewlyHeld = false;
    {
        const MutexLock lock(throttle.mutex);
        isNewlyHeld = throttle.sessions.fail(address, webRealMs()).count == throttle.rules.freeFailures;
    }
    if (isNewlyHeld)
        securityLogAll(
            fmt::format("Web sessions from {} held back after {} wrong ones", address, throttle.rules.freeFailures));
}

void noteLoginFailure(std::string_view address, std::string_view user, bool isUser)
{
    auto& throttle = board().part<Throttle>();
    const u64 now = webRealMs();
    bool isAddressNewlyHeld = false;
    bool isUserNewlyHeld = false;
    {
        const MutexLock lock(throttle.mutex);
        isAddressNewlyHeld = throttle.addresses.fail(address, now).count == throttle.rules.freeFailures;
        isUserNewlyHeld = isUser && throttle.users.fail(lowerCased(user), now).count == throttle.rules.freeFailures;
    }
    const unsigned failures = throttle.rules.freeFailures;
    if (isAddressNewlyHeld)
        securityLogAll(fmt::format("Web logins from {} held back after {} failures", address, failures));
    if (isUserNewlyHeld)
        securityLogAll(fmt::format("Web logins as {} held back after {} failures", user, failures));
}

void noteLoginSuccess(std::string_view address, std::string_view user)
{
    auto& throttle = board().part<Throttle>();
    const u64 now = webRealMs();
    const MutexLock lock(throttle.mutex);
    throttle.addresses.erase(address);
    throttle.knownAddresses.fail(knownKey(address, user), now);
}

size_t loginThrottleEntries()
{
    auto& throttle = board().part<Throttle>();
    const u64 now = webRealMs();
    const MutexLock lock(throttle.mutex);
    return throttle.addresses.size(now) + throttle.users.size(now) + throttle.knownAddresses.size(now) +
           throttle.sessions.size(now);
}

} // namespace qd
