/*
 * Plays a Modbus RTU slave on a background thread. Bytes read from the near end gather in a
 * buffer, from which a request is cut once it is complete; if its check sum holds, the callback
 * makes the reply, and the check sum is added on the way out. The callback can leave the register
 * work to answerFrom, which expects a frame that has passed these checks.
 */
#include "support/SimulatedSlave.h"

#include <fmt/core.h>
#include <poll.h>
#include <unistd.h>

namespace qd::test {
namespace {

// The CRC-16 of Modbus, taken bit by bit from the low end, which is why the polynomial appears
// reflected as 0xA001.
u16 crcOf(const u8* bytes, size_t size)
{
    u16 crc = 0xFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

} // namespace

SimulatedSlave::SimulatedSlave(const std::string& path, Answer answer) : line_(path), answer_(std::move(answer))
{
    // Started in the body, once line_ and answer_ exist, because serve uses both at once.
    thread_ = std::jthread([this](std::stop_token stop) { serve(stop); });
}

SimulatedSlave::~SimulatedSlave()
{
    thread_.request_stop();
    thread_.join();
}

u16 SimulatedSlave::wordIn(const std::vector<u8>& frame, size_t at)
{
    return static_cast<u16>(frame[at] << 8 | frame[at + 1]);
}

std::vector<u8> SimulatedSlave::answerFrom(const std::vector<u8>& frame, const std::function<u16&(u16)>& word,
                                           bool takesSingle, std::string& heard)
{
    const u8 function = frame[1];
    const u16 first = wordIn(frame, 2);
    const u16 count = wordIn(frame, 4);
    std::vector<u8> reply = {frame[0], function};
    if (function == 3) {
        reply.push_back(static_cast<u8>(2 * count));
        for (u16 i = 0; i < count; ++i) {
            const u16 value = word(static_cast<u16>(first + i));
            reply.push_back(static_cast<u8>(value >> 8));
            reply.push_back(static_cast<u8>(value));
        }
    } else if (function == 6 && takesSingle) {
        // In function 6 the word after the address is the value itself, not a count.
        word(first) = count;
        heard += fmt::format(" {:04X}", count);
        reply.insert(reply.end(), frame.begin() + 2, frame.begin() + 6);
    } else if (function == 16) {
        for (u16 i = 0; i < count; ++i) {
            word(static_cast<u16>(first + i)) = wordIn(frame, 7 + 2 * i);
            heard += fmt::format(" {:04X}", wordIn(frame, 7 + 2 * i));
        }
        reply.insert(reply.end(), frame.begin() + 2, frame.begin() + 6);
    } else {
        // An exception sets the top bit of the function: 5 is answered with 0x85 and code 1.
        reply = {frame[0], static_cast<u8>(function | 0x80), 1};
    }
    return reply;
}

void SimulatedSlave::serve(std::stop_token stop)
{
    std::vector<u8> pending;
    while (!stop.stop_requested()) {
        pollfd watched{line_.nearEnd(), POLLIN, 0};
        // The timeout of 20 ms also bounds how long a stop request goes unnoticed on a quiet line.
        if (poll(&watched, 1, 20) <= 0) {
            pending.clear(); // a silence ends a frame
            continue;
        }
        u8 buffer[256];
        const ssize_t got = read(line_.nearEnd(), buffer, sizeof buffer);
        if (got > 0)
            pending.insert(pending.end(), buffer, buffer + got);
        take(pending);
    }
}

void SimulatedSlave::take(std::vector<u8>& pending)
{
    if (pending.size() < 8)
        return;
    const u8 function = pending[1];
    // Function 16 carries its data length in byte 6: two registers make 4, so 7 + 4 + 2 = 13
    // bytes. The others have a fixed 8.
    const size_t size = function == 16 ? 9 + size_t{pending[6]} : 8;
    if (pending.size() < size)
        return;
    std::vector<u8> frame(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(size));
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(size));
    const u16 crc = crcOf(frame.data(), size - 2);
    // The check sum travels low byte first, unlike the data words. A bad frame has already left
    // the buffer and gets no reply.
    if (frame[size - 2] != (crc & 0xFF) || frame[size - 1] != crc >> 8)
        return;
    std::vector<u8> reply = answer_(frame);
    if (reply.empty())
        return;
    const u16 replyCrc = crcOf(reply.data(), reply.size());
    reply.push_back(static_cast<u8>(replyCrc));
    reply.push_back(static_cast<u8>(replyCrc >> 8));
    const ssize_t sent = write(line_.nearEnd(), reply.data(), reply.size());
    static_cast<void>(sent);
}

} // namespace qd::test
