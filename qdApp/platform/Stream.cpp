/*
 * Reads and writes sockets and serial lines, and closes them once they prove dead. Both read and
 * readSpinning end in readNow, which tells "nothing yet" from "gone". Waiting goes through
 * pollHost, except in readSpinning, which spends processor time on a quicker answer.
 */
#include "platform/Stream.h"

#include "platform/Board.h"
#include "platform/Clock.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qd {
namespace {

bool isOnlyBusy(ssize_t result)
{
    return result < 0 && (errno == EAGAIN || errno == EINTR);
}

/// Only one thread of the board spins at a time: sixteen spinning connections cost more than they save.
struct SpinTurn {
    std::atomic<bool> taken = false;
};

/// The measurements of a second start at its tick; no spin runs this close to one.
constexpr Milliseconds clearBeforeTickMs = 2, clearAfterTickMs = 10;

bool nearTick()
{
    // With a tick period of 1000 ms, uptimes that end in 998 to 999 or in 000 to 009 count as
    // near.
    const Milliseconds intoSecond = uptimeMs() % tickPeriod;
    return intoSecond < clearAfterTickMs || intoSecond >= tickPeriod - clearBeforeTickMs;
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
    // The buffer is not empty, so a count of 0 means the end of the stream, not a lack of room.
    if (!isOnlyBusy(count))
        close();
    return 0;
}

std::optional<size_t> Stream::readSpinning(Bytes into)
{
    const BoardOptions& options = board().options();
    if (options.spinAfterReplyUs == 0 || options.speed != 1 || nearTick())
        return std::nullopt;
    SpinTurn& turn = board().part<SpinTurn>();
    if (turn.taken.exchange(true, std::memory_order_acquire))
        return std::nullopt;

    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::microseconds(options.spinAfterReplyUs);
    size_t count = 0;
    while (*this && count == 0 && !nearTick() && Clock::now() < until)
        count = readNow(into);
    turn.taken.store(false, std::memory_order_release);
    return count;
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
    // A hang-up that yields no bytes would end each later poll at once, so the stream is closed
    // here.
    if (count == 0 && (watched.revents & (POLLHUP | POLLERR)))
        close();
    return count;
}

bool Stream::write(ConstBytes data, Milliseconds timeout)
{
    while (*this && !data.empty()) {
        // MSG_NOSIGNAL turns the SIGPIPE of a vanished peer into an error; send works on sockets
        // alone, so a line takes plain write.
        const ssize_t count = kind_ == Kind::Socket ? send(number(), data.data(), data.size(), MSG_NOSIGNAL)
                                                    : ::write(number(), data.data(), data.size());
        pollfd watched{.fd = number(), .events = POLLOUT, .revents = 0};
        // Of 100 bytes with 60 taken, 40 go into the next round; each wait for room gets the full
        // time-out again.
        if (count > 0)
            data = data.subspan(static_cast<size_t>(count));
        else if (!isOnlyBusy(count) || pollHost({&watched, 1}, timeout, HostWait::ForReply) <= 0)
            close();
    }
    return static_cast<bool>(*this);
}

} // namespace qd
