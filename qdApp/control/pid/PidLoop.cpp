/*
 * Computes one control step, and reads and writes the loop's block in a file. Each step builds on
 * the error, the filtered change and the output that the last one left, so a reset has to give
 * them a start; the first step is a reset whatever the caller asks.
 */
#include "control/pid/PidLoop.h"

#include <algorithm>
#include <cmath>

namespace qd {
namespace {

constexpr PidLoopBlockHeader ownHeader{sizeof(PidLoop::Settings), "PID", 1};

bool isReadable(const PidLoopBlockHeader& header)
{
    if (header.tag.view() != ownHeader.tag.view())
        return false;
    if (header.version == ownHeader.version)
        return header.length == ownHeader.length;
    return header.version > ownHeader.version ? header.length <= ownHeader.length : header.length >= ownHeader.length;
}

} // namespace

void PidLoop::Step(float value, float actualOutput, bool reset)
{
    const Settings& s = settings;
    const float error = s.workingSetpoint - value;
    processValue = value;
    if (reset || !initialized) {
        constexpr float carriedOver = 0.995f;
        constexpr float leastError = 1.0e-5f;
        // Left just off the error and never 0: an error of 10 keeps 9.95, an error of 0 keeps
        // 0.00001.
        previousError = carriedOver * error == 0 ? leastError : carriedOver * error;
        filteredChange = 0;
        output = actualOutput;
        settings.workingSetpoint = value;
        initialized = true;
        return;
    }

    const bool inDeadBand = s.deadBand != 0 && std::abs(error) <= s.deadBand;
    const float gain = inDeadBand ? s.scaleFactor * s.deadBandFactor : s.scaleFactor;
    const float errorChange = error - previousError;
    // With an interval of 1 and a filter of 4 it goes a quarter of the way: from 0 toward a change
    // of 2, to 0.5.
    const float filtered = s.derivativeFilter != 0
                               ? filteredChange + s.interval / s.derivativeFilter * (errorChange - filteredChange)
                               : errorChange;
    const float integral = s.integralTime != 0 ? s.interval / s.integralTime * error : 0;
    const float derivative = s.derivativeTime * (filtered - filteredChange) / s.interval;
    const float change = gain * (s.proportional * errorChange + integral + derivative);
    previousError = error;
    filteredChange = filtered;

    // Both are divisors below. With Kp 0.5, Ti 10 and Ts 1 a fifth of the gap is taken back per
    // step: an actual output of 50 against 60 here gives -2.
    const bool hasFeedback = s.integralTime != 0 && s.proportional != 0;
    const float feedback = hasFeedback ? (actualOutput - output) * s.interval / (s.proportional * s.integralTime) : 0;
    output = s.incremental == 1 ? change : output + change + feedback;
}

bool PidLoop::ReadBlock(File& file)
{
    // Defaults first: a refused block leaves them all, and a short one leaves them in the fields
    // it lacks.
    SetDefaults();
    const u32 start = file.position();
    PidLoopBlockHeader header;
    if (!file.readValue(header) || !isReadable(header) || header.length > file.size() - file.position()) {
        file.seek(start);
        return false;
    }
    file.read(writableBytesOf(settings).first(std::min<size_t>(header.length, sizeof settings)));
    return file.seek(start + sizeof header + header.length);
}

bool PidLoop::WriteBlock(File& file) const
{
    return file.writeValue(ownHeader) && file.writeValue(settings);
}

} // namespace qd
