/*
 * Brings an analysis into the per-stream records, from polled values or from a local analyser app.
 * `ProcessAnalysis` maps and checks polled values and stores them only when no limit is violated;
 * `PullLocalAnalysis` copies an analyser's registers into the record. `analysisSource` keeps the
 * routes apart, 1 for polled and 0 for analysers. Both flag the forward records of the stream and
 * save the history. Streams count from 1 but their arrays from 0, hence the `s - 1`.
 */
#include "devices/chromatograph/ThermsApp.h"

#include "devices/AnalyserAddresses.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "qdCommon/Time.h"

#include <algorithm>

namespace qd {
namespace {

constexpr u32 recordStream = 42;
constexpr u32 recordTime = 43;

chroma::AnalysisLimits limitsOf(const ThermsSettings& settings)
{
    const float* l = settings.limits;
    return {l[0], l[1], l[2], l[3], l[4], l[5]};
}

chroma::HeavyEndSplit splitOf(const ThermsSettings& settings, u32 s)
{
    chroma::HeavyEndSplit split{settings.splitByPercent[s - 1] != 0, {}};
    // The percentages lie component by component, four streams to each: heptane (k = 1) of stream
    // 3 is at 4 + 2 = 6.
    for (u32 k = 0; k < split.percent.size(); ++k)
        split.percent[k] = settings.splitPercent[4 * k + s - 1];
    return split;
}

} // namespace

u16 CthermsApp::EffectiveCode(u32 position) const
{
    const u16 polled = history_.status[position];
    const u16 override = settings_.codeOverride[position];
    // An override of 0 means none, and a position polled as 255 stays empty whatever its override
    // says.
    return polled == chroma::noComponent || override == 0 ? polled : override;
}

std::array<u16, chroma::polledCodeCount> CthermsApp::EffectiveCodes() const
{
    // The polled codes lie in two tables of 16; table 1 starts at position 16.
    const u32 table = history_.codeTable == 1 ? chroma::polledCodeCount : 0;
    std::array<u16, chroma::polledCodeCount> codes;
    for (u32 j = 0; j < codes.size(); ++j)
        codes[j] = EffectiveCode(table + j);
    return codes;
}

bool CthermsApp::IsOwnPolledStream(u32 s) const
{
    return s >= 1 && s <= chromatographStreams && settings_.analysisSource == 1 &&
           settings_.sourceSlot[s - 1] == Slot();
}

const float* CthermsApp::CurrentRecord() const
{
    const u32 s = history_.currentStream;
    // Null until a valid stream has been seen, so callers must test it.
    return s >= 1 && s <= chromatographStreams ? history_.records[s - 1] : nullptr;
}

void CthermsApp::AssembleTableAnalysis(u32 s)
{
    const float* table = history_.map2Tables[s - 1];
    for (u32 j = 0; j < chroma::polledCodeCount; ++j)
        history_.status[j] = chroma::tableComponentCode(history_.map2Codes[j]);
    // The table's values go where `mapComponents` looks for them: 13 components first, then
    // heating value at 32 and relative density at 34.
    std::copy_n(table + 2, 13, history_.values);
    history_.values[32] = table[15];
    history_.values[34] = table[16];
    history_.values[37] = table[17];
    history_.values[38] = table[18];
    const u16* extra = &settings_.map2Extra[3 * (s - 1)];
    // The first 0 ends the list, so a setting behind it has no effect.
    for (u32 k = 0; k < 3 && extra[k] != 0; ++k)
        history_.values[13 + k] = history_.map2Extra[s - 1][k];
    history_.currentStream = static_cast<u16>(s);
    // The codes were written to the first table above, so `EffectiveCodes` must read that one.
    history_.codeTable = 0;
    settings_.newAnalysis = 1;
    history_.status[ThermsWord::stream] = static_cast<u16>(s);
}

// A refused analysis leaves the stream's record and its time as they were, so that nobody takes the old one for new.
void CthermsApp::ProcessAnalysis(u32 stream)
{
    // Any other number, such as 0, leaves the polled values in place and works on the stream they
    // name.
    if (stream >= 1 && stream <= chromatographStreams)
        AssembleTableAnalysis(stream);
    const u32 s = history_.currentStream;
    if (!IsOwnPolledStream(s))
        return;
    if (settings_.newAnalysis != 0) {
        working_ = chroma::mapComponents(EffectiveCodes(), history_.values, splitOf(settings_, s));
        const auto violations = chroma::completeAndCheck(working_, limitsOf(settings_));
        poll_[ThermsPoll::limitViolation] = !violations.empty();
        for (const chroma::LimitViolation& violation : violations)
            errorLog_.Write(chroma::violationLine(violation));
        if (violations.empty())
            StoreAnalysis(s, working_);
        // Cleared after a refusal too, so the same values are not checked and logged again on the
        // next call.
        settings_.newAnalysis = 0;
    }
    WriteHistory();
}

void CthermsApp::StoreAnalysis(u32 s, const LiveAnalysisRecord& record)
{
    const LocalSeconds now = nowSeconds();
    history_.analysisTime[s - 1] = now;
    float* stored = history_.records[s - 1];
    // The copy covers the whole record, so stream and time must be written after it.
    std::copy(record.begin(), record.end(), stored);
    stored[recordStream] = static_cast<float>(s);
    stored[recordTime] = static_cast<float>(now);
    if (settings_.countingMask & (1u << (s - 1)))
        ++analysisCounts_[s - 1];
    FlagForwardRecords(s);
}

void CthermsApp::FlagForwardRecords(u32 s)
{
    // Bits gather in `pending`, so a second stream does not displace one still waiting. Stream 3
    // sets bit 2, the value 4.
    for (ForwardRecord& record : forwards_)
        if (record.streamMask & (1u << (s - 1)))
            record.pending |= static_cast<u8>(1u << (s - 1));
}

void CthermsApp::SetAnalysisSource(u8 source)
{
    settings_.analysisSource = source;
    // Streams left without an analyser keep this app's own slot, which `PullLocalAnalysis` does
    // not accept as a source because its type is not `Type41`.
    std::ranges::fill(settings_.sourceSlot, Slot());
    if (source != 0)
        return;
    const std::vector<u8> analysers = slotsOfType(AppType::Type41);
    for (u32 k = 0; k < chromatographStreams && k < analysers.size(); ++k)
        settings_.sourceSlot[k] = analysers[k];
}

// The analyser's registers are read under this app's lock: an analyser app never calls back.
void CthermsApp::PullLocalAnalysis(u32 k, u8 slot)
{
    // `k` counts from 0 and must be a valid stream index, as it is used unchecked. The type is
    // tested as well, since the slot may now hold another app.
    if (settings_.analysisSource == 0 && settings_.sourceSlot[k] == slot && getAppType(slot) == AppType::Type41) {
        const u32 s = k + 1;
        history_.analysisTime[k] = nowSeconds();
        history_.currentStream = history_.status[ThermsWord::stream] = static_cast<u16>(s);
        history_.status[ThermsWord::valid] = regU16(Type41Analyser::valid.in(slot));
        LiveAnalysisRecord record;
        for (u16 i = 0; i < record.size(); ++i)
            record[i] = regFloat({slot, Type41Analyser::valueArray, i});
        // The heavy end is split before the record is finished, so that finishing sees the
        // shared-out components.
        chroma::splitHeavyEnd(regU32(Type41Analyser::splitMethod.in(slot)), record);
        finishAnalysisRecord(record);
        std::copy(record.begin(), record.end(), history_.records[k]);
        working_ = record;
        FlagForwardRecords(s);
    }
    WriteHistory();
}

} // namespace qd
