/*
 * Turns host names and the device's port numbers into IPv4 endpoints, and opens the TCP sockets
 * that connect to them or listen at them. An outgoing connection takes two calls, resolveEndpoint
 * and then connectTcp, while a Listener works out its endpoint itself from the board's options.
 * The sockets are non-blocking, and waiting for them is left to pollHost. Failure shows as an
 * empty optional, stream or descriptor.
 */
#include "platform/Sockets.h"

#include "platform/Board.h"
#include "platform/Console.h"
#include "platform/LetterCase.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <fmt/core.h>
#include <limits>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

namespace qd {
namespace {

// Given to the call that makes the socket, so that there is no moment at which a program started
// by another thread could inherit it.
constexpr int socketFlags = SOCK_NONBLOCK | SOCK_CLOEXEC;
constexpr u16 firstUnreservedPort = 1024;

std::optional<u32> lookUp(std::string_view host)
{
    addrinfo wanted{};
    wanted.ai_family = AF_INET;
    wanted.ai_socktype = SOCK_STREAM;
    const std::string name(host);
    if (in_addr numeric{}; inet_pton(AF_INET, name.c_str(), &numeric) == 1)
        return numeric.s_addr;
    addrinfo* found = nullptr;
    int failed = 0;
    onHost([&] { failed = getaddrinfo(name.c_str(), nullptr, &wanted, &found); });
    if (failed != 0)
        return std::nullopt;
    // The AF_INET hint makes this cast valid. Only the first address found is used.
    const u32 address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return address;
}

std::optional<Endpoint> ownEndpoint(u16 devicePort)
{
    const auto address = lookUp(board().options().listenAddress);
    // Worked out as an int so that an overflow shows: port 65000 moved by 1000 gives 66000, which
    // is refused, where a u16 would wrap to 464.
    const int port = devicePort + board().options().portOffset;
    if (!address || port <= 0 || port > std::numeric_limits<u16>::max())
        return std::nullopt;
    return Endpoint{*address, static_cast<u16>(port)};
}

sockaddr socketAddress(const Endpoint& endpoint)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(endpoint.port);
    address.sin_addr.s_addr = endpoint.address;
    return std::bit_cast<sockaddr>(address);
}

void switchOn(const Descriptor& socket, int level, int option)
{
    const int on = 1;
    setsockopt(socket.number(), level, option, &on, sizeof on);
}

/// Messages are short and awaited, so none is held back; a peer that lost its power is noticed in the end.
Stream connection(int socket)
{
    Stream stream(socket, Stream::Kind::Socket);
    if (stream) {
        switchOn(stream, IPPROTO_TCP, TCP_NODELAY);
        switchOn(stream, SOL_SOCKET, SO_KEEPALIVE);
    }
    return stream;
}

} // namespace

std::optional<Endpoint> resolveEndpoint(std::string_view host, u16 port)
{
    const auto address = lookUp(host);
    if (!address)
        return std::nullopt;
    if (*address == htonl(INADDR_LOOPBACK) && port < firstUnreservedPort)
        return ownEndpoint(port);
    return Endpoint{*address, port};
}

Stream connectTcp(const Endpoint& peer, Milliseconds timeout)
{
    Stream stream = connection(socket(AF_INET, SOCK_STREAM | socketFlags, 0));
    const sockaddr address = socketAddress(peer);
    // EINPROGRESS is the usual answer of a non-blocking connect; the poll below waits for the
    // outcome.
    if (!stream || (connect(stream.number(), &address, sizeof address) != 0 && errno != EINPROGRESS))
        return {};
    pollfd watched{.fd = stream.number(), .events = POLLOUT, .revents = 0};
    // A refused connection is writable too, but with POLLERR or POLLHUP beside it, so only a bare
    // POLLOUT counts as connected.
    if (pollHost({&watched, 1}, timeout, HostWait::ForReply) <= 0 || watched.revents != POLLOUT)
        return {};
    return stream;
}

