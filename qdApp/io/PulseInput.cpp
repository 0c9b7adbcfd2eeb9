#include "io/PulseInput.h"

#include "platform/Clock.h"
#include "platform/Inputs.h"
#include "qdCommon/Numbers.h"

#include <algorithm>

namespace qd {

PulseInput::PulseInput(std::string_view key) : key_(key), second_(uptimeMs() / tickPeriod) {}

u32 PulseInput::lastSecond()
{
    catchUp();
    return lastSecond_;
}

u32 PulseInput::sinceStart()
{
    catchUp();
    return sinceStart_;
}

// After a stall of the whole program the count is that of all the seconds missed.
void PulseInput::catchUp()
{
    constexpr double highestFrequency = 1e6;
    const u64 now = uptimeMs() / tickPeriod;
    if (now == second_)
        return;
    const double frequency = std::clamp(inputs().number(key_, 0), 0.0, highestFrequency);
    const double pulses = partOfPulse_ + frequency * static_cast<double>(now - second_);
    second_ = now;
    lastSecond_ = truncateTo<u32>(pulses);
    partOfPulse_ = pulses - lastSecond_;
    sinceStart_ += lastSecond_;
}

} // namespace qd
