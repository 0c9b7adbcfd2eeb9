#include "kit/Connection.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <map>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace qd::kit {

using asio::use_awaitable;

bool makeRoom(Dispatcher& dispatcher)
{
    const size_t placesTaken = dispatcher.connections.size() - dispatcher.refusing - dispatcher.handshaking;
    if (placesTaken < dispatcher.settings.connections)
        return true;
    const auto now = Connection::Time::clock::now();
    std::shared_ptr<Connection> longestIdle;
    std::optional<Connection::Time> since;
    for (const auto& connection : dispatcher.connections) {
        const auto idle = connection->idleSince(now);
        if (idle && (!since || *idle < *since))
            std::tie(longestIdle, since) = std::pair(connection, idle);
    }
    if (!longestIdle)
        return false;
    longestIdle->close();
    return true;
}

bool canRefuse(const Dispatcher& dispatcher)
{
    return dispatcher.refusing < dispatcher.settings.connections;
}

// A client that stalls in its handshake is not told apart from a slow one, so the newest handshakes are kept: those of
// an address that floods are short-lived, and any other address finds a place.
void makeHandshakeRoom(Dispatcher& dispatcher, const asio::ip::address& peer)
{
    struct Handshakes {
        size_t firstPosition = 0; ///< of the oldest, in the list
        std::vector<std::shared_ptr<Connection>> oldestFirst;
    };
    std::map<asio::ip::address, Handshakes> byAddress;
    size_t position = 0;
    for (const auto& connection : dispatcher.connections) {
        ++position;
        if (!connection->isHandshaking())
            continue;
        Handshakes& handshakes = byAddress[connection->peer()];
        if (handshakes.oldestFirst.empty())
            handshakes.firstPosition = position;
        handshakes.oldestFirst.push_back(connection);
    }
    const auto& own = byAddress[peer].oldestFirst;
    if (!own.empty() && own.size() >= dispatcher.settings.handshakesOfOneAddress) {
        own.front()->close();
        return;
    }
    if (dispatcher.handshaking < dispatcher.settings.handshakes)
        return;
    const auto most = std::ranges::max_element(byAddress, [](const auto& one, const auto& other) {
        const Handshakes& a = one.second;
        const Handshakes& b = other.second;
        return a.oldestFirst.size() < b.oldestFirst.size() ||
               (a.oldestFirst.size() == b.oldestFirst.size() && a.firstPosition > b.firstPosition);
    });
    if (!most->second.oldestFirst.empty())
        most->second.oldestFirst.front()->close();
}

Connection::Connection(Dispatcher& dispatcher, Socket socket, const TlsContext& tls, bool isRefused)
    : dispatcher_(dispatcher), socket_(std::move(socket)), timer_(dispatcher.context),
      parser_(dispatcher.settings.longestHead), isRefused_(isRefused && !tls), isHandshaking_(tls != nullptr),
      lastHeard_(Time::clock::now())
{
    boost::system::error_code unknown;
    peer_ = socket_.remote_endpoint(unknown).address();
    protocol_ = socket_.local_endpoint(unknown).protocol();
    peerText_ = peer_.to_string();
    localText_ = socket_.local_endpoint(unknown).address().to_string();
    if (tls)
        tls_.emplace(socket_, SSL_new(tls.get()));
    if (isRefused_)
        ++dispatcher_.refusing;
    if (isHandshaking_)
        ++dispatcher_.handshaking;
}

Connection::~Connection()
{
    if (detached_ >= 0)
        ::close(detached_);
}

std::optional<Connection::Time> Connection::idleSince(Time now) const
{
    if (isRefused_ || isHandshaking_)
        return std::nullopt;
    // A request that waits its turn is given up first: many of them, each from an address of its own, must not keep
    // out a client whose request may go at once.
    if (isAnswered_ || isHeldBack_)
        return Time::min();
    boost::system::error_code ignored;
    if (isWithWorker_ || parser_.isComplete() || socket_.available(ignored) > 0)
        return std::nullopt;
    if (!hasBeenHeard_ && now - lastHeard_ < std::chrono::milliseconds(dispatcher_.settings.newcomerGrace))
        return std::nullopt;
    return lastHeard_;
}

