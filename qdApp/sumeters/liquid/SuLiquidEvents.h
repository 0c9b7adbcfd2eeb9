#pragma once

#include "measurement/TubeEventCodes.h"

namespace qd {

/// The codes under which the liquid run records a change of its own settings and the roll of its totalizers; the
/// limit checks of the correction have theirs in `LiquidEvent`, and the K-factor table, the error limits and the
/// density input those of every run.
namespace LiquidEventCode {
constexpr TubeEvent liquidType{686};
constexpr TubeEvent densityType{687};
constexpr TubeEvent alpha60Type{688};
constexpr TubeEvent hostByte274{689};
constexpr TubeEvent vaporPressure{690};
constexpr TubeEvent enteredDensity{691};
constexpr TubeEvent enteredAlpha60{692};
constexpr TubeEvent swPercent{693};
constexpr TubeEvent densityAtFlowing{694};
constexpr TubeEvent ticketNumber{695};
constexpr TubeEvent ctlType{696};
constexpr TubeEvent cplType{697};
constexpr TubeEvent enteredCtl{698};
constexpr TubeEvent enteredCpl{699};
constexpr TubeEvent meterFactor{700};
constexpr TubeEvent useCtl{701};
constexpr TubeEvent useCpl{702};
constexpr TubeEvent meterBodySerial{703};
constexpr TubeEvent flowInputType{704};
constexpr TubeEvent densityEnteredAs{705};
constexpr TubeEvent pipeDiameter{706};
constexpr TubeEvent volumeRateInput{710};
constexpr TubeEvent massRateInput{711};
constexpr TubeEvent meterInternalsSerial{716};
constexpr TubeEvent basePressure{717};
constexpr TubeEvent baseTemperature{718};
constexpr TubeEvent swType{719};
constexpr TubeEvent swInput{720};
constexpr TubeEvent keepOutOfRange{777};
constexpr TubeEvent densityInputScale{792};
constexpr TubeEvent indicatedRollover{793};
constexpr TubeEvent massRollover{794};
} // namespace LiquidEventCode

} // namespace qd
