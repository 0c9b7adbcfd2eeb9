/*
 * Plays the pump drives for a test: slave_ passes in a frame, answer() serves it from registers_
 * and logs it, and the test sets or inspects registers and log through the other methods. One
 * mutex guards both, so a test may call in while frames are being answered.
 */
#include "SimulatedDrive.h"

#include <fmt/core.h>

namespace qd::test {
SimulatedDrive::SimulatedDrive(const std::string& path)
    : slave_(path, [this](const std::vector<u8>& frame) { return answer(frame); })
{
}

// slave_ is declared last and so destroyed first, while the mutex, registers and log that its
// callback uses still exist.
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
    // A broadcast gets no reply, and it is neither stored nor logged.
    if (station == 0)
        return {};
    const u8 function = frame[1];
    const std::lock_guard lock(mutex_);
    std::string heard = fmt::format("{} f{} {}", station, function, SimulatedSlave::wordIn(frame, 2));
    if (function == 3)
        heard += fmt::format("+{}", SimulatedSlave::wordIn(frame, 4));
    // An unset register is created as 0, and the reference lets a write land in the map. The mutex
    // is already held, so calling setWord or wordAt from here would deadlock.
    const auto word = [this, station](u16 address) -> u16& { return registers_[{station, address}]; };
    std::vector<u8> reply = SimulatedSlave::answerFrom(frame, word, true, heard);
    requests_.push_back(heard);
    return reply;
}

} // namespace qd::test