void Connection::start()
{
    restartTimer(isHandshaking_ ? dispatcher_.settings.handshakePatience : dispatcher_.settings.patience);
    spawn(greet());
}

void Connection::close()
{
    if (isRefused_ && socket_.is_open())
        --dispatcher_.refusing;
    if (isHandshaking_ && socket_.is_open())
        --dispatcher_.handshaking;
    boost::system::error_code ignored;
    socket_.close(ignored);
    cancelTimer();
    dispatcher_.connections.remove(shared_from_this());
}

void Connection::spawn(Task<> task)
{
    rejoinDispatcher();
    asio::co_spawn(dispatcher_.context, std::move(task), [self = shared_from_this()](std::exception_ptr failure) {
        if (failure)
            self->close();
    });
}

void Connection::restartTimer(Milliseconds patience)
{
    if (!socket_.is_open())
        return;
    timer_.expires_after(std::chrono::milliseconds(patience));
    timer_.async_wait([self = shared_from_this(), deadline = ++deadline_](boost::system::error_code cancelled) {
        if (!cancelled && deadline == self->deadline_)
            self->close();
    });
}

// A deadline that has passed is only seen in the turn after, and can no longer be cancelled then: its handler comes
// with no error, after the request was handed to a worker or a new deadline was set. It is told by its number.
void Connection::cancelTimer()
{
    ++deadline_;
    timer_.cancel();
}

Task<> Connection::greet()
{
    if (tls_) {
        co_await tls_->async_handshake(asio::ssl::stream_base::server, use_awaitable);
        if (!finishHandshake()) {
            close();
            co_return;
        }
    }
    co_await receive();
}

bool Connection::finishHandshake()
{
    if (!socket_.is_open())
        return false; // it gave its place up meanwhile
    // Still counted as a handshake, it is no candidate for the place that it asks for.
    const bool hasPlace = makeRoom(dispatcher_);
    if (!hasPlace && !canRefuse(dispatcher_))
        return false;
    --dispatcher_.handshaking;
    isHandshaking_ = false;
    isRefused_ = !hasPlace;
    if (isRefused_)
        ++dispatcher_.refusing;
    lastHeard_ = Time::clock::now(); // its request may be on the way from now on
    return true;
}

Task<> Connection::receive()
{
    restartTimer();
    while (!parser_.hasHead() && !parser_.refusal())
        co_await receiveMore();

    const bool isUpload = parser_.request().hasContentType("multipart/form-data");
    const auto isTooLong = [&] { return !isUpload && parser_.body().size() > dispatcher_.settings.longestBody; };
    while (!isRefused_ && !isUpload && !parser_.isComplete() && !parser_.refusal() && !isTooLong())
        co_await receiveMore();
    Admission admission{refusalOfHead()};
    if (!admission.answer) {
        handOver();
        co_return;
    }
    co_await proceed(std::move(admission));
}

std::optional<Response> Connection::refusalOfHead()
{
    Request& request = parser_.request();
    const bool isUpload = request.hasContentType("multipart/form-data");
    request.isSecure = tls_.has_value();
    request.peer = peerText_;
    request.local = localText_;
    dispatcher_.hooks.onRequest(request.isSecure);
    if (isRefused_)
        return Response::error(Status::ServiceUnavailable);
    if (parser_.refusal() || (!isUpload && parser_.body().size() > dispatcher_.settings.longestBody))
        return Response::error(parser_.refusal().value_or(Status::ContentTooLarge));
    return std::nullopt;
}

Connection::Admission Connection::admit()
{
    if (auto refusal = refusalOfHead())
        return {std::move(refusal)};
    return admitBody();
}

