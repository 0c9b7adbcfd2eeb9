#include "measurement/AnalyserSource.h"

#include "framework/AppTable.h"
#include "framework/Registers.h"

namespace qd {
namespace {

struct Offer {
    RegAddr identifier;
    u8 valueArray;
};

/// A chromatograph app shows one stream's analysis at a time, and an identifier for each stream.
std::optional<Offer> chromatographOffer(AnalyserSource source, u8 valueArray, u8 identifierArray)
{
    constexpr u16 streamWord = 42;
    if (regU8({source.slot, valueArray, streamWord}) != source.stream)
        return std::nullopt;
    return Offer{{source.slot, identifierArray, source.stream - 1u}, valueArray};
}

std::optional<Offer> type41Offer(AnalyserSource source)
{
    const RegAddr analyserId{source.slot, 0, 11}, stream{source.slot, 0, 28}, identifier{source.slot, 2, 1};
    constexpr u8 valueArray = 36;
    if (regU8(analyserId) != source.analyserId || regU8(stream) != source.stream)
        return std::nullopt;
    return Offer{identifier, valueArray};
}

std::optional<Offer> offerOf(AppType type, AnalyserSource source)
{
    constexpr u8 slaveValues = 100, slaveIdentifiers = 102, masterValues = 110, masterIdentifiers = 117;
    switch (type) {
    case AppType::Type41: return type41Offer(source);
    case AppType::ThermsSlave: return chromatographOffer(source, slaveValues, slaveIdentifiers);
    case AppType::ThermsMaster:
    case AppType::KroClient: return chromatographOffer(source, masterValues, masterIdentifiers);
    default: return std::nullopt;
    }
}

} // namespace

std::optional<LiveAnalysisRecord> takeAnalysis(AnalyserSource source, u32& lastIdentifier)
{
    if (source.slot == 0 || source.analyserId == 0 || !isStreamNumber(source.stream))
        return std::nullopt;
    const AppType type = getAppType(source.slot);
    const auto offer = offerOf(type, source);
    const u32 identifier = offer ? regU32(offer->identifier) : 0;
    if (identifier == 0 || identifier == lastIdentifier)
        return std::nullopt;
    lastIdentifier = identifier;

    LiveAnalysisRecord record;
    for (unsigned i = 0; i < record.size(); ++i)
        record[i] = regFloat({source.slot, offer->valueArray, i});
    if (type == AppType::Type41) {
        const RegAddr splitMethod{source.slot, 1, 24};
        splitHexanesPlus(regU16(splitMethod), record);
        finishAnalysisRecord(record);
    }
    return record;
}

} // namespace qd
