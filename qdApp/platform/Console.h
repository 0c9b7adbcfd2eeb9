#pragma once

#include <string>
#include <string_view>

/// \file
/// What the program tells the person who started it, on the host's standard error: where its ports are, and what of
/// the host it could not use. The device's own records stay in its logs.

namespace qd {

/// One line, after "quendaris: ". Any thread.
void tellConsole(std::string_view line);

/// The same, but only the first time for `subject` (a port, a listener), until `clearConsoleSubject` with it: a
/// failure that is tried again every second is told once. Any thread.
void tellConsoleOnce(std::string_view subject, std::string_view line);
/// Whether something had been told of it.
bool clearConsoleSubject(std::string_view subject);

/// The host's error text for an errno value, begun in lower case to stand inside a sentence.
std::string hostErrorText(int error);

} // namespace qd
