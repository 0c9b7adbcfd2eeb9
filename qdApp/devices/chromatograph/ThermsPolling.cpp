#include "devices/chromatograph/ThermsApp.h"

#include "qdCommon/Time.h"

#include <algorithm>
#include <bit>

namespace qd {
namespace {

using enum modbus::Function;

constexpr u32 forwardStep = 5;
constexpr u32 statusPeriod = 10;
constexpr u32 extraBlockPeriod = 20;
constexpr u32 tablePeriod = 10;

// Where the chromatograph keeps what we read, in its maps 0 and 1 and in its map 2.
constexpr u16 statusRegister = 3001;
constexpr u16 statusWordsMap0 = 88;
constexpr u16 statusWordsMap1 = 59;
constexpr u16 extraBlockRegister = 7200;
constexpr u16 valueRegister = 7001;
constexpr u16 secondValueRegister = 7017;
constexpr u16 acknowledgeRegister = 3058;
constexpr u16 codeRegister = 3140;
constexpr u16 tableRegister = 7621; ///< of stream 1; each further stream 20 on
constexpr u16 tableValues = 20;

// Indexes of 124: the last due times of the periodic reads.
constexpr u32 statusTime = 0;
constexpr u32 extraBlockTime = 1;
constexpr u32 codeTime = 4;
constexpr u32 tableTime = 5; ///< of stream 1, then 2 to 4

/// The receivers of analyses listen at these registers.
constexpr u16 forwardRegister = 2001;

u32 extraCount(const ThermsSettings& settings, u32 s)
{
    const u16* first = &settings.map2Extra[3 * (s - 1)];
    return static_cast<u32>(std::find(first, first + 3, 0) - first);
}

} // namespace

u32 CthermsApp::NextRequest()
{
    while (step_ < forwardStep)
        if (auto request = BuildStep(step_++))
            return OfferRequest(std::move(request));
    if (auto request = BuildForwardStep())
        return OfferRequest(std::move(request));
    step_ = 0;
    forwardIndex_ = 0;
    return 0;
}

// A request is kept at its result's index, and built again only when a setting that it is made from has changed.
CthermsApp::Request CthermsApp::Triggered(u8 resultIndex, ModbusFunction function, u16 firstRegister, ValueKind kind,
                                          RequestBuilder::Run values, u8 triggerIndex)
{
    return requests_.build(resultIndex, {Slot(), settings_.deviceAddress, {ThermsArray::poll, resultIndex}}, function,
                           firstRegister, kind, {values}, {Slot(), ThermsArray::poll, triggerIndex});
}

// The request goes to the host whether or not it is due: the due flag, its trigger, tells.
CthermsApp::Request CthermsApp::Periodic(u8 resultIndex, ModbusFunction function, u16 firstRegister, ValueKind kind,
                                         RequestBuilder::Run values, u8 dueIndex, u32 timeIndex, u32 period)
{
    const LocalSeconds now = nowSeconds();
    const bool due = periodDue(now, pollTimes_[timeIndex], period);
    poll_[dueIndex] = due;
    if (due)
        pollTimes_[timeIndex] = now;
    return Triggered(resultIndex, function, firstRegister, kind, values, dueIndex);
}

CthermsApp::Request CthermsApp::BuildStep(u32 step)
{
    using namespace ThermsPoll;
    using namespace ThermsArray;
    if (settings_.registerMap == 2) {
        if (step == 0)
            return settings_.map2CodeReadEnabled
                       ? Periodic(codeResult, ReadHoldingRegisters, codeRegister, ValueKind::UInt16, {map2Codes, 0, 16},
                                  codeDue, codeTime, tablePeriod)
                       : nullptr;
        const u32 s = step, k = s - 1;
        const u8 result = static_cast<u8>(extraResult + k);
        if (extraPending_[k]) {
            extraPending_[k] = false;
            poll_[extraTrigger + k] = 1;
            const RequestBuilder::Run values{static_cast<u8>(map2Extra + k), 0, extraCount(settings_, s)};
            return Triggered(result, ReadHoldingRegisters, settings_.map2Extra[3 * k], ValueKind::Float, values,
                             static_cast<u8>(extraTrigger + k));
        }
        if (!settings_.map2TableReadsEnabled || !settings_.map2TableEnabled[k])
            return nullptr;
        if (settings_.map2ExtraEnabled && extraCount(settings_, s) > 0)
            extraPending_[k] = true;
        return Periodic(static_cast<u8>(tableResult + k), ReadHoldingRegisters,
                        static_cast<u16>(tableRegister + tableValues * k), ValueKind::Float,
                        {static_cast<u8>(map2Tables + k), 0, tableValues}, static_cast<u8>(tableDue + k), tableTime + k,
                        tablePeriod);
    }

    switch (step) {
    case 0: {
        if (!settings_.statusReadEnabled)
            return nullptr;
        const u16 words = settings_.registerMap == 1 ? statusWordsMap1 : statusWordsMap0;
        return Periodic(statusResult, ReadHoldingRegisters, statusRegister, ValueKind::UInt16, {statusWords, 0, words},
                        statusDue, statusTime, statusPeriod);
    }
    case 1:
        if (settings_.registerMap != 1 || !settings_.extraBlockEnabled)
            return nullptr;
        return Periodic(extraBlockResult, ReadHoldingRegisters, extraBlockRegister, ValueKind::Float,
                        {extraBlock, 0, 8}, extraBlockDue, extraBlockTime, extraBlockPeriod);
    case 2:
        if (!settings_.valueReadEnabled)
            return nullptr;
        return Triggered(valueResult, ReadHoldingRegisters, valueRegister, ValueKind::Float, {values, 0, 16},
                         valueTrigger);
    case 3:
        if (!settings_.secondReadEnabled)
            return nullptr;
        return Triggered(secondResult, ReadHoldingRegisters, secondValueRegister, ValueKind::Float, {values, 16, 24},
                         secondTrigger);
    case 4:
        if (!settings_.acknowledgeEnabled)
            return nullptr;
        return Triggered(acknowledgeResult, WriteRegisters, acknowledgeRegister, ValueKind::UInt16,
                         {statusWords, ThermsWord::newAnalysis, 1}, acknowledgeTrigger);
    }
    return nullptr;
}

// Each record gets one request for every stream that waits to be sent to it, with that stream's own record; the
// index moves on with the last of them.
CthermsApp::Request CthermsApp::BuildForwardStep()
{
    while (forwardIndex_ < forwards_.size()) {
        const u32 i = forwardIndex_;
        const ForwardRecord& record = forwards_[i];
        if (!record.enable) {
            ++forwardIndex_;
            continue;
        }
        const u8 pending = record.pending & 0x0F;
        const u32 current = history_.currentStream;
        const u32 s = pending ? std::countr_zero(pending) + 1u : (current >= 1 && current <= 4 ? current : 1u);
        if (std::popcount(pending) <= 1)
            ++forwardIndex_;
        sendingStream_[i] = static_cast<u8>(s);
        // Kept after the requests to the chromatograph, one place a record.
        return requests_.build(ThermsPoll::count + i, {Slot(), record.address, {ThermsArray::forwardResult, i}},
                               WriteRegisters, forwardRegister, ValueKind::Float,
                               {{static_cast<u8>(ThermsArray::streamRecords + s - 1), 0, 44}},
                               {Slot(), ThermsArray::forwardPending, static_cast<u16>(i)});
    }
    return nullptr;
}

void CthermsApp::OnPollResult(u32 index, u8 result)
{
    using namespace ThermsPoll;
    poll_[index] = result;
    if (index == statusResult && result == PollStatus::success)
        OnStatusRead();
    else if (index == valueResult && result == PollStatus::success)
        poll_[secondTrigger] = 1;
    else if (index == secondResult && result == PollStatus::success) {
        ProcessAnalysis(0);
        Acknowledge();
    } else if (index >= tableResult && index < tableResult + chromatographStreams)
        OnTableRead(index - tableResult + 1, result);
    else if (index >= extraResult && index < extraResult + chromatographStreams)
        OnExtraRead(index - extraResult + 1, result);
    CountPollResult(result);
}

// The chromatograph is told that its analysis was taken only once it has been processed, stored or refused: an
// analysis whose values could not be read is announced again at the next status read, and read again.
void CthermsApp::OnStatusRead()
{
    if (settings_.detectByTime)
        DetectByTime();
    else
        DetectByFlag();
    if (settings_.newAnalysis)
        poll_[ThermsPoll::valueTrigger] = 1;
    else
        Acknowledge();
}

void CthermsApp::Acknowledge()
{
    if (settings_.detectByTime || history_.status[ThermsWord::newAnalysis] == 0)
        return;
    history_.status[ThermsWord::newAnalysis] = 0;
    poll_[ThermsPoll::acknowledgeTrigger] = 1;
}

namespace {

bool isTaken(const ThermsHistory& history)
{
    const u16 stream = history.status[ThermsWord::stream];
    return !(history.status[ThermsWord::flags] & ThermsWord::notTaken) && history.status[ThermsWord::valid] != 0 &&
           stream >= 1 && stream <= chromatographStreams;
}

} // namespace

void CthermsApp::DetectByFlag()
{
    const u16 announced = history_.status[ThermsWord::newAnalysis];
    if (announced == 0)
        return;
    settings_.newAnalysis = isTaken(history_) ? announced : 0;
    if (settings_.newAnalysis)
        history_.currentStream = history_.status[ThermsWord::stream];
}

void CthermsApp::DetectByTime()
{
    // In the order in which the chromatograph's words change.
    constexpr u32 order[] = {2, 0, 1, 3, 4};
    u16 stamp[5];
    for (u32 k = 0; k < 5; ++k)
        stamp[k] = history_.status[ThermsWord::timeStamp + order[k]];
    const bool first = std::ranges::all_of(storedStamp_, [](u16 word) { return word == 0; });
    if (std::ranges::equal(stamp, storedStamp_))
        return;
    std::ranges::copy(stamp, storedStamp_);
    if (first)
        return;
    settings_.newAnalysis = isTaken(history_) ? 1 : 0;
    if (settings_.newAnalysis)
        history_.currentStream = history_.status[ThermsWord::stream];
}

void CthermsApp::CheckTableTimeStamp(u32 s)
{
    const float* table = history_.map2Tables[s - 1];
    const auto stamp = chroma::tableTimeStamp(table[0], table[1]);
    settings_.map2NewTable[s - 1] = stamp != tableStamps_[s - 1];
    tableStamps_[s - 1] = stamp;
}

void CthermsApp::OnTableRead(u32 s, u8 result)
{
    if (poll_[ThermsPoll::codeResult] != PollStatus::success)
        return;
    CheckTableTimeStamp(s);
    if (result != PollStatus::success || !settings_.map2NewTable[s - 1])
        return;
    if (settings_.map2ExtraEnabled && extraCount(settings_, s) > 0)
        return; // the extra values come first
    ProcessAnalysis(s);
    settings_.map2NewTable[s - 1] = 0;
}

void CthermsApp::OnExtraRead(u32 s, u8 result)
{
    const bool ready = settings_.map2ExtraEnabled && poll_[ThermsPoll::codeResult] == PollStatus::success &&
                       poll_[ThermsPoll::tableResult + s - 1] == PollStatus::success && settings_.map2NewTable[s - 1] &&
                       result == PollStatus::success;
    if (!ready)
        return;
    ProcessAnalysis(s);
    settings_.map2NewTable[s - 1] = 0;
}

} // namespace qd
