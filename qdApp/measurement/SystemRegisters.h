#pragma once

#include "qdCommon/RegAddr.h"

/// The registers of the system app that meter runs read.
namespace qd::SystemRegister {

constexpr RegAddr partNumber{0, 0, 1};
constexpr RegAddr stationId{0, 0, 4};
constexpr RegAddr location{0, 0, 5};
constexpr RegAddr chargerAlarm{0, 7, 0};
constexpr RegAddr lowBatteryCount{0, 7, 1};
constexpr RegAddr sleepDisable{0, 7, 8};
constexpr RegAddr externalPower{0, 7, 10};
constexpr RegAddr supplyFailed{0, 7, 24}; ///< the clock chip's flag
constexpr RegAddr dateAndTime{0, 9, 0};
constexpr RegAddr layoutWord{0, 9, 2};

} // namespace qd::SystemRegister
