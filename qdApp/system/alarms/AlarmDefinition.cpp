/*
 * Decides whether a definition's condition holds, counts scans toward its delay, and converts
 * values for outputs and reports. convertDelay and reset put the counter at armed, which is -1,
 * and advance does nothing until the counter has been set to 0 or more from outside. The free
 * functions work from their arguments alone and keep no state.
 */
#include "system/alarms/AlarmDefinition.h"

#include "qdCommon/Numbers.h"
#include "qdCommon/Time.h"

#include <algorithm>

namespace qd {

void AlarmDefinition::convertDelay()
{
    constexpr u32 secondsPerUnit[] = {1, secondsPerMinute, secondsPerHour, secondsPerDay};
    const bool unitIsKnown = head.delayUnit < std::size(secondsPerUnit);
    if (head.delayKind == AlarmDelayKind::Time && unitIsKnown) {
        // A value of 1.5 in minutes gives 90. With an unknown unit the delay stays as it was.
        delay = truncateTo<s32>(head.delayValue * static_cast<float>(secondsPerUnit[head.delayUnit]));
    } else if (head.delayKind == AlarmDelayKind::PercentOfUnit) {
        if (unitIsKnown)
            unitSeconds = secondsPerUnit[head.delayUnit];
        // 25 percent of an hour is 3600 * 25 / 100 = 900. An unknown unit leaves the earlier
        // unitSeconds as the base.
        delay = truncateTo<s32>(static_cast<float>(unitSeconds) * head.delayValue / 100);
    }
    counter = armed;
}

void AlarmDefinition::reset()
{
    counter = armed;
    lastState = 0;
    state = 0;
}

bool AlarmDefinition::advance(bool result, AlarmReportMode mode)
{
    if (counter < 0)
        return false;
    const bool everyChange = mode == AlarmReportMode::EveryChange;
    const bool changed = lastState != static_cast<float>(result);
    // In EveryChange a difference from lastState counts in either direction; otherwise a true
    // result counts, and modes above OnsetWhileActive count nothing. lastState is only read here,
    // so storing the new result is left to the caller.
    const bool counts = everyChange ? changed : result && mode <= AlarmReportMode::OnsetWhileActive;
    if (!counts) {
        if (head.rearm == AlarmRearm::WhenNormal)
            counter = armed;
        if (changed && head.rearm != AlarmRearm::Latched)
            state = result;
        return false;
    }

    ++counter;
    // Equality makes this true once in a count: with a delay of 3 the third counting scan is
    // recorded and the fourth is not. A delay of 0 acts as 1, because the counter is at least 1 by
    // now.
    const bool reached = counter == (delay == 0 ? 1 : delay);
    if (reached)
        state = result;
    if (everyChange && counter >= delay)
        counter = armed;
    return reached;
}

bool alarmConditionHolds(AlarmCondition condition, const AlarmOperand& first, const AlarmOperand& second)
{
    using enum AlarmCondition;
    if (condition == On || condition == Off)
        return (first.value != 0) == (condition == On);
    const float a = first.value;
    const float b = second.value;
    // An operand 2 that could not be read raises no alarm, nor does a NaN, which makes all four
    // comparisons false.
    return second.read && ((condition == Greater && a > b) || (condition == Less && a < b) ||
                           (condition == GreaterOrEqual && a >= b) || (condition == LessOrEqual && a <= b));
}

std::optional<float> calculateAlarmOutput(AlarmCondition condition, float first, float second)
{
    using enum AlarmCondition;
    // Logic works on whole numbers, so 0.9 is false here, although the condition On takes it as
    // true.
    const bool a = truncateTo<s32>(first) != 0;
    const bool b = truncateTo<s32>(second) != 0;
    const std::pair<AlarmCondition, float> outputs[] = {
        {And, a && b},
        {Or, a || b},
        {Nand, !(a && b)},
        {Nor, !(a || b)},
        {Add, first + second},
        {Subtract, first - second},
        {Multiply, first * second},
        {Divide, second != 0 ? first / second : 0},
    };
    for (const auto& [operation, output] : outputs)
        if (operation == condition)
            return output;
    return std::nullopt;
}

float alarmExtreme(AlarmCondition condition, float earlier, float now)
{
    using enum AlarmCondition;
    if (condition == Greater || condition == GreaterOrEqual)
        return std::max(earlier, now);
    return condition == Less || condition == LessOrEqual ? std::min(earlier, now) : earlier;
}

u32 floatToRegisterValue(RegType type, float value)
{
    const RegType plain = canonicalType(type);
    if (plain == RegTypeFLOAT || plain == RegTypeSTATUSFLOAT)
        return std::bit_cast<u32>(value);
    const bool isSigned = plain == RegTypeSCHAR || plain == RegTypeSINT || plain == RegTypeSLONG;
    if (!isSigned && plain != RegTypeUCHAR && plain != RegTypeUINT && plain != RegTypeULONG)
        return 0;
    const u32 whole = isSigned ? static_cast<u32>(truncateTo<s32>(value)) : truncateTo<u32>(value);
    // Keeps as many leading bytes of the whole number as the type is wide.
    return load<u32>(bytesOf(whole).first(regTypeWidth(plain)));
}

u8 alarmValueTypeCode(RegType type)
{
    constexpr u8 unknown = 255;
    constexpr std::pair<RegType, u8> codes[] = {
        {RegTypeBOOL, 0},   {RegTypeSCHAR, 4},        {RegTypeUCHAR, 5},   {RegTypeSINT, 6},      {RegTypeUINT, 7},
        {RegTypeSLONG, 11}, {RegTypeULONG, 12},       {RegTypeDOUBLE, 15}, {RegTypeREGISTER, 12}, {RegTypeSTRING, 17},
        {RegTypeFLOAT, 16}, {RegTypeSTATUSFLOAT, 16}, {RegTypeRECORD, 17},
    };
    // The type is compared as given, without canonicalType, so a type that has no row of its own
    // gives 255.
    for (const auto& [known, code] : codes)
        if (known == type)
            return code;
    return unknown;
}

} // namespace qd
