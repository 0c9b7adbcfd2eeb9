/*
 * Runs one pass over the alarm definitions: it reads their operands, tests the conditions, records
 * changes in the ring and the log, and writes outputs. The app's lock is held for the pass but
 * released around access to registers, so each definition is copied first and looked up again
 * before it is changed. A pass then drives the call-out timer, sums the active alarms of all alarm
 * apps and saves what changed.
 */
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "measurement/TubeRegisters.h"
#include "platform/Board.h"
#include "qdCommon/Time.h"
#include "system/SystemRegisters.h"
#include "system/alarms/AlarmApp.h"
#include "system/alarms/AlarmRegisters.h"

#include <algorithm>

namespace qd {
namespace {

// These call other apps, so they run without the lock.

AlarmOperand readOperand(RegAddr address)
{
    // The buffer starts at zero, so a register narrower than four bytes leaves the rest of the raw
    // value zero.
    RegValueBuffer value{};
    // A register as large as the buffer or larger is refused before the read, and gives the same
    // unread operand as a failed read.
    if (getRegisterSize(address.app, address.array) >= value.size() || readRegister(address, value) == 0)
        return {};
    return {true, load<u32>(value), registerValueToFloat(address, value)};
}

std::pair<AlarmOperand, AlarmOperand> readOperands(const AlarmDefinition& definition)
{
    const AlarmHead& head = definition.head;
    // A constant needs no register. Its raw value is the bit pattern of the float, so 1.0 becomes
    // 0x3F800000.
    const AlarmOperand constant{true, std::bit_cast<u32>(float{definition.constant}), definition.constant};
    AlarmOperand second;
    if (head.usesOperand2())
        second = definition.usesConstant ? constant : readOperand(head.operand2);
    return {head.usesOperand1() ? readOperand(head.operand1) : AlarmOperand{}, second};
}

u32 asValueOf(RegAddr address, float value)
{
    return floatToRegisterValue(getRegisterType(address.app, address.array), value);
}

u32 reportedValue(const AlarmHead& head, const AlarmOperand& first, const AlarmOperand& second, float extreme)
{
    if (head.reportedValue == AlarmReportedValue::Extreme)
        return asValueOf(head.output, extreme);
    // Operands go out with the bits they were read with; the extreme is kept as a float and so had
    // to be converted above.
    return head.reportedValue == AlarmReportedValue::Operand2 ? second.raw : first.raw;
}

/// A meter run's own, when the station has several.
std::string identifierOf(u8 slot)
{
    const bool isOneOfRuns =
        isInCategory(getAppType(slot), AppCategory::Measurement) && countAppsIn(AppCategory::Measurement) > 1;
    return regString(isOneOfRuns ? TubeRegister::meterIdentifier.in(slot) : SystemRegister::stationId);
}

} // namespace

void CramsApp::ScanAlarms(u8 lowestPriority)
{
    const AppLock lock(*this);
    if (std::exchange(firstPass_, false)) {
        lastMinuteTime_ = nowSeconds();
        RestartUploadSequence(); // only now do all ports exist
    }
    if (config_.enabled) {
        if (definitions_.empty())
            SetDefinitionCount(1);
        // The countdown runs in passes, and 0 means that none is running. Set to 3, it clears the
        // suspensions in the third pass, before the definitions are scanned.
        if (suspensionCountdown_ > 0 && --suspensionCountdown_ == 0)
            ClearSuspensions();
        // The size is asked for again at each step, since ScanDefinition releases the lock and the
        // list may change.
        for (u8 index = 0; index < definitions_.size(); ++index)
            ScanDefinition(index, lowestPriority);
        CallOutTimer();
    }
    // Runs even when this app is disabled, because the totals cover the other alarm apps too.
    SumPriorityCounts();
    SaveChanges();
}

void CramsApp::ScanDefinition(u8 index, u8 lowestPriority)
{
    // A copy, since a reference could dangle once the lock is released for the register reads.
    const AlarmDefinition copy = definitions_[index];
    const AlarmHead& head = copy.head;
    if (head.condition == AlarmCondition::None || copy.priority < lowestPriority ||
        !head.flags.has(AlarmFlag::Enabled) || head.flags.has(AlarmFlag::Suspended)) {
        // A skipped alarm keeps its state; making the last state equal to it leaves no change to
        // be seen.
        definitions_[index].lastState = copy.state;
        return;
    }
    // A negative counter means that no evaluation is under way. The enable register is consulted
    // just at such a start, so one already running is not stopped by it.
    const bool starts = copy.counter < 0;
    if (starts && !CheckEnable(head))
        return;
    const auto [first, second] = [&] {
        const AppUnlock unlock(*this);
        return readOperands(copy);
    }();
    // Must come after the reads and before any change. If the definition was replaced or removed
    // meanwhile, the values read belong to nothing and are dropped.
    AlarmDefinition* const definition = FindAgain(index, head);
    if (!definition)
        return;

    if (starts)
        definition->counter = 0;
    bool result = definition->state;
    bool isToBeRecorded = false;
    if (head.flags.has(AlarmFlag::Checking) && first.read) {
        result = alarmConditionHolds(head.condition, first, second);
        float& extreme = extremes_[index];
        // A counter of 0 starts a new extreme from the present value; later passes extend the one
        // kept.
        extreme = definition->counter == 0 ? first.value : alarmExtreme(head.condition, extreme, first.value);
        isToBeRecorded = definition->advance(result, config_.reportMode);
    }
    definition->lastState = definition->state;
    // RecordAlarm releases the lock, so the definition pointer must not be used after this call.
    if (isToBeRecorded)
        RecordAlarm(index, head, first, second);

    if (head.flags.has(AlarmFlag::WriteOutput) && !isNullRegAddr(head.output)) {
        // Conditions that calculate give their own value; for the rest the result is written as 0
        // or 1. The write happens in each pass that gets here, not just on a change.
        const float output = calculateAlarmOutput(head.condition, first.value, second.value).value_or(result);
        const AppUnlock unlock(*this);
        writeRegisterV(head.output.app, head.output.array, head.output.index, asValueOf(head.output, output));
    }
}

// Compares the heads byte by byte. A change outside the head, such as a new priority, still counts
// as the same definition.
AlarmDefinition* CramsApp::FindAgain(u32 index, const AlarmHead& head)
{
    AlarmDefinition* const definition = FindDefinition(index);
    return definition && std::ranges::equal(bytesOf(definition->head), bytesOf(head)) ? definition : nullptr;
}

bool CramsApp::CheckEnable(const AlarmHead& head)
{
    if (head.enableMode == AlarmHead::alwaysEnabled)
        return true;
    const AppUnlock unlock(*this);
    // Only the low byte of the register counts, so 256 is off. Modes above the last known one are
    // off without a read.
    return head.enableMode <= AlarmHead::lastEnableMode && static_cast<u8>(readOperand(head.enable).raw) != 0;
}

void CramsApp::RecordAlarm(u8 index, AlarmHead head, const AlarmOperand& first, const AlarmOperand& second)
{
    const AlarmRegister source = head.operand1;
    const LocalSeconds now = nowSeconds();
    // The extreme and the state are captured before the lock is released below, so they belong to
    // the evaluation that led here.
    const float extreme = extremes_[index];
    AlarmLogRecord record{.source = source, .time = now, .state = definitions_[index].state};
    ActiveAlarmEntry entry{.source = source, .secondsSince1980 = now - startOf1980};
    {
        const AppUnlock unlock(*this);
        record.event = entry.event = {index, head.id, alarmValueTypeCode(getRegisterType(source.app, source.array)),
                                      reportedValue(head, first, second, extreme)};
        record.appName = getAppNameText(source.app + 1u).value_or("");
        entry.identifier = AlarmIdentifier::of(identifierOf(source.app));
    }
    AlarmDefinition* const definition = FindAgain(index, head);
    if (!definition)
        return;
    // These two fields feed the reports, and FindActive orders the alarms by this time.
    definition->lastValue = entry.event.value;
    definition->lastReportTime = now;

    if (record.state == 0)
        entry.markCleared();
    if (state_.addEntry(entry, config_.reportMode))
        callOutCounter_ = callOutDue;
    lastAlarmIndex_ = index;
    stateChanged_ = true;

    record.text = definition->text.view();
    record.priority = definition->priority;
    record.sequence = state_.nextLogSequence;
    // The number advances only when the log took the record, so a failed write leaves no gap in
    // the sequence.
    if (config_.logSize > 0 && log_.add(record))
        state_.nextLogSequence = AlarmSequence{config_.logSize}.after(record.sequence);
}

void CramsApp::CallOutTimer()
{
    if (holdHours_ > 0) {
        // A hold keeps the retry count at 0, but does not cancel a call-out that is already due.
        if (callOutCounter_ != callOutDue)
            callOutCounter_ = 0;
        // Each call counts as one second, so this must run once a second. A hold of 2 hours ends
        // at call 7200, as 7199 / 3600 is still 1.
        if (++holdSeconds_ / secondsPerHour >= holdHours_) {
            callOutCounter_ = callOutDue;
            holdSeconds_ = holdHours_ = 0;
        }
        return;
    }
    holdSeconds_ = 0;
    const LocalSeconds now = nowSeconds();
    if (callOutCounter_ < config_.callOutRetryLimit && periodElapsed(now, lastMinuteTime_, secondsPerMinute)) {
        ++callOutCounter_;
        lastMinuteTime_ = now;
    }
}

void CramsApp::SumPriorityCounts()
{
    // Only the first alarm app sums, so the device totals have a single writer.
    if (findAppIn(AppCategory::Alarm, 0) != Slot())
        return;
    const AppUnlock unlock(*this);
    u16 high = 0;
    u16 mid = 0;
    for (const u8 slot : slotsIn(AppCategory::Alarm)) {
        high += regU16(AlarmAppRegister::activeHighCount.in(slot));
        mid += regU16(AlarmAppRegister::activeMidCount.in(slot));
    }
    DeviceTotals& totals = board().part<DeviceTotals>();
    totals.high = high;
    totals.mid = mid;
}

} // namespace qd
