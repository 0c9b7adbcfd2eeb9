#include "SimulatedDrive.h"

#include <fmt/core.h>

namespace qd::test {
SimulatedDrive::SimulatedDrive(const std::string& path)
    : slave_(path, [this](const std::vector<u8>& frame) { return answer(frame); })
{
}

SimulatedDrive::~SimulatedDrive() = default;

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

std::vector<u8> SimulatedDrive::answer(const std::vector<u8>& frame)
{
    const u8 station = frame[0];
    if (station == 0)
        return {};
    const u8 function = frame[1];
    const u16 first = SimulatedSlave::wordIn(frame, 2);
    const u16 count = SimulatedSlave::wordIn(frame, 4);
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
                registers_[{station, static_cast<u16>(first + i)}] = SimulatedSlave::wordIn(frame, 7 + 2 * i);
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