Descriptor duplicate(const Stream& connection)
{
    return Descriptor(connection ? fcntl(connection.number(), F_DUPFD_CLOEXEC, 0) : -1);
}

PeerState peerState(const Descriptor& connection)
{
    pollfd watched{.fd = connection.number(), .events = POLLIN | POLLRDHUP, .revents = 0};
    if (!connection || poll(&watched, 1, 0) < 0)
        return {.hungUp = true};
    return {.hungUp = (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0,
            .hasSent = (watched.revents & POLLIN) != 0};
}

bool isLoopbackHost(std::string_view name)
{
    // Keeps out names such as "127.example", which begin like the loopback network but may resolve
    // to anything.
    const bool isDottedNumbers = std::ranges::all_of(name, [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
    return equalsIgnoreCase(name, "localhost") || name == "::1" || (isDottedNumbers && name.starts_with("127."));
}

u32 peerAddress(const Descriptor& connection)
{
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (getpeername(connection.number(), reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        address.sin_family != AF_INET)
        return 0;
    return address.sin_addr.s_addr;
}

std::string hostAddressOf(u16 devicePort)
{
    return fmt::format("{}:{}", board().options().listenAddress, devicePort + board().options().portOffset);
}

void tellCannotListen(u16 devicePort, std::string_view service, std::string_view why)
{
    tellConsoleOnce(fmt::format("listen {}", devicePort),
                    fmt::format("cannot listen on {} ({}): {}", hostAddressOf(devicePort), service, why));
}

void tellListening(u16 devicePort, std::string_view service)
{
    // Clears the very subject under which tellCannotListen reports, so the two strings must stay
    // alike; "listens" below is a subject of its own.
    if (clearConsoleSubject(fmt::format("listen {}", devicePort)))
        tellConsole(fmt::format("{} listens on {} now", service, hostAddressOf(devicePort)));
    else
        tellConsoleOnce(fmt::format("listens {}", devicePort),
                        fmt::format("{} listens on {}", service, hostAddressOf(devicePort)));
}

Listener::Listener(u16 devicePort, std::string_view service) : Descriptor(socket(AF_INET, SOCK_STREAM | socketFlags, 0))
{
    const auto endpoint = ownEndpoint(devicePort);
    const sockaddr address = socketAddress(endpoint.value_or(Endpoint{}));
    // Has to come before bind to count for it; lets the port be taken again while old connections
    // from it linger in TIME_WAIT.
    switchOn(*this, SOL_SOCKET, SO_REUSEADDR);
    if (endpoint && bind(number(), &address, sizeof address) == 0 && listen(number(), SOMAXCONN) == 0) {
        if (!service.empty())
            tellListening(devicePort, service);
        return;
    }
    // Saved first, because closing the socket may overwrite errno.
    const int error = errno;
    close();
    if (!service.empty())
        tellCannotListen(devicePort, service, endpoint ? hostErrorText(error) : "no such port on the host");
}

Stream Listener::accept()
{
    // On Linux an accepted socket does not inherit the listener's flags, so they are given again.
    return connection(accept4(number(), nullptr, nullptr, socketFlags));
}

bool Listener::wait(std::span<const Stream* const> clients, std::vector<bool>& ready, Milliseconds timeout)
{
    struct Watched {
        std::vector<pollfd> all;
    };
    std::vector<pollfd>& watched = perThread<Watched>().all; // kept from one wait to the next
    watched.clear();
    for (const Stream* client : clients)
        watched.push_back({.fd = client->number(), .events = POLLIN, .revents = 0});
    // The listener goes last, so that client i keeps index i and back() is the listener's entry.
    watched.push_back({.fd = number(), .events = POLLIN, .revents = 0});

    const bool any = pollHost(watched, timeout, HostWait::Idle) > 0;
    ready.resize(clients.size());
    // Any event marks a client, a hang-up or an error included, so that its next read finds out.
    // After a time-out or a stop all flags are false.
    for (size_t i = 0; i < clients.size(); ++i)
        ready[i] = any && watched[i].revents != 0;
    return any && watched.back().revents != 0;
}

} // namespace qd
