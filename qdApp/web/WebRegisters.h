#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The web server app's registers, for its host, the web C++ and the pages. `WebRegister::x.in(slot)` is the address
/// of the web app in that slot. A header alone: there is nothing to link.

namespace qd {

namespace WebArray {
enum : u8 {
    collection = 0, ///< record, commands of the collection page
    switches = 101, ///< u8, settings that anyone who may manage the web may change
    numbers = 102,  ///< u32 values, which the array reports as u16; the same, and the upload's signals
    progress = 103, ///< f32
};
} // namespace WebArray

namespace WebRegister {

constexpr AppRegister loginRequired{101, 1}; ///< u8
constexpr AppRegister httpsEnabled{101, 2};  ///< u8
constexpr AppRegister pageUnits{101, 3};     ///< u8, the units setting of the pages

constexpr AppRegister sessionMinutes{102, 0};  ///< u16, min
constexpr AppRegister sessionCount{102, 1};    ///< u16
constexpr AppRegister pageSetting{102, 2};     ///< u16, spare
constexpr AppRegister httpCommands{102, 3};    ///< u16, requests served at once, from the next start
constexpr AppRegister contentSource{102, 5};   ///< u16, 0 the folder, 1 built in
constexpr AppRegister abortSignal{102, 6};     ///< u16, 101 asks the upload to stop, else 100
constexpr AppRegister unpackingSignal{102, 7}; ///< u16, 101 while the package is unpacked, 102 when done
constexpr AppRegister packageSize{102, 8};     ///< u16, kB

constexpr AppRegister percentReceived{103, 0}; ///< f32, %, of the upload

} // namespace WebRegister

} // namespace qd
