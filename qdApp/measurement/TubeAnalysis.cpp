#include "measurement/TubeApp.h"

#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "gasprops/gasfactors/GasFactors.h"
#include "measurement/AnalyserSource.h"
#include "qdCommon/Time.h"

/// \file
/// The live gas analysis: attaching to a stream, taking its analyses, and averaging them.

namespace qd {
namespace {

/// In the source byte of `AnalysisItem::StreamMark`.
constexpr auto chosenByStream = Flags<ItemSource>::fromWord(12);

/// Mol %. An analysis that sums outside it is normalised all the same, but is more likely a typing error than a gas.
constexpr struct {
    float low, high;
} analysisTotalBand{98, 102};

u8 recordKindOf(AppType type)
{
    constexpr u8 linearKind = 5, otherKind = 6;
    using enum AppType;
    return type == LinearRun5 || type == LinearRun || type == CoriolisRun ? linearKind : otherKind;
}

} // namespace

void CtubeApp::PollLiveAnalysis()
{
    AnalyserSource source;
    {
        AppLock lock(*this);
        if (!config_.calc.meterOptions.has(MeterOption::AttachedToStream))
            return;
        source = {config_.analysisSourceSlot, config_.analyserId, config_.streamNumber};
    }
    if (const auto record = takeAnalysis(source, lastAnalysisId_))
        ApplyLiveAnalysis(*record);
}

void CtubeApp::ApplyLiveAnalysis(LiveAnalysisRecord record)
{
    AppLock lock(*this);
    ToRunUnits(record);
    data_.lastAnalysisTaken = nowSeconds();
    data_.live.recordKind = recordKindOf(GetType());
    data_.live.applied = 1;
    for (size_t item = 0; item < AnalysisItem::count; ++item)
        if (config_.itemSources[item].has(ItemSource::Analyser))
            AddAnalysisValue(item, record[item]);
    if (config_.calc.meterOptions.has(MeterOption::AttachedToStream))
        AcceptFirstAnalysis();
}

void CtubeApp::WriteAnalysisValue(size_t item, float value)
{
    AddAnalysisValue(item, value);
    AcceptFirstAnalysis();
    data_.lastAnalysisValue = nowSeconds();
}

void CtubeApp::AddAnalysisValue(size_t item, float value)
{
    if (!std::isfinite(value))
        return;
    data_.live.latest[item] = value;
    data_.live.sums[item] += value;
    ++config_.itemCounts[item];
    // The averages take this value from the next calculation period on: an hour that had none no longer stands for
    // the analysis in use, nor does it hold a run to its fixed values.
    data_.live.previousStatus.clear(AnalysisStatus::NoValues);
}

void CtubeApp::AcceptFirstAnalysis()
{
    ChangeSetting(data_.live.flags, data_.live.flags | AnalysisFlag::FirstAccepted, TubeEvent::FirstAnalysis);
}

void CtubeApp::AverageLiveAnalysis()
{
    LiveAnalysisBlock& live = data_.live;
    if (!config_.calc.meterOptions.has(MeterOption::AttachedToStream)) {
        live.status = live.previousStatus = {};
        return;
    }

    bool anyValue = false;
    for (size_t item = 0; item < AnalysisItem::count; ++item) {
        u16& count = config_.itemCounts[item];
        if (count == 0)
            continue;
        anyValue = true;
        if (config_.analysisPeriod == 0) {
            live.sums[item] = live.latest[item];
            count = 1;
        }
        live.copiedSums[item] = live.sums[item];
        live.averages[item] = live.sums[item] / count;
    }

    if (std::exchange(ended_.analysisPeriod, false)) {
        live.previousStatus = std::exchange(live.status, {});
        if (!anyValue)
            live.previousStatus.set(AnalysisStatus::NoValues);
        live.sums = {};
        live.totalCount = 0;
        std::ranges::fill(config_.itemCounts, 0);
    }
}

bool CtubeApp::MergeLiveAnalysis(GasAnalysis& analysis) const
{
    const bool inError = data_.live.previousStatus.has(AnalysisStatus::NoValues);
    for (size_t item = 0; item < AnalysisItem::count && data_.live.flags.any(); ++item) {
        const Flags<ItemSource> source = config_.itemSources[item];
        if (source.has({ItemSource::Analyser, ItemSource::Protocol}) &&
            !(inError && source.has(ItemSource::FixedOnError)))
            analysis[item] = data_.live.averages[item];
    }
    analysis[AnalysisItem::RootRelativeDensity] = std::sqrt(analysis[AnalysisItem::RelativeDensity]);
    return inError;
}

bool CtubeApp::AnalysisTotalIsOutside(const GasAnalysis& analysis)
{
    const FpvMethod method = config_.calc.fpvMethod;
    const bool normalised = method == FpvMethod::Aga8Detail || method == FpvMethod::Iso12213Detail ||
                            config_.density.needsAga8Detail() || (gasFactors_ && gasFactors_->CalculationEnabled());
    double sum = 0;
    for (size_t component = 0; component < gasComponentCount; ++component)
        sum += analysis[component];
    const auto total = static_cast<float>(sum);
    const bool outside = !(total >= analysisTotalBand.low && total <= analysisTotalBand.high);
    // A method that takes the composition as it stands changes nothing in it, and has nothing to tell.
    if (normalised && (outside ? !analysisTotalOutside_ || total != analysisTotal_ : analysisTotalOutside_))
        LogRegisterChange(TubeEvent::AnalysisTotal, analysisTotal_, total);
    analysisTotal_ = total;
    analysisTotalOutside_ = normalised && outside;
    return analysisTotalOutside_;
}

void CtubeApp::UpdateStreamSource()
{
    constexpr u8 streamBits = 0x0F;

    const StreamIdentifier stream{static_cast<u8>(config_.streamNumber & streamBits), config_.analyserId,
                                  config_.streamWord};
    LogRegisterChange(TubeEvent::StreamIdentifier, std::exchange(data_.live.stream, stream), stream);
    if (data_.live.flags.has(AnalysisFlag::FirstAccepted))
        ChangeSetting(data_.live.flags, {}, TubeEvent::FirstAnalysis);
    SetupStreamItems();
}

void CtubeApp::SetupStreamItems()
{
    const bool attached = isStreamNumber(config_.streamNumber);
    SetStreamItemSources(ItemSource::Analyser, attached);
    Flags<ItemSource>& mark = config_.itemSources[AnalysisItem::StreamMark];
    if (attached) {
        mark = chosenByStream;
        SetStreamItemSources(ItemSource::Protocol, false);
    } else if (mark == chosenByStream)
        mark = {};

    // Every update records the state that it ends in, whether or not that is a change.
    Flags<MeterOption> options = config_.calc.meterOptions;
    options.set(MeterOption::AttachedToStream, attached);
    config_.calc.meterOptions.set(MeterOption::AttachedToStream, !attached);
    ChangeSetting(config_.calc.meterOptions, options, TubeEvent::MeterOptions);
    ChangeSetting(config_.analysisPeriod, static_cast<u16>(attached ? secondsPerHour : 0), TubeEvent::AnalysisPeriod);
    data_.calc.settingsChanged = 1;
}

void CtubeApp::ApplyFixedOnAnalysisError()
{
    const bool fixed = config_.fixedOnAnalysisError == 1;
    data_.live.applied = 1;
    data_.revision.flags.set(RevisionFlag::LiveAnalysisApplied);
    SetStreamItemSources(ItemSource::FixedOnError, fixed);

    Flags<MeterOption> options = config_.calc.meterOptions;
    options.set(MeterOption::FixedAnalysisOnError, fixed);
    ChangeSetting(config_.calc.meterOptions, options, TubeEvent::MeterOptions);
}

/// Sets the bits for all items that a stream delivers. Clears them for those of the gross methods, and for the other
/// components only when a stream number chose their sources.
void CtubeApp::SetStreamItemSources(Flags<ItemSource> bits, bool on)
{
    using namespace AnalysisItem;
    using Gas = GasComponentCode;
    constexpr size_t grossItems[] = {Gas::N2, Gas::CO2, Gas::C1, HeatingValue, RelativeDensity, RootRelativeDensity};

    for (const size_t item : grossItems)
        config_.itemSources[item].set(bits, on);
    if (on || config_.itemSources[StreamMark] == chosenByStream)
        for (size_t item = 0; item < gasComponentCount; ++item)
            config_.itemSources[item].set(bits, on);
}

} // namespace qd