Connection::Admission Connection::admitBody()
{
    Request& request = parser_.request();
    if (request.hasContentType("application/x-www-form-urlencoded")) {
        for (Field& field : parseForm(std::exchange(parser_.body(), {})))
            request.data.push_back(std::move(field));
    }
    request.readBody = [this] { return awaitBodyPiece(); };
    const auto wait = dispatcher_.hooks.waitBeforeServing(request);
    if (!wait)
        return {Response::error(Status::TooManyRequests)};
    return {std::nullopt, *wait};
}

Task<> Connection::proceed(Admission admission)
{
    if (admission.answer) {
        spawn(respond(std::move(*admission.answer)));
        co_return;
    }
    cancelTimer();
    isWithWorker_ = true;
    if (admission.wait > 0) {
        // Closing the connection cancels the wait.
        isHeldBack_ = true;
        timer_.expires_after(std::chrono::milliseconds(admission.wait));
        co_await timer_.async_wait(use_awaitable);
        isHeldBack_ = false;
    }
    const Request& request = parser_.request();
    dispatcher_.workers.submit([self = shared_from_this(), &request] { self->serve(request); },
                               dispatcher_.hooks.isQuick(request));
}

void Connection::handOver()
{
    cancelTimer();
    isWithWorker_ = true;
    dispatcher_.workers.submit([self = shared_from_this()] { self->admitAndServe(); },
                               dispatcher_.hooks.isQuick(parser_.request()));
}

Task<> Connection::resume()
{
    isWithWorker_ = false;
    co_await receive();
}

Task<> Connection::receiveMore()
{
    if (parser_.hasHead() && !std::exchange(saidContinue_, true) &&
        toLower(parser_.request().header("expect")) == "100-continue")
        co_await send("HTTP/1.1 100 Continue\r\n\r\n");
    size_t count = 0;
    if (tls_)
        count = co_await tls_->async_read_some(asio::buffer(block_), use_awaitable);
    else
        count = co_await socket_.async_read_some(asio::buffer(block_), use_awaitable);
    hasBeenHeard_ = true;
    lastHeard_ = Time::clock::now();
    parser_.feed({block_.data(), count});
}

// The dispatcher reads a request and sends its refusal, and the worker does the rest of the work before it serves.
void Connection::admitAndServe()
{
    Admission admission = admitBody();
    if (admission.answer || admission.wait > 0)
        spawn(proceed(std::move(admission)));
    else
        serve(parser_.request());
}

// A kept-alive client usually sends its next request as soon as it has the answer. The worker that sent the answer
// waits a little for it, so that the request is neither read by the dispatcher nor handed to a worker again.
void Connection::serve(const Request& request)
{
    if (answerHere(serveOne(request)))
        serveFollowing(false);
}

void Connection::serveFollowing(bool isQueued)
{
    Next next = takeNextHere(isQueued);
    for (; next.admission; next = takeNextHere(false)) {
        const Request& request = parser_.request();
        if (next.admission->answer || next.admission->wait > 0 || !dispatcher_.hooks.isQuick(request)) {
            spawn(proceed(std::move(*next.admission)));
            return;
        }
        if (!answerHere(serveOne(request)))
            return;
    }
    if (next.waitsItsTurn) {
        // By the time that a worker comes back to it, its next request has mostly come, and no turn of the
        // dispatcher is needed to read it. The socket stays as it is meanwhile, in the dispatcher's watch or not.
        dispatcher_.workers.submit([self = shared_from_this()] { self->serveFollowing(true); });
        return;
    }
    spawn(resume());
}

Response Connection::serveOne(const Request& request)
{
    try {
        return dispatcher_.hooks.serve(request);
    } catch (const std::exception&) {
        return Response::error(Status::InternalError);
    }
}

bool Connection::answerHere(Response response)
{
    if (tls_ || response.file || !keepsAlive()) {
        spawn(respond(std::move(response)));
        return false;
    }
    std::string text = responseText(response, true);
    const ssize_t sent = ::send(descriptor(), text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        rejoinDispatcher();
        asio::post(dispatcher_.context, [self = shared_from_this()] { self->close(); });
        return false;
    }
    if (static_cast<size_t>(std::max<ssize_t>(sent, 0)) < text.size()) {
        spawn(sendRest(text.substr(std::max<ssize_t>(sent, 0))));
        return false;
    }
    lastHeard_ = Time::clock::now();
    parser_.startNext();
    saidContinue_ = false;
    return true;
}

