#pragma once

#include "barracuda/kit/RequestParser.h"
#include "barracuda/kit/Server.h"
#include "barracuda/kit/WorkerPool.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <list>

/// \file
/// Private to Server.cpp and Connection.cpp.

namespace qd::kit {

namespace asio = boost::asio;
using Socket = asio::ip::tcp::socket;
template <class T = void>
using Task = asio::awaitable<T>;

class Connection;

/// What the connections of one server share.
struct Dispatcher {
    const ServerSettings settings;
    const ServerHooks hooks;
    asio::io_context context{1};
    WorkerPool workers{settings.workers, settings.workerPriority};
    std::list<std::shared_ptr<Connection>> connections;
    size_t refusing = 0; ///< of the connections, those that are only told 503
};

/// One client. It belongs to the dispatcher's thread, except for the two functions that say otherwise.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    using Time = asio::steady_timer::time_point;

    /// `isRefused` when the table is full: it reads the head and answers 503, and counts in `refusing` only.
    Connection(Dispatcher& dispatcher, Socket socket, const TlsContext& tls, bool isRefused = false);

    void start();
    void close();
    bool isRefused() const { return isRefused_; }
    /// Since when the connection has waited for its client, without a request in hand: nothing when it has one,
    /// when bytes of it wait unread, when the request is being served or answered, or when a newcomer's first
    /// request may be on the way. A request that is held back before its turn counts as idle for ever.
    std::optional<Time> idleSince(Time now) const;

private:
    /// Runs a task and closes the connection if it throws, as it does on every socket error.
    void spawn(Task<> task);
    void restartTimer();

    Task<> greet();
    Task<> receive();
    Task<> receiveMore();
    Task<> fetchBodyPiece();
    Task<> respond(Response response);
    Task<> sendFile(Stream& file, u64 size);
    Task<> send(std::string_view bytes);
    Task<> linger();

    // On a worker.
    void serve(const Request& request);
    std::optional<std::string> awaitBodyPiece();

    Dispatcher& dispatcher_;
    Socket socket_;
    std::optional<asio::ssl::stream<Socket&>> tls_;
    asio::steady_timer timer_;
    RequestParser parser_;
    std::array<char, 8192> block_;
    const bool isRefused_;
    bool isWithWorker_ = false; ///< from a whole request until its response is sent
    bool saidContinue_ = false;
    bool hasBeenHeard_ = false;
    bool isAnswered_ = false; ///< for good: the last response has gone out
    bool isHeldBack_ = false; ///< its whole request waits for its turn before a worker gets it
    Time lastHeard_;          ///< the last bytes received, or the last response sent

    std::optional<std::string> bodyPiece_; ///< the worker's, once the event is set
    Event bodyPieceFetched_;
};

} // namespace qd::kit
