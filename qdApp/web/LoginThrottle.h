#pragma once

#include "platform/Clock.h"

#include <string>

/// \file
/// Holds back a client that keeps failing to log in or to name a live session, so that passwords and session numbers
/// cannot be guessed at the speed of the network. It counts by the client's address: nobody else waits for its
/// failures. Any thread.

namespace qd {

/// A few failures are free; from then on each attempt waits twice as long as the one before, up to a limit. An
/// address that has failed for none of that time is forgotten.
struct LoginThrottleRules {
    unsigned freeFailures = 5;
    Milliseconds firstDelay = 1'000;
    Milliseconds longestDelay = 30'000;
    Milliseconds forgetAfter = 15 * 60'000;
};

/// What an attempt from this address must do before it is looked at.
struct LoginTurn {
    Milliseconds wait = 0;
    /// An attempt of the address is waiting already: this one is refused without a look.
    bool isRefused = false;
};

/// Takes the address's next turn: the first that waits goes first.
LoginTurn takeLoginTurn(std::string_view address);
/// A wrong password, or a session that is not valid. The first time that an address is held back, the security log
/// says so.
void noteLoginFailure(std::string_view address);

} // namespace qd
