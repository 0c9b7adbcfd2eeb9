#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

namespace qd {

/// The Ethernet controller and the network stack's host name. They are kept and reported; the host's network and the
/// program's sockets are not affected. The addresses are values of the registry. Any thread.
class Network {
public:
    void setEthernetPower(bool on) { ethernetPowered_ = on; }
    bool ethernetIsPowered() const { return ethernetPowered_; }
    /// The controller is powered and a cable is plugged in.
    bool linkIsUp() const;

    std::string hostName() const;
    /// Holds until the board is reset. Refuses an empty name.
    bool setHostName(std::string_view name);

private:
    std::atomic<bool> ethernetPowered_ = true;
    mutable std::mutex mutex_;
    std::string hostName_ = "Quendaris";
};

Network& network();

} // namespace qd
