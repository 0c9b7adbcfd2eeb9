#pragma once

#include "platform/Bytes.h"

#include <optional>
#include <string_view>

/// \file
/// What each meter-run event code means, and how its old and new values are shown.

namespace qd::webtext {

/// How the two values of a meter-run event are shown; codes of the value formatter (formatTubeEventValue).
/// `none` and `hidden` show the description alone.
namespace valueFormat {
constexpr s32 none = 0;
constexpr s32 hidden = -9999;
constexpr s32 signedInteger = 1;
/// A units row: its number, unit code and flags, packed as the meter run logs them.
constexpr s32 unitsRow = 421;
constexpr s32 date = 997;
constexpr s32 timeOfDay = 998;
} // namespace valueFormat

struct EventDescription {
    std::string_view text; ///< at most 64 characters; commas as stored
    s32 valueFormat;
};

/// Event codes run from 0 to one less than this.
constexpr u32 tubeEventCodeCount = 733;

/// Nothing for a code beyond the table or one without a description. A meter whose setting of a code is not the one
/// that the code is named after (the diameter of a cone is no orifice's) has a text of its own: `meterType` is the
/// run's app type, or 0 for the common text.
std::optional<EventDescription> describeTubeEvent(u32 code, u8 meterType = 0);

} // namespace qd::webtext
