#pragma once

#include <string>

namespace qd::test {

/// A pseudo-terminal in raw mode at 9600 baud whose device appears as the link `path`, as when an adapter is plugged
/// in. The test speaks on the near end; the far end stays open, so that the line does not hang up while the device
/// has not opened it. Throws std::runtime_error when there is none.
class PseudoTerminal {
public:
    explicit PseudoTerminal(const std::string& path);
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int nearEnd() const { return near_; }

private:
    int near_ = -1;
    int far_ = -1;
};

} // namespace qd::test
