#include "kit/Connection.h"

#include <boost/asio/post.hpp>
#include <future>
#include <thread>

namespace qd::kit {
namespace {

using Acceptor = asio::ip::tcp::acceptor;
using boost::system::error_code;

/// Before the next try when the host has no descriptor or memory for a connection.
constexpr std::chrono::milliseconds acceptPause(100);

/// A reboot starts the program again in the same process, which must find its ports free.
void closeAtReboot(int descriptor)
{
    fcntl(descriptor, F_SETFD, FD_CLOEXEC);
}

struct Port : std::enable_shared_from_this<Port> {
    Port(Dispatcher& owner, TlsContext context) : dispatcher(owner), tls(std::move(context)) {}

    void acceptNext()
    {
        if (!canRefuse(dispatcher)) {
            pause.expires_after(acceptPause);
            pause.async_wait([self = shared_from_this()](error_code) {
                if (self->acceptor.is_open())
                    self->acceptNext();
            });
            return;
        }
        acceptor.async_accept([self = shared_from_this()](error_code error, Socket socket) {
            if (!error)
                self->admit(std::move(socket));
            if (!self->acceptor.is_open())
                return;
            self->pause.expires_after(error ? acceptPause : acceptPause.zero());
            self->pause.async_wait([self](error_code) { self->acceptNext(); });
        });
    }

    void admit(Socket socket)
    {
        if (tls && !dispatcher.hooks.acceptsTls())
            return;
        error_code ignored;
        if (tls)
            makeHandshakeRoom(dispatcher, socket.remote_endpoint(ignored).address());
        const bool isRefused = !tls && !makeRoom(dispatcher);
        socket.set_option(asio::ip::tcp::no_delay(true), ignored);
        closeAtReboot(socket.native_handle());
        dispatcher.connections.push_back(std::make_shared<Connection>(dispatcher, std::move(socket), tls, isRefused));
        dispatcher.connections.back()->start();
    }

    Dispatcher& dispatcher;
    const TlsContext tls;
    Acceptor acceptor{dispatcher.context};
    asio::steady_timer pause{dispatcher.context};
};

class PortListener : public Listener {
public:
    explicit PortListener(std::shared_ptr<Port> port)
        : port_(std::move(port)), number_(port_->acceptor.local_endpoint().port())
    {
        asio::post(port_->dispatcher.context, [port = port_] { port->acceptNext(); });
    }

    ~PortListener() override
    {
        std::packaged_task<void()> close([port = port_] { port->acceptor.close(); });
        const auto closed = close.get_future();
        asio::post(port_->dispatcher.context, [task = std::move(close)]() mutable { task(); });
        closed.wait();
    }

    u16 port() const override { return number_; }

private:
    const std::shared_ptr<Port> port_;
    const u16 number_;
};

} // namespace

// The dispatcher waits in Asio, not in the board, so its thread is none of the board's and never holds up its time;
// nor does it take turns on the board's processor.
struct Server::Running {
    Dispatcher dispatcher;
    asio::executor_work_guard<asio::io_context::executor_type> work{dispatcher.context.get_executor()};
    std::thread thread{[this] {
        thisThread::leaveBoardCpu();
        dispatcher.context.run();
    }};
};

Server::Server(ServerSettings settings, ServerHooks hooks) : running_(new Running{{settings, std::move(hooks)}}) {}

Server::~Server()
{
    stopServing();
    // This comes behind the last responses, such as the one that tells of a reset.
    asio::post(running_->dispatcher.context, [&connections = running_->dispatcher.connections] {
        while (!connections.empty())
            std::shared_ptr(connections.front())->close();
    });
    running_->work.reset();
    running_->thread.join();
}

std::unique_ptr<Listener> Server::listen(const std::string& address, u16 port, TlsContext tls)
{
    const auto opened = std::make_shared<Port>(running_->dispatcher, std::move(tls));
    try {
        opened->acceptor = Acceptor(running_->dispatcher.context, {asio::ip::make_address(address), port});
    } catch (const boost::system::system_error& failure) {
        throw std::runtime_error(address + ':' + std::to_string(port) + ": " + failure.code().message());
    }
    closeAtReboot(opened->acceptor.native_handle());
    return std::make_unique<PortListener>(opened);
}

void Server::stopServing()
{
    running_->dispatcher.workers.stop();
}

} // namespace qd::kit
