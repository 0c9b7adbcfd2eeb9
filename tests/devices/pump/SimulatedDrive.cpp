#include "SimulatedDrive.h"

#include <fmt/core.h>
#include <poll.h>
#include <unistd.h>

namespace qd::test {
namespace {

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

u16 wordIn(const std::vector<u8>& bytes, size_t at)
{
    return static_cast<u16>(bytes[at] << 8 | bytes[at + 1]);
}

} // namespace

SimulatedDrive::SimulatedDrive(const std::string& path) : line_(path)
{
    thread_ = std::jthread([this](std::stop_token stop) { serve(stop); });
}

SimulatedDrive::~SimulatedDrive()
{
    thread_.request_stop();
    thread_.join();
}

void SimulatedDrive::setWord(u8 station, u16 address, u16 value)
{
    const std::lock_guard lock(mutex_);
    registers_[{station, address}] = value;
}

u16 SimulatedDrive::wordAt(u8 station, u16 address) const
{
    const std::lock_guard lock(mutex_);
    const auto found = registers_.find({station, address});
    return found == registers_.end() ? 0 : found->second;
}

std::vector<std::string> SimulatedDrive::requests() const
{
    const std::lock_guard lock(mutex_);
    return requests_;
}

void SimulatedDrive::serve(std::stop_token stop)
{
    std::vector<u8> pending;
    while (!stop.stop_requested()) {
        pollfd watched{line_.nearEnd(), POLLIN, 0};
        if (poll(&watched, 1, 20) <= 0) {
            pending.clear(); // a silence ends a frame
            continue;
        }
        u8 buffer[256];
        const ssize_t got = read(line_.nearEnd(), buffer, sizeof buffer);
        if (got > 0)
            pending.insert(pending.end(), buffer, buffer + got);
        answer(pending);
    }
}

void SimulatedDrive::answer(std::vector<u8>& pending)
{
    if (pending.size() < 8)
        return;
    const u8 function = pending[1];
    const size_t size = function == 16 ? 9 + size_t{pending[6]} : 8;
    if (pending.size() < size)
        return;
    std::vector<u8> frame(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(size));
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(size));
    const u16 crc = crcOf(frame.data(), size - 2);
    const u8 station = frame[0];
    if (station == 0 || frame[size - 2] != (crc & 0xFF) || frame[size - 1] != crc >> 8)
        return;
    const u16 first = wordIn(frame, 2);
    const u16 count = wordIn(frame, 4);
    std::vector<u8> reply = {station, function};
    {
        const std::lock_guard lock(mutex_);
        std::string heard = fmt::format("{} f{} {}", station, function, first);
        if (function == 3) {
            heard += fmt::format("+{}", count);
            reply.push_back(static_cast<u8>(2 * count));
            for (u16 i = 0; i < count; ++i) {
                const u16 word = registers_[{station, static_cast<u16>(first + i)}];
                reply.push_back(static_cast<u8>(word >> 8));
                reply.push_back(static_cast<u8>(word));
            }
        } else if (function == 6) {
            registers_[{station, first}] = count;
            heard += fmt::format(" {:04X}", count);
            reply.insert(reply.end(), frame.begin() + 2, frame.begin() + 6);
        } else if (function == 16) {
            for (u16 i = 0; i < count; ++i) {
                registers_[{station, static_cast<u16>(first + i)}] = wordIn(frame, 7 + 2 * i);
                heard += fmt::format(" {:04X}", wordIn(frame, 7 + 2 * i));
            }
            reply.insert(reply.end(), frame.begin() + 2, frame.begin() + 6);
        } else {
            reply = {station, static_cast<u8>(function | 0x80), 1};
        }
        requests_.push_back(heard);
    }
    const u16 replyCrc = crcOf(reply.data(), reply.size());
    reply.push_back(static_cast<u8>(replyCrc));
    reply.push_back(static_cast<u8>(replyCrc >> 8));
    const ssize_t sent = write(line_.nearEnd(), reply.data(), reply.size());
    static_cast<void>(sent);
}

} // namespace qd::test
