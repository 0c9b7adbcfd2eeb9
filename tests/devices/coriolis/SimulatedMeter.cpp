#include "SimulatedMeter.h"

#include <bit>
#include <fmt/core.h>

namespace qd::test {
namespace {

constexpr u8 station = 1;

} // namespace

SimulatedMeter::SimulatedMeter(const std::string& path)
    : slave_(path, [this](const std::vector<u8>& frame) { return answer(frame); })
{
}

SimulatedMeter::~SimulatedMeter() = default;

void SimulatedMeter::setFloat(u16 number, float value)
{
    const std::lock_guard lock(mutex_);
    const auto bits = std::bit_cast<u32>(value);
    registers_[number - 1] = static_cast<u16>(bits);
    registers_[number] = static_cast<u16>(bits >> 16);
}

float SimulatedMeter::floatAt(u16 number) const
{
    return std::bit_cast<float>(u32{wordAt(number)} << 16 | wordAt(number - 1));
}

u16 SimulatedMeter::wordAt(u16 address) const
{
    const std::lock_guard lock(mutex_);
    const auto found = registers_.find(address);
    return found == registers_.end() ? 0 : found->second;
}

std::vector<std::string> SimulatedMeter::requests() const
{
    const std::lock_guard lock(mutex_);
    return requests_;
}

void SimulatedMeter::forget()
{
    const std::lock_guard lock(mutex_);
    requests_.clear();
}

std::vector<u8> SimulatedMeter::answer(const std::vector<u8>& frame)
{
    if (frame[0] != station || silent_)
        return {};
    const u8 function = frame[1];
    const u16 first = SimulatedSlave::wordIn(frame, 2);
    const u16 count = SimulatedSlave::wordIn(frame, 4);
    std::vector<u8> reply = {station, function};
    {
        const std::lock_guard lock(mutex_);
        std::string heard = fmt::format("f{} {}+{}", function, first, count);
        if (function == 3) {
            reply.push_back(static_cast<u8>(2 * count));
            for (u16 i = 0; i < count; ++i) {
                const u16 word = registers_[static_cast<u16>(first + i)];
                reply.push_back(static_cast<u8>(word >> 8));
                reply.push_back(static_cast<u8>(word));
            }
        } else if (function == 16) {
            for (u16 i = 0; i < count; ++i) {
                registers_[static_cast<u16>(first + i)] = SimulatedSlave::wordIn(frame, 7 + 2 * i);
                heard += fmt::format(" {:04X}", SimulatedSlave::wordIn(frame, 7 + 2 * i));
            }
            reply.insert(reply.end(), frame.begin() + 2, frame.begin() + 6);
        } else {
            reply = {station, static_cast<u8>(function | 0x80), 1};
        }
        requests_.push_back(heard);
    }
    return reply;
}

} // namespace qd::test
