#pragma once

#include "kit/RequestParser.h"
#include "kit/Server.h"
#include "kit/WorkerPool.h"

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
struct Dispatcher;

/// False when every connection has a request in hand. Then the newcomer is told 503, and only when even those
/// that are told so are too many does it wait in the host's queue.
bool makeRoom(Dispatcher& dispatcher);
bool canRefuse(const Dispatcher& dispatcher);
/// Closes a handshake, if need be, so that one from `peer` can begin.
void makeHandshakeRoom(Dispatcher& dispatcher, const asio::ip::address& peer);

/// What the connections of one server share.
struct Dispatcher {
    const ServerSettings settings;
    const ServerHooks hooks;
    asio::io_context context{1};
    WorkerPool workers{settings.workers, settings.workerPriority};
    std::list<std::shared_ptr<Connection>> connections;
    size_t refusing = 0;    ///< of the connections, those that are only told 503
    size_t handshaking = 0; ///< of the connections, those whose TLS handshake is under way
};

/// One client. It belongs to the dispatcher's thread, except for the two functions that say otherwise.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    using Time = asio::steady_timer::time_point;

    /// `isRefused` when the table is full: it reads the head and answers 503, and counts in `refusing` only. With TLS
    /// it counts in `handshaking` only, until its handshake is done, and is refused or not then.
    Connection(Dispatcher& dispatcher, Socket socket, const TlsContext& tls, bool isRefused = false);
    ~Connection();

    void start();
    void close();
    bool isRefused() const { return isRefused_; }
    bool isHandshaking() const { return isHandshaking_; }
    const asio::ip::address& peer() const { return peer_; }
    /// Since when the connection has waited for its client, without a request in hand: nothing when it has one,
    /// when bytes of it wait unread, when the request is being served or answered, or when a newcomer's first
    /// request may be on the way. A request that is held back before its turn counts as idle for ever.
    std::optional<Time> idleSince(Time now) const;

private:
    /// What becomes of a whole request, on the worker that admits it: answered at once, or served after a wait.
    struct Admission {
        std::optional<Response> answer;
        Milliseconds wait = 0;
    };

    /// Runs a task and closes the connection if it throws, as it does on every socket error.
    void spawn(Task<> task);
    void restartTimer(Milliseconds patience);
    void restartTimer() { restartTimer(dispatcher_.settings.patience); }
    void cancelTimer();
    /// Takes a place among the connections, or a refusing one. False when there is neither.
    bool finishHandshake();

    Task<> greet();
    Task<> receive();
    Task<> receiveMore();
    /// What the connection alone decides of a whole request: an answer when it is refused.
    std::optional<Response> refusalOfHead();
    /// The rest, which takes longer: the values of a form, and the request's turn.
    Admission admitBody();
    Admission admit();
    /// Hands a request that the dispatcher has read to a worker, which admits it there.
    void handOver();
    Task<> proceed(Admission admission);
    /// Takes the connection back from a worker, and reads on from what the parser holds.
    Task<> resume();

    Task<> fetchBodyPiece();
    bool keepsAlive() { return !isRefused_ && parser_.isComplete() && parser_.request().keepAlive; }
    /// The head, and the body when it has no file, as they go out. Tells the hooks of the response.
    std::string responseText(Response& response, bool keepAlive);
    Task<> respond(Response response);
    Task<> sendRest(std::string rest);
    void afterResponse(bool keepAlive);
    Task<> sendFile(Stream& file, u64 size);
    Task<> send(std::string_view bytes);
    Task<> linger();

    // On a worker.
    void admitAndServe();
    void serve(const Request& request);
    /// Serves the requests that follow an answer while they come soon, and then gives the connection back.
    /// `isQueued` when it has waited its turn behind other jobs since its last answer.
    void serveFollowing(bool isQueued);
    Response serveOne(const Request& request);
    /// Sends a kept-alive plain response from the worker, without a turn of the dispatcher. True when all of it went
    /// out; otherwise the dispatcher sends it or what is left of it.
    bool answerHere(Response response);
    /// What a worker found of the client's next request.
    struct Next {
        std::optional<Admission> admission; ///< nothing when the dispatcher is to go on reading it
        bool waitsItsTurn = false;          ///< other jobs wait, and the connection goes behind them
    };
    /// Reads the client's next request while it follows soon and no other job waits.
    Next takeNextHere(bool isQueued);
    void takeReceived(ssize_t count);
    /// Whether the worker may wait for the next request in a read of the host's, and the socket is ready for it.
    bool readsWaiting();
    std::optional<std::string> awaitBodyPiece();
    /// While a worker waits for the client's next request the socket leaves the dispatcher's watch, which would wake
    /// at every request that comes in meanwhile; it returns before anything is handed back.
    void leaveDispatcher();
    void rejoinDispatcher();
    int descriptor() { return detached_ >= 0 ? detached_ : socket_.native_handle(); }

    Dispatcher& dispatcher_;
    Socket socket_;
    std::optional<asio::ssl::stream<Socket&>> tls_;
    asio::steady_timer timer_;
    u64 deadline_ = 0; ///< the number of the deadline that the timer stands for, if it stands for one
    RequestParser parser_;
    std::array<char, 8192> block_;
    asio::ip::tcp protocol_ = asio::ip::tcp::v4();
    int detached_ = -1;           ///< the socket's descriptor, while it is left to the worker alone
    bool isBlocking_ = false;     ///< while detached: its reads wait, for no longer than the read time-out
    bool hasReadTimeout_ = false; ///< for the reads that wait
    asio::ip::address peer_;
    std::string peerText_;
    std::string localText_;
    bool isRefused_;
    bool isHandshaking_;
    /// From a whole request until its response is sent, or while a worker reads the next request. Only the dispatcher
    /// sets it; while it is set, the worker that has the request alone touches the parser, the socket and the times.
    bool isWithWorker_ = false;
    bool saidContinue_ = false;
    bool hasBeenHeard_ = false;
    bool isAnswered_ = false; ///< for good: the last response has gone out
    bool isHeldBack_ = false; ///< its whole request waits for its turn before a worker gets it
    Time lastHeard_;          ///< the last bytes received, or the last response sent

    std::optional<std::string> bodyPiece_; ///< the worker's, once the event is set
    Event bodyPieceFetched_;
};

} // namespace qd::kit
