/*
 * Takes a gas analysis out of the registers of the analyser app in a slot. The app's type decides
 * which registers are read; an offer names them once they show the wanted stream, and the values
 * are copied only for a new identifier. The caller keeps lastIdentifier from call to call, so that
 * an analysis is not taken twice in a row.
 */
#include "measurement/AnalyserSource.h"

#include "devices/AnalyserAddresses.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"

namespace qd {
namespace {

struct Offer {
    RegAddr identifier;
    u8 valueArray;
};

std::optional<Offer> chromatographOffer(AnalyserSource source, const ChromatographRegisters& analyser)
{
    // The analyser's id is not compared here, unlike for a Type41, though takeAnalysis refuses an
    // id of 0 for both.
    const RegAddr shown{source.slot, analyser.values, ChromatographRegisters::streamShown};
    if (regU8(shown) != source.stream)
        return std::nullopt;
    return Offer{analyser.identifier(source.stream).in(source.slot), analyser.values};
}

std::optional<Offer> type41Offer(AnalyserSource source)
{
    using namespace Type41Analyser;
    if (regU8(analyserId.in(source.slot)) != source.analyserId || regU8(stream.in(source.slot)) != source.stream)
        return std::nullopt;
    return Offer{identifier.in(source.slot), valueArray};
}

std::optional<Offer> offerOf(AppType type, AnalyserSource source)
{
    switch (type) {
    case AppType::Type41: return type41Offer(source);
    case AppType::ThermsSlave: return chromatographOffer(source, chromatographSlave);
    case AppType::ThermsMaster:
    case AppType::KroClient: return chromatographOffer(source, chromatographMaster);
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
    // No offer and an identifier of 0 leave by the same test, with lastIdentifier untouched.
    const u32 identifier = offer ? regU32(offer->identifier) : 0;
    if (identifier == 0 || identifier == lastIdentifier)
        return std::nullopt;
    lastIdentifier = identifier;

    LiveAnalysisRecord record;
    for (unsigned i = 0; i < record.size(); ++i)
        record[i] = regFloat({source.slot, offer->valueArray, i});
    // The split must come before the record is finished. Chromatograph values are taken as they
    // stand.
    if (type == AppType::Type41) {
        splitHexanesPlus(regU16(Type41Analyser::splitMethod.in(source.slot)), record);
        finishAnalysisRecord(record);
    }
    return record;
}

} // namespace qd