namespace {

// Long enough for a client on the same host or network that answers at once; a browser's next request comes later,
// and is read by the dispatcher.
constexpr Milliseconds lingerForNext = 2;

} // namespace

Connection::Next Connection::takeNextHere(bool isQueued)
{
    // A worker that is asked to stop serves no more, however quickly its client sends: the dispatcher reads on.
    if (thisThread::stopRequested())
        return {};
    // The worker waits once: a request that trickles in is read by the dispatcher, under its deadline, and holds no
    // worker meanwhile.
    bool hasWaited = false;
    // A connection that has waited its turn reads what has come, but goes back to the dispatcher, not behind the
    // others again, when nothing has: two such could otherwise take turns for ever.
    bool mayRead = isQueued;
    bool hasReadPart = false;
    // Right after an answer the client has yet to read it, so a read would find nothing nearly always: the worker
    // waits first. A request that has come already ends the wait at once.
    bool waitsFirst = !isQueued;
    while (!parser_.hasHead() && !parser_.refusal()) {
        if (dispatcher_.workers.hasWaitingJobs() && !std::exchange(mayRead, false))
            return {.waitsItsTurn = !isQueued && !hasReadPart};
        if (!std::exchange(waitsFirst, false)) {
            const ssize_t count = ::recv(descriptor(), block_.data(), block_.size(), MSG_DONTWAIT);
            if (count > 0) {
                hasReadPart = true;
                takeReceived(count);
                continue;
            }
            if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                return {};
        }
        if (std::exchange(hasWaited, true))
            return {};
        leaveDispatcher();
        if (readsWaiting()) {
            const ssize_t count = ::recv(descriptor(), block_.data(), block_.size(), 0);
            if (count <= 0)
                return {}; // the time-out among them
            takeReceived(count);
            // This wait watched for no job: one that came meanwhile goes first, as a poll would have let it.
            if (dispatcher_.workers.hasWaitingJobs())
                return {.waitsItsTurn = !isQueued && parser_.hasHead()};
            hasReadPart = true;
            continue;
        }
        std::array<pollfd, 2> ready{
            {{.fd = descriptor(), .events = POLLIN, .revents = 0},
             {.fd = dispatcher_.workers.waitingJobsDescriptor(), .events = POLLIN, .revents = 0}}};
        // Woken by a job that comes meanwhile, it goes behind it.
        if (pollHost(ready, lingerForNext, HostWait::Idle) <= 0)
            return {};
    }
    // A body that is still on the way, an upload among them, is for the dispatcher to read.
    if (!parser_.isComplete() && !parser_.refusal())
        return {};
    return {admit()};
}

void Connection::takeReceived(ssize_t count)
{
    hasBeenHeard_ = true;
    lastHeard_ = Time::clock::now();
    parser_.feed({block_.data(), static_cast<size_t>(count)});
}

// At the host's pace, while a job that comes meanwhile finds a worker of its own, the wait for the next request is
// the read itself: one host call where a poll and a read are two. In lockstep a thread may block on the host only in
// the board's waits, and a worker that waits while every other is busy must wake for a job that comes.
bool Connection::readsWaiting()
{
    if (detached_ < 0 || !thisThread::maySpin() || !dispatcher_.workers.hasFreeWorker())
        return false;
    if (isBlocking_)
        return true;
    if (!hasReadTimeout_) {
        const timeval timeout{.tv_sec = 0, .tv_usec = lingerForNext * 1000};
        hasReadTimeout_ = setsockopt(detached_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) == 0;
    }
    int nonBlocking = 0;
    isBlocking_ = hasReadTimeout_ && ioctl(detached_, FIONBIO, &nonBlocking) == 0;
    return isBlocking_;
}

