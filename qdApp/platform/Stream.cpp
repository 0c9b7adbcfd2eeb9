#include "platform/Stream.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qd {
namespace {

bool isOnlyBusy(ssize_t result)
{
    return result < 0 && (errno == EAGAIN || errno == EINTR);
}

} // namespace

void Descriptor::close()
{
    if (number_ >= 0)
        ::close(std::exchange(number_, -1));
}

size_t Stream::readNow(Bytes into)
{
    if (!*this || into.empty())
        return 0;
    const ssize_t count = ::read(number(), into.data(), into.size());
    if (count > 0)
        return static_cast<size_t>(count);
    if (!isOnlyBusy(count))
        close();
    return 0;
}

bool Stream::await(Milliseconds timeout, HostWait wait)
{
    pollfd watched{.fd = number(), .events = POLLIN, .revents = 0};
    return *this && pollHost({&watched, 1}, timeout, wait) > 0;
}

size_t Stream::read(Bytes into, Milliseconds timeout, HostWait wait)
{
    pollfd watched{.fd = number(), .events = POLLIN, .revents = 0};
    if (!*this || pollHost({&watched, 1}, timeout, wait) <= 0)
        return 0;
    const size_t count = readNow(into);
    if (count == 0 && (watched.revents & (POLLHUP | POLLERR)))
        close();
    return count;
}

bool Stream::write(ConstBytes data, Milliseconds timeout)
{
    while (*this && !data.empty()) {
        const ssize_t count = kind_ == Kind::Socket ? send(number(), data.data(), data.size(), MSG_NOSIGNAL)
                                                    : ::write(number(), data.data(), data.size());
        pollfd watched{.fd = number(), .events = POLLOUT, .revents = 0};
        if (count > 0)
            data = data.subspan(static_cast<size_t>(count));
        else if (!isOnlyBusy(count) || pollHost({&watched, 1}, timeout, HostWait::ForReply) <= 0)
            close();
    }
    return static_cast<bool>(*this);
}

} // namespace qd
