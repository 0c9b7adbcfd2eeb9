/*
 * Runs one pass over the trends: it refreshes the list when the folder has changed, then lets each
 * trend sample its sources and perhaps write a record to its ring file. ProcessTrends holds the
 * app's lock and hands each loaded trend to RunTrend, which samples first, then has decide choose
 * the mode and whether to record, and writes last. Reading another app's register drops the lock,
 * so a trend may be removed in the middle of its own pass. All samples and records of one run
 * share passTime_.
 */
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "framework/Services.h"
#include "measurement/TrendApp.h"
#include "measurement/TrendState.h"
#include "platform/LetterCase.h"
#include "qdCommon/Time.h"

#include <algorithm>

namespace qd {
namespace {

// The count runs down to 0 before a look, so with 29 a look is followed by 29 passes without one,
// and the 30th looks again.
constexpr u8 passesBetweenLooksOfRun = 29;

struct Decision {
    TrendMode mode;
    bool record;
};

/// A record clears the condition, so only a new sample can tell that it has stopped holding.
Decision decide(TrendState& trend, TrendMode mode, LocalSeconds now, bool sampled)
{
    const bool due = periodDue(now, trend.lastRecordTime, trend.settings.recordInterval);
    const bool met = trend.conditionMet != 0;
    switch (mode) {
    case TrendMode::Interval: return {mode, due};
    case TrendMode::TimeOfDay:
        return {mode, crossedTimeOfDay(now, trend.lastRecordTime, trend.settings.recordInterval)};
    case TrendMode::WhileCondition: return {mode, met && due};
    case TrendMode::Armed: return {met ? TrendMode::Triggered : mode, met};
    case TrendMode::Triggered:
        // Between two samples conditionMet may be false only because a record cleared it, so the
        // trigger ends on a fresh sample alone. That change writes a record at once, due or not.
        if (met || !sampled)
            return {mode, met && due};
        trend.postTriggerCount = 0;
        return {TrendMode::PostTrigger, true};
    case TrendMode::PostTrigger:
        // These records come on top of the one written at the change of mode: with
        // postTriggerRecords at 3, the count goes from 0 to 3 and then nothing more is due.
        if (!due || trend.postTriggerCount >= trend.settings.postTriggerRecords)
            return {mode, false};
        ++trend.postTriggerCount;
        return {mode, true};
    default: return {mode, false};
    }
}

/// The count wraps where the ring does, so that the slot never jumps.
u32 nextRecordNumber(u32 number, u32 capacity)
{
    // The capacity must not be 0. With 1000, the modulus is 4294967 * 1000 = 4294967000, so
    // 4294966999 (slot 999) is followed by 0 (slot 0). The sum is taken in 64 bits so that it
    // cannot overflow first.
    return static_cast<u32>((u64{number} + 1) % (UINT32_MAX / capacity * capacity));
}

} // namespace

void CtrendApp::ProcessTrends()
{
    const AppLock lock(*this);
    if (!trendWatch_.started) {
        RefreshTrendList();
    } else if (TrendFolderHasChanged()) {
        RefreshTrendList();
        const AppUnlock unlock(*this);
        requestWebXmlRefresh();
    }
    for (const std::string& name : trendFiles_)
        if (const Trend trend = LoadTrend(name))
            RunTrend(*trend);
}

/// A look at the folder costs more than all the rest of a pass. The folders of meter runs, of which there may be
/// hundreds, change by transfers as a rule, and those have the next pass look.
bool CtrendApp::TrendFolderHasChanged()
{
    if (passesUntilLook_ > 0) {
        --passesUntilLook_;
        return false;
    }
    if (isInCategory(GetType(), AppCategory::Measurement))
        passesUntilLook_ = passesBetweenLooksOfRun;
    return watchDirectoryFlat(trendWatch_, trendFolder_);
}

void CtrendApp::RefreshTrendList()
{
    dirCreateTree(RecordFilePath(""));
    dirCreateTree(WorkingCopyPath(""));
    // The watch is renewed before the folder is listed. In the other order, a file arriving
    // between the two steps could pass as already seen.
    watchDirectoryFlat(trendWatch_, trendFolder_);
    trendFiles_.clear();
    for (const FileInfo& file : findFilesIn(trendFolder_))
        if (!file.isDirectory() && !file.name.starts_with('.') && file.name.size() < sizeof(TrendProgress::name))
            trendFiles_.push_back(file.name);

    // A definition that was deleted and written anew between two passes shows by its time.
    const auto isGone = [this](const TrendState& trend) {
        TrendDefinitionFile head;
        // A readable definition is judged by its download time alone. One that cannot be read
        // counts as gone only if its name is also missing from the list, so a failed read does not
        // by itself drop a trend.
        if (OpenDefinition(trend.name).readValue(head))
            return head.settings.downloadTime != trend.settings.downloadTime;
        return std::ranges::none_of(trendFiles_, [&](auto& name) { return equalsIgnoreCase(name, trend.name); });
    };
    // The loop walks a copy, since RemoveTrend may change trends_ under it.
    for (const Trend& trend : std::vector(trends_))
        if (isGone(*trend))
            RemoveTrend(trend->name);
}

void CtrendApp::RunTrend(TrendState& trend)
{
    const auto mode = static_cast<TrendMode>(
        ReadTrendSource(trend, trend.settings.stateSource, TrendType::U8, &trend.sourceRegisters.state).bits);
    if (mode == TrendMode::Stopped)
        return;
    const LocalSeconds now = passTime_ = nowSeconds();
    const bool sampling = periodDue(now, trend.lastSampleTime, trend.settings.sampleInterval);
    if (sampling)
        SampleItems(trend, mode);
    // The reads of the state and of the items may have dropped the lock, and a trend removed
    // meanwhile must not write its files again.
    if (trend.removed)
        return;

    const Decision decision = decide(trend, mode, now, sampling);
    if (decision.mode != mode)
        StoreState(trend, decision.mode);
    const bool recorded = decision.record && WriteRecord(trend);
    // A record is followed by a save at once, so that the stored recordsWritten keeps step with
    // the ring. Otherwise the samples gathered so far are saved about once a minute.
    if (recorded || periodDue(now, trend.saveTime, secondsPerMinute))
        SaveWorkingCopy(trend);
}

void CtrendApp::SampleItems(TrendState& trend, TrendMode mode)
{
    // Only the pass touches these, so that they stay put while the lock is dropped for another app's register.
    auto& registers = trend.sourceRegisters.items;
    registers.resize(trend.items.size());
    for (u32 index = 0; index < trend.items.size(); ++index) {
        TrendItem& item = trend.items[index];
        auto& [sourceRegister, conditionRegister] = registers[index];
        const auto operand = [&](std::optional<TrendType> type) {
            return type ? ReadTrendSource(trend, item.settings.conditionSource, *type, &conditionRegister)
                        : TrendValue{};
        };
        item.sample = ReadTrendSource(trend, item.settings.source, item.settings.type, &sourceRegister);
        bool counts = item.sampleCounts(operand(item.conditionOperandType()), passTime_);
        // While recording on a condition, one hit lasts until the next record: sampling every 10 s
        // and recording every 60 s, a hit at 20 s still gives the record at 60 s. In the other
        // modes the flag follows the latest sample. Once triggered, the trigger item gathers
        // samples even when its condition fails.
        if (index == trend.settings.triggerItem) {
            if (counts || mode != TrendMode::WhileCondition)
                trend.conditionMet = counts;
            counts = counts || mode == TrendMode::Triggered || mode == TrendMode::PostTrigger;
        }
        if (counts)
            item.addSample(item.statisticNeedsOperand() ? operand(item.settings.type) : TrendValue{}, passTime_);
    }
    trend.lastSampleTime = passTime_;
}

/// When a write fails the period stays open, and the next pass tries again.
bool CtrendApp::WriteRecord(TrendState& trend)
{
    if (!trend.settings.holdsRecords())
        return false;
    File file = OpenRecordFile(trend);
    // Age 0 is the slot to be written next: with a capacity of 100 and recordsWritten at 250, that
    // is 350 % 100 = slot 50.
    const u32 start = trend.offsetOfSlot(trend.slotBefore(0));
    if (!file.seek(start) || !file.writeValue(GetRecordTime()))
        return false;
    for (const TrendItem& item : trend.items) {
        const TrendValue value = item.result();
        const ConstBytes bytes = bytesOf(value).first(trendSize(item.settings.type));
        if (item.settings.fitsIn(trend.settings.recordSize) &&
            file.writeAt(start + item.settings.offset, bytes) != bytes.size())
            return false;
    }
    // The periods close and the number advances only after the sync. Any earlier failure leaves
    // both alone, so that the next attempt overwrites the same slot with the samples still
    // counted.
    if (!file.sync())
        return false;

    for (TrendItem& item : trend.items)
        item.closePeriod();
    trend.conditionMet = false;
    trend.lastRecordTime = passTime_;
    trend.recordsWritten = nextRecordNumber(trend.recordsWritten, trend.settings.capacity);
    return true;
}

TrendValue CtrendApp::ReadTrendSource(const TrendState& trend, TrendSource source, TrendType type,
                                      ResolvedRegister* resolved)
{
    using Kind = TrendSource::Kind;
    if (source.kind == Kind::Register)
        return ReadSourceRegister(source.address(), type, resolved);
    if (source.kind >= Kind::S8 && source.kind <= Kind::Float) {
        // The constant kinds must stand in the same order as TrendType, because the distance from
        // S8 is taken as the type.
        const auto constantType = static_cast<TrendType>(static_cast<u8>(source.kind) - static_cast<u8>(Kind::S8));
        return trendConvert({source.operand}, constantType, type);
    }
    if (source.kind == Kind::RecordsWritten)
        return trendConvert({trend.recordsWritten}, TrendType::U32, type);
    // Another item supplies the value of its last closed period, not its present sample. An index
    // beyond the items falls through to the empty value.
    if (source.kind == Kind::Item && source.operand < trend.items.size()) {
        const TrendItem& item = trend.items[source.operand];
        return trendConvert(item.logged, item.settings.type, type);
    }
    return {};
}

TrendValue CtrendApp::ReadSourceRegister(RegAddr address, TrendType type, ResolvedRegister* resolved)
{
    // 0.0.0 is a register like any other here, which the resolved reads refuse. A register of a type that no item
    // takes gives 0, and is not read: a text's or a record's read may have work to do.
    if (resolved && !isNullRegAddr(address)) {
        if (resolved->address() != address)
            *resolved = ResolvedRegister(address);
        constexpr auto sampled = [](RegType registerType) { return trendTypeOfRegister(registerType).has_value(); };
        RegValueBuffer value;
        const RegType registerType = [&] {
            if (address.app == Slot())
                return resolved->readRawIf(value, sampled);
            const AppUnlock unlock(*this);
            return resolved->readRawIf(value, sampled);
        }();
        const auto sourceType = registerType != RegTypeInvalid ? trendTypeOfRegister(registerType) : std::nullopt;
        return sourceType ? trendConvert(load<TrendValue>(value), *sourceType, type) : TrendValue{};
    }
    const auto readFrom = [&](CqdBaseApp& app) {
        const auto sourceType = trendTypeOfRegister(app.GetArrayType(address.array));
        RegValueBuffer value{};
        if (!sourceType || app.ReadRegister(address.array, address.index, value) == 0)
            return TrendValue{};
        return trendConvert(load<TrendValue>(value), *sourceType, type);
    };
    if (address.app == Slot())
        return readFrom(*this);
    const AppUnlock unlock(*this);
    // Declared after the unlock, the reference is released before the lock is taken again.
    const AppRef other = getApp(address.app);
    return other ? readFrom(*other) : TrendValue{};
}

} // namespace qd