std::optional<std::string> Connection::awaitBodyPiece()
{
    if (thisThread::stopRequested())
        return std::nullopt;
    bodyPieceFetched_.reset();
    spawn(fetchBodyPiece());
    if (bodyPieceFetched_.wait())
        return std::move(bodyPiece_);
    // The read is still under way, and no response can go out beside it.
    rejoinDispatcher();
    asio::post(dispatcher_.context, [self = shared_from_this()] { self->close(); });
    return std::nullopt;
}

void Connection::leaveDispatcher()
{
    if (detached_ >= 0 || tls_)
        return;
    boost::system::error_code failure;
    const int released = socket_.release(failure);
    if (!failure)
        detached_ = released;
}

void Connection::rejoinDispatcher()
{
    if (detached_ < 0)
        return;
    const int descriptor = std::exchange(detached_, -1);
    isBlocking_ = false; // Asio makes it non-blocking again before it waits on it
    boost::system::error_code failure;
    socket_.assign(protocol_, descriptor, failure);
    if (failure)
        ::close(descriptor); // and what is handed back fails on the closed socket, which closes the connection
}

Task<> Connection::fetchBodyPiece()
{
    restartTimer();
    bodyPiece_.reset();
    try {
        while (parser_.body().empty() && !parser_.isComplete() && !parser_.refusal())
            co_await receiveMore();
        if (!parser_.refusal())
            bodyPiece_ = std::exchange(parser_.body(), {});
    } catch (const std::exception&) {
        close();
    }
    cancelTimer();
    bodyPieceFetched_.set();
}

std::string Connection::responseText(Response& response, bool keepAlive)
{
    for (const auto& [name, value] : dispatcher_.settings.headersOfEveryResponse) {
        if (!findField(response.headers, name))
            response.headers.emplace_back(name, value);
    }
    std::string text = response.head(keepAlive, localTime());
    dispatcher_.hooks.onResponse(response.status, text);
    if (parser_.request().method != "HEAD" && !response.file)
        text += std::exchange(response.body, {});
    return text;
}

Task<> Connection::respond(Response response)
{
    const bool keepAlive = keepsAlive();
    co_await send(responseText(response, keepAlive));
    if (parser_.request().method != "HEAD" && response.file)
        co_await sendFile(*response.file, response.fileSize);
    afterResponse(keepAlive);
}

Task<> Connection::sendRest(std::string rest)
{
    co_await send(rest);
    afterResponse(true);
}

void Connection::afterResponse(bool keepAlive)
{
    isWithWorker_ = false;
    lastHeard_ = Time::clock::now();
    if (!keepAlive) {
        isAnswered_ = true;
        spawn(linger());
        return;
    }
    parser_.startNext();
    saidContinue_ = false;
    spawn(receive());
}

Task<> Connection::sendFile(Stream& file, u64 size)
{
    while (size > 0) {
        const size_t count =
            file.read(Bytes(writableBytesOf(block_)).first(std::min<u64>(size, block_.size()))).value_or(0);
        if (count == 0)
            throw std::runtime_error("the file ended early");
        co_await send({block_.data(), count});
        size -= count;
    }
}

Task<> Connection::send(std::string_view bytes)
{
    while (!bytes.empty()) {
        restartTimer();
        if (tls_)
            bytes.remove_prefix(co_await tls_->async_write_some(asio::buffer(bytes), use_awaitable));
        else
            bytes.remove_prefix(co_await socket_.async_write_some(asio::buffer(bytes), use_awaitable));
    }
}

// Closing with input unread would reset the connection, and the client could lose the response. So the rest is thrown
// away until the client closes or the timer does.
Task<> Connection::linger()
{
    if (tls_ && parser_.isComplete())
        co_await tls_->async_shutdown(use_awaitable);
    socket_.shutdown(Socket::shutdown_send);
    while (true)
        co_await socket_.async_read_some(asio::buffer(block_), use_awaitable);
}

} // namespace qd::kit
