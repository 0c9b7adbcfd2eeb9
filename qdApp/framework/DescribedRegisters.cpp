/*
 * Numbers the described registers of an app's arrays and turns each position into an event code.
 * Shifts are checked for overlap first, then one running position goes through all arrays, and
 * each described row gets the code of its first register.
 */
#include "framework/DescribedRegisters.h"

#include <algorithm>
#include <fmt/core.h>
#include <stdexcept>

namespace qd {
namespace {

const EventCodeShift* shiftAt(u32 position, std::span<const EventCodeShift> shifts)
{
    // Both ends of a shift belong to it.
    const auto found = std::ranges::find_if(shifts, [position](const EventCodeShift& shift) {
        return position >= shift.firstPosition && position <= shift.lastPosition;
    });
    return found == shifts.end() ? nullptr : &*found;
}

void checkShifts(std::span<const EventCodeShift> shifts)
{
    for (const EventCodeShift& shift : shifts)
        for (const EventCodeShift& other : shifts)
            if (&shift != &other && shift.firstPosition <= other.lastPosition &&
                other.firstPosition <= shift.lastPosition)
                throw std::logic_error("two shifts of described registers overlap");
}

} // namespace

u32 describedEventCode(u32 position, std::span<const EventCodeShift> shifts)
{
    const EventCodeShift* const shift = shiftAt(position, shifts);
    // With a shift of 10 to 19 less 3, position 12 gives code 9 and position 20 stays 20.
    return shift ? position - shift->less : position;
}

std::vector<RegisterArray> describedInOrder(std::vector<RegisterArray> arrays, std::span<const EventCodeShift> shifts)
{
    checkShifts(shifts);
    // Sorting pointers leaves the arrays in the order given. Rows are not sorted, but counted as
    // their array holds them.
    std::vector<RegisterArray*> byNumber;
    for (RegisterArray& array : arrays)
        byNumber.push_back(&array);
    std::ranges::sort(byNumber, {}, &RegisterArray::number);
    u32 position = 0;
    for (RegisterArray* const array : byNumber)
        for (RegisterRow& row : array->rows_) {
            if (!row.described_)
                continue;
            // A row of four registers at position 8 ends at 11; a shift that starts at 10 covers
            // just one end, and is refused.
            const u32 last = position + row.count() - 1;
            if (shiftAt(position, shifts) != shiftAt(last, shifts))
                throw std::logic_error(fmt::format("a shift of event codes begins inside register {}.{} to {}",
                                                   array->number(), row.first(), row.first() + row.count() - 1));
            row.withEvent(describedEventCode(position, shifts), 1, false);
            position = last + 1;
        }
    return arrays;
}

} // namespace qd
