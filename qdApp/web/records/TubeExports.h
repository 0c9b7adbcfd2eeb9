#pragma once

#include "framework/AppTypes.h"
#include "web/events/AlarmEventQueries.h"

#include <array>
#include <optional>
#include <string>

/// \file
/// A meter run's daily, log-period and event records as one flat comma-separated text for the pages: the number of
/// columns, the column names, then a comma and the fields of each record. The records are fetched as a host fetches
/// them, through the native protocol run in memory. Any request thread; a run's lock is taken for each register
/// access alone.

namespace qd::records {

enum class TubeLog : u8 { Daily, Log, Events };

/// The columns that a run's records are shown in.
enum class MeterKind : u8 { Differential, Linear, Coriolis, Liquid };
MeterKind meterKindOf(AppType type);

/// The header of an export, with its number of columns first.
std::string_view exportHeader(TubeLog log, MeterKind kind);

/// The codes of the alarm bits, two letters and a blank each, in the order given: each byte from bit 7 down.
std::string formatTubeAlarmFlags(MeterKind kind, std::array<u8, 3> bytes);

/// The run's number among the meter runs, counted from 0: how many lie in lower slots.
u16 tubeNumberOf(u32 slot);

/// `n` 0: every record; `n` > 0: the records from the start of the `n`-th last closed contract day on, so that a
/// daily export holds the last `n` closed days. A running day or log period is never shown. Records are added while at
/// least a record's room stays free below `capacity`. Nothing when the slot holds no meter run; the empty text when the
/// run sent nothing.
std::optional<std::string> collectTubeRecords(TubeLog log, u32 slot, u32 n, size_t capacity);

/// The production of the meter runs of a node of the facility model: for each run its slot, its fluid ("Gas",
/// "Oil" or "Water"), then for each of `days` calendar days, today first, the day's start, the sum of the volumes and
/// the sum of the energies (-1 for a run that has none) of its daily records that began in that day. Whole days
/// alone, while they fit below `capacity`. Nothing without a facility app.
std::optional<std::string> collectDayValues(webtext::Scope scope, std::string_view node, u32 days, size_t capacity);

} // namespace qd::records
