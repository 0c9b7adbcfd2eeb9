#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The facility app's registers that the pages read to offer its nodes. Node n of a list is at index n of each of
/// the list's arrays. A header alone: there is nothing to link.

namespace qd::FacilityRegister {

constexpr AppRegister facilityName{100, 1};     ///< text, the facility node's own name
constexpr AppRegister subFacilityCount{105, 1}; ///< u16
constexpr AppRegister stationCount{105, 2};     ///< u16
constexpr AppRegister appCount{105, 3};         ///< u16, apps placed in the facility

constexpr AppRegister subFacilityNames{110, 0};   ///< text, of node 0
constexpr AppRegister subFacilityParents{113, 0}; ///< text, of node 0
constexpr AppRegister stationNames{115, 0};       ///< text, of node 0
constexpr AppRegister stationParents{118, 0};     ///< text, of node 0

} // namespace qd::FacilityRegister
