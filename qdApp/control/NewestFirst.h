#pragma once

#include <algorithm>
#include <span>

/// \file
/// The logs of the control apps keep their newest entry at the front, so that a register's index is an entry's age.

namespace qd {

/// Moves every entry one place back, drops the oldest and puts `newest` in front. An empty log stays empty.
template <std::ranges::random_access_range Log>
void pushNewest(Log&& log, const std::ranges::range_value_t<Log>& newest)
{
    if (std::ranges::empty(log))
        return;
    std::shift_right(std::ranges::begin(log), std::ranges::end(log), 1);
    *std::ranges::begin(log) = newest;
}

/// The same for a log that shares its entries with others: only the given fields move, and the front's become zero.
template <class Entry, class... Field>
void shiftFields(std::span<Entry> log, Field Entry::*... fields)
{
    for (size_t age = log.size(); age-- > 0;)
        ((log[age].*fields = age > 0 ? log[age - 1].*fields : Field{}), ...);
}

} // namespace qd
