/*
 * Plays the gauges on their own thread: serve collects bytes into a line, counts each question and
 * writes back the answer stored for that address. Tests change answers and read counts from their
 * thread, so both maps are touched only under the mutex.
 */
#include "SimulatedGauges.h"

#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace qd::test {

SimulatedGauges::SimulatedGauges(const std::string& path) : line_(path)
{
    thread_ = std::jthread([this](std::stop_token stop) { serve(stop); });
}

SimulatedGauges::~SimulatedGauges()
{
    // The thread uses the line, the mutex and the maps, so it must end before they are destroyed.
    thread_.request_stop();
    thread_.join();
}

void SimulatedGauges::setReply(int address, std::string line)
{
    const std::lock_guard lock(mutex_);
    replies_[address] = std::move(line);
}

int SimulatedGauges::questions(int address) const
{
    const std::lock_guard lock(mutex_);
    const auto found = questions_.find(address);
    return found == questions_.end() ? 0 : found->second;
}

void SimulatedGauges::serve(std::stop_token stop)
{
    std::string line;
    while (!stop.stop_requested()) {
        pollfd ready{line_.nearEnd(), POLLIN, 0};
        char byte = 0;
        // The 20 ms limit lets an idle thread notice a stop request.
        if (poll(&ready, 1, 20) <= 0 || read(line_.nearEnd(), &byte, 1) != 1)
            continue;
        if (byte != '\n') {
            if (byte != '\r')
                line += byte;
            continue;
        }
        // "U07?"
        if (line.size() == 4 && line[0] == 'U' && line[3] == '?') {
            const int address = std::stoi(line.substr(1, 2));
            std::string reply;
            {
                const std::lock_guard lock(mutex_);
                ++questions_[address];
                // An address without an answer yields an empty string, which means silence; its
                // question still counts.
                reply = replies_[address];
            }
            if (!reply.empty()) {
                reply += "\r\n";
                if (write(line_.nearEnd(), reply.data(), reply.size()) != static_cast<ssize_t>(reply.size()))
                    throw std::runtime_error("the line is gone");
            }
        }
        line.clear();
    }
}

} // namespace qd::test
