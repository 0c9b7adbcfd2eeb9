#pragma once

#include "comm/CommRegisters.h"
#include "qdCommon/Files.h"
#include "qdCommon/NamedThreads.h"
#include "system/security/Security.h"

#include <mutex>

/// \file
/// Private to the library: what the sessions share.

namespace qd {

class SecurityManager {
public:
    /// Owns nothing after the time-out.
    std::unique_lock<Mutex> lock();

    /// The first session starts the timer, and the last one stops it. These wait for the mutex as long as it takes.
    void add(CSecurity& session);
    void remove(CSecurity& session);

    // Under the mutex.
    const std::optional<SecurityFile>& file() const { return file_; }
    /// A missing file changes nothing; a damaged one leaves no users.
    bool loadFile();
    void logAll(std::string_view text);
    /// A session's idle deadline may have come nearer: a login, or a new time-out.
    void idleDeadlineMoved() { deadlineMoved_.set(); }

    const SecurityKeys keys = SecurityKeys::fromSettings();

private:
    void runTimer();
    bool awaitLook(const DirectoryWatch& shared, bool nextTick);
    u32 ticksUntilIdleLogout();
    void logOutIdleSessions();

    Mutex mutex_;
    std::vector<CSecurity*> sessions_;
    std::optional<SecurityFile> file_;
    std::optional<LocalSeconds> announcedFileTime_;
    ThreadHandle timer_ = 0;
    Event deadlineMoved_;
};

SecurityManager& securityManager();

constexpr RegAddr portSecurityOption(u8 slot)
{
    return CommRegister::portSecurity.in(slot);
}

/// Gives each communications app the option of its kind of port, and logs how that went.
void securityConfigurePorts(const SecurityFileHeader& header);

} // namespace qd
