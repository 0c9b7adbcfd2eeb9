#pragma once

#include "platform/Bytes.h"

#include <string>

/// \file
/// How the web users' passwords are kept: as a salted, slow digest (PBKDF2 with HMAC-SHA-256), written
/// "pbkdf2$iterations$salt$key" with the salt and the key in base64 without padding. It fits the users file's 64
/// characters of a digest. Entries of 40 hexadecimal digits are the unsalted SHA-1 of older versions, still taken
/// until the next good login stores them anew. Any thread.

namespace qd {

/// A new entry with a random salt of 16 bytes and the current number of iterations. Empty when the system's random
/// generator fails.
std::string passwordEntry(std::string_view password);
/// The same with a given salt and count, as a reference for tests.
std::string passwordEntry(std::string_view password, ConstBytes salt, u32 iterations);

/// Whether `password` gives `entry`, of either kind, in a time that does not depend on where they differ.
bool matchesPasswordEntry(std::string_view entry, std::string_view password);
/// Takes as long as a check against a new entry, for a name that is no user's: the time tells no one which are.
void spendAsLongAsACheck(std::string_view password);
/// True for an entry that should be stored anew: the unsalted digest of older versions.
bool isOldPasswordEntry(std::string_view entry);

} // namespace qd
