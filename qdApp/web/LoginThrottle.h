#pragma once

#include "platform/Clock.h"

#include <string>

/// \file
/// Holds back logins that keep failing, so that passwords cannot be guessed at the speed of the network. Failures are
/// counted by the client's address, and by the user whose password was wrong, so that spreading the guesses over many
/// addresses does not help much: the user's failures hold back only an address that has failed itself, and not one
/// from which that user has logged in before. Sessions that are presented but never were, or have ended, are counted
/// and held back the same way, by address. Nothing else is ever held back. Each look-up takes the same time however
/// many are counted, and the tables are bounded: beyond their size, the one that failed longest ago is forgotten. Any
/// thread.

namespace qd {

/// A few failures are free; from then on each attempt waits twice as long as the one before, up to a limit. An
/// address or user that has failed for none of that time is forgotten.
struct LoginThrottleRules {
    unsigned freeFailures = 5;
    Milliseconds firstDelay = 1'000;
    Milliseconds longestDelay = 30'000;
    Milliseconds forgetAfter = 15 * 60'000;
    size_t mostAddresses = 4096;
    size_t mostUsers = 256;
    size_t mostKnownAddresses = 4096; ///< of good logins, address and user
};

/// What a login attempt must do before its password is looked at.
struct LoginTurn {
    Milliseconds wait = 0;
    /// An attempt of the address, or for the user, is waiting already: this one is refused without a look.
    bool isRefused = false;
};

/// Takes the next turn of an attempt from `address` to log in as `user`: the first that waits goes first.
LoginTurn takeLoginTurn(std::string_view address, std::string_view user);
/// A wrong password. `isUser` says whether `user` names one, whose failures are counted too: names that are no one's
/// would only push real ones out of the table. The first time that an address or user is held back, the security log
/// says so.
void noteLoginFailure(std::string_view address, std::string_view user, bool isUser);
/// Forgets the address's failures, and remembers that `user` logs in from there.
void noteLoginSuccess(std::string_view address, std::string_view user);

/// The turn of a request from `address` that presents a session which is not live. Wrong sessions are counted by
/// address alone, and held back as wrong passwords are; a live session never waits.
LoginTurn takeSessionTurn(std::string_view address);
/// A session that no entry holds, neither live nor expired: a guess, or one that has long ended. The first time that
/// the address is held back, the security log says so.
void noteSessionFailure(std::string_view address);

/// How many addresses and users are remembered, for failures and for good logins together: for a test.
size_t loginThrottleEntries();

} // namespace qd
