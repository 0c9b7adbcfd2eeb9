#pragma once

#include "kit/Http.h"
#include "kit/Tls.h"

namespace qd::kit {

struct ServerSettings {
    size_t workers = 1;
    u8 workerPriority = 251;
    /// One more takes the place of the connection that has been idle longest, or is answered 503 when none is.
    size_t connections = 10;
    /// Real time in which a new connection that has sent nothing yet counts as busy, for its request is on the way.
    Milliseconds newcomerGrace = 2'000;
    size_t longestHead = 8192;
    /// Of any body but a multipart one, which is streamed.
    size_t longestBody = 64 * 1024;
    /// Added to every response that has no header of that name.
    Fields headersOfEveryResponse;
    /// Real time that a client gets for a whole request, or for one block of an upload or a response.
    Milliseconds patience = 20'000;
    /// TLS handshakes have places of their own, apart from `connections`, and take one of those only once they are
    /// done. One more takes the place of the oldest handshake of its own address when that address holds
    /// `handshakesOfOneAddress`, else, when all are taken, of the oldest of the address that holds most.
    size_t handshakes = 32;
    size_t handshakesOfOneAddress = 8;
    /// Real time for a whole handshake.
    Milliseconds handshakePatience = 10'000;
};

/// `acceptsTls` runs on the dispatcher's thread, `serve` and `waitBeforeServing` on a worker, the others on either.
/// Only `serve` may wait.
struct ServerHooks {
    std::function<Response(const Request&)> serve;
    std::function<bool()> acceptsTls = [] { return true; };
    /// How long a whole request waits before a worker serves it, which holds no worker meanwhile; nothing refuses it
    /// with 429. A full table closes a connection that waits so before any other.
    std::function<std::optional<Milliseconds>(const Request&)> waitBeforeServing = [](const Request&) {
        return std::optional<Milliseconds>(0);
    };
    /// False for a request whose work can take long: all but one worker may serve those at once.
    std::function<bool(const Request&)> isQuick = [](const Request&) { return true; };
    std::function<void(bool isSecure)> onRequest = [](bool) {};
    std::function<void(Status, std::string_view head)> onResponse = [](Status, std::string_view) {};
};

/// An open port. Destroying it closes the port before it returns, and leaves the connections that came through it.
class Listener {
public:
    virtual ~Listener() = default;
    virtual u16 port() const = 0;
};

/// The HTTP server. One dispatcher thread does all the socket work without ever blocking, so a slow client holds up
/// nobody; a worker gets a request only when it is all there, or, for an upload, when its head is.
class Server {
public:
    Server(ServerSettings settings, ServerHooks hooks);
    /// The listeners must be gone.
    ~Server();

    /// On the host's address and port, with TLS when there is a context. Any thread but the dispatcher's.
    /// Throws std::runtime_error when the port cannot be had.
    std::unique_ptr<Listener> listen(const std::string& address, u16 port, TlsContext tls = nullptr);

    /// Ends the requests that are running. `serve` is not called again.
    void stopServing();

private:
    struct Running;
    std::unique_ptr<Running> running_;
};

} // namespace qd::kit
