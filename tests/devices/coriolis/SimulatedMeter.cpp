/*
 * Answers Modbus frames from a map of 16-bit registers and keeps a line for each request. The
 * slave calls answer() for a frame, while a test sets registers and reads the lines; one mutex
 * guards both.
 */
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

// The slave is the last member and so is destroyed first, while the registers and mutex that its
// callback uses still exist.
SimulatedMeter::~SimulatedMeter() = default;

// Number 247 with 24.0f (0x41C00000) puts 0x0000 at address 246 and 0x41C0 at 247.
void SimulatedMeter::setFloat(u16 number, float value)
{
    const std::lock_guard lock(mutex_);
    const auto bits = std::bit_cast<u32>(value);
    registers_[number - 1] = static_cast<u16>(bits);
    registers_[number] = static_cast<u16>(bits >> 16);
}

float SimulatedMeter::floatAt(u16 number) const
{
    // No lock is held here, because wordAt() takes the mutex itself and it is not recursive.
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
    // An unanswered frame is not recorded either.
    if (frame[0] != station || silent_)
        return {};
    const std::lock_guard lock(mutex_);
    std::string heard =
        fmt::format("f{} {}+{}", frame[1], SimulatedSlave::wordIn(frame, 2), SimulatedSlave::wordIn(frame, 4));
    const auto word = [this](u16 address) -> u16& { return registers_[address]; };
    std::vector<u8> reply = SimulatedSlave::answerFrom(frame, word, false, heard);
    // Stored only after answerFrom(), which receives the line and can add to it.
    requests_.push_back(heard);
    return reply;
}

} // namespace qd::test
