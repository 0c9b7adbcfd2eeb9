#pragma once

#include "platform/Stream.h"

#include <optional>
#include <string>
#include <vector>

/// \file
/// TCP over IPv4. The device's own ports lie on the host at the board's listen address, moved by its port offset.

namespace qd {

/// A place on the host's network.
struct Endpoint {
    u32 address = 0; ///< in network byte order
    u16 port = 0;
};

/// Dotted numbers or a host name; a name may block for as long as the host's resolver takes. A port below 1024 on the
/// loopback address is one of the device's own. Every other port stands as it is, so that programs on the host are
/// within reach.
std::optional<Endpoint> resolveEndpoint(std::string_view host, u16 port);

/// "localhost", or an address of the loopback network, which no other machine reaches.
bool isLoopbackHost(std::string_view name);

/// The host's address and port of a port of the device, as "127.0.0.1:8502".
std::string hostAddressOf(u16 devicePort);

/// Tells the console, once until the port listens again, that `service` cannot listen on a port of the device.
void tellCannotListen(u16 devicePort, std::string_view service, std::string_view why);
/// Says, once, where it listens; and that it listens now, when it could not before.
void tellListening(u16 devicePort, std::string_view service);

/// None when the peer refuses or does not answer in time.
Stream connectTcp(const Endpoint& peer, Milliseconds timeout);

/// A second descriptor of the same connection, for another thread to look at while the first is in use. The
/// connection lives on until both are closed.
Descriptor duplicate(const Stream& connection);
struct PeerState {
    bool hungUp = false;  ///< the peer has closed its end, or the connection failed
    bool hasSent = false; ///< bytes wait to be read
};
/// How a connection stands at this instant. Never blocks.
PeerState peerState(const Descriptor& connection);
/// The address of the other end, in network byte order; 0 when the connection has none.
u32 peerAddress(const Descriptor& connection);

/// A listening port of the device, or none.
class Listener : public Descriptor {
public:
    Listener() = default;
    /// None when the port is taken. A listener that names its `service` ("Modbus TCP") tells the console once why it
    /// cannot listen, with the host's address and port.
    explicit Listener(u16 devicePort, std::string_view service = {});

    /// The next client that is waiting, or none.
    Stream accept();

    /// Waits until a client knocks or one of `clients` has sent something or gone. Fills `ready` with a flag for each
    /// client and returns whether one knocks.
    bool wait(std::span<const Stream* const> clients, std::vector<bool>& ready, Milliseconds timeout);
};

} // namespace qd
