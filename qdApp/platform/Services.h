#pragma once

#include <array>
#include <mutex>

namespace qd {

enum class Service { Ftp, Telnet, File, Bluetooth };

/// The operating system's services. Their state is kept and shown in board/services.txt; nothing is started on the
/// host. All are off after a reset. Any thread.
class Services {
public:
    Services();

    void setRunning(Service service, bool running);
    bool isRunning(Service service) const;

private:
    void report() const;

    mutable std::mutex mutex_;
    std::array<bool, 4> running_{};
};

Services& services();

} // namespace qd
