#pragma once

#include "platform/Bytes.h"

#include <string>

/// \file
/// Logged events as lines of words for the web's event views and exports. Pure functions: any thread, no lock.

namespace qd {
struct TubeEventRecord;
}

namespace qd::webtext {

/// One raw value word of a meter-run event in the form that `valueFormat` names; empty for a form it has none of.
std::string formatTubeEventValue(u32 value, s32 valueFormat);

/// Five columns joined by commas: date and time, event, old value, new value, sequence number.
/// The description's own commas become blanks, so that the columns stay five. `meterType` is the app type of the run
/// that logged it, for the codes that a kind of meter names in its own words.
std::string formatTubeEventLine(const TubeEventRecord& record, u8 meterType = 0);

/// The words for the value of a control app's event, by the app's type and the event code; empty where there are
/// none.
std::string describeEventValue(u16 appType, u16 eventCode, u32 value);

/// A register value as it is stored, little-endian, in plain text by its register type; empty for a type that has
/// no such text or bytes too few for it.
std::string formatRecordField(ConstBytes value, int dataType);

/// The old or new value of a system event: the stored text, the words for it, or else its plain text.
std::string systemEventValueText(ConstBytes value, int dataType, u16 appType, u16 eventCode);

} // namespace qd::webtext
