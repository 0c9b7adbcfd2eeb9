#pragma once

#include "framework/RegisterTable.h"

#include <span>

/// \file
/// Apps that log their writes from a table of described registers (the plunger, and the shutdown, gas-lift, pad,
/// pulse and tank apps like it) give each described register, in order of array and index, the event code of its
/// position in that table, unless the app declares a stretch of positions shifted. A row says only that it is
/// described; its code follows from where it stands, so that no code is typed by hand:
///
///     static const RegisterMap map(describedInOrder({OptionArray(), CountArray(), ...}, plungerCodeShifts));

namespace qd {

/// From `firstPosition` to `lastPosition`, the code is the position less `less`.
struct EventCodeShift {
    u32 firstPosition;
    u32 lastPosition;
    u32 less;
};

/// The event code of the described register at `position`.
u32 describedEventCode(u32 position, std::span<const EventCodeShift> shifts);

/// The arrays, whose rows marked `described()` log under the codes of their positions, counted over the arrays in
/// order of number and the rows in order of index. A range counts a position for each register. Throws
/// std::logic_error when a shift begins or ends inside a range, or when two shifts overlap.
std::vector<RegisterArray> describedInOrder(std::vector<RegisterArray> arrays,
                                            std::span<const EventCodeShift> shifts = {});

} // namespace qd
