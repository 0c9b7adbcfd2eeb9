/*
 * Opens a terminal pair and links the far device's name to the path that the caller chose.
 */
#include "support/PseudoTerminal.h"

#include <pty.h>
#include <stdexcept>
#include <unistd.h>

namespace qd::test {

PseudoTerminal::PseudoTerminal(const std::string& path)
{
    termios raw{};
    cfmakeraw(&raw);
    cfsetspeed(&raw, B9600);
    char name[64];
    // symlink fails where the path exists, so a leftover link goes first.
    unlink(path.c_str());
    if (openpty(&near_, &far_, name, &raw, nullptr) != 0 || symlink(name, path.c_str()) != 0)
        throw std::runtime_error("no pseudo-terminal");
}

PseudoTerminal::~PseudoTerminal()
{
    close(near_);
    close(far_);
}

} // namespace qd::test
