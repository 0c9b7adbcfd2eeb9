/*
 * Builds, at compile time, the table that tells how to read the values of an event from its code.
 * Two compact lists feed it: ranges of codes that share a value kind, and flag bytes whose bits
 * have a code each. The flag rows are written last and replace whole rows, and lookups then only
 * index the result.
 */
#include "measurement/TubeEventCodes.h"

#include <array>

namespace qd {
namespace {

// Both ends are included; with `last` left out the range is the single code `first`.
struct CodeRange {
    EventValueKind kind;
    u8 first;
    u8 last = first;
};

using enum EventValueKind;

// A code in neither list, such as 2, keeps the zero row and so reads as Unknown.
constexpr CodeRange valueKinds[] = {
    {Byte, 5},           {Byte, 15},
    {Byte, 102},         {Byte, 108},
    {Byte, 111},         {Byte, 139, 142},
    {Byte, 150},         {RevisionCode, 116},
    {Integer, 117, 118}, {Integer, 149},
    {Word, 8},           {Float, 49, 51},
    {Float, 57, 58},     {Float, 60, 85},
    {Float, 96, 101},    {Float, 103, 107},
    {Float, 112},        {Float, 115},
    {Float, 119, 138},   {Float, 144, 145},
    {NoValue, 1},        {NoValue, 10, 14},
    {NoValue, 59},       {NoValue, 147, 148},
    {NoValue, 151},      {CalibrationCheck, 86, 87},
};

// The position in `eventOfBit` is the bit number, so the order matters; a shorter list leaves the
// high bits at 0.
struct FlagRegister {
    TubeEvent code;
    u8 eventOfBit[8]; ///< 0: the bit is not recorded
};

constexpr FlagRegister flagRegisters[] = {
    {TubeEvent::StaticFactors, {29, 28, 31, 25, 43, 109}},
    {TubeEvent::Factors1985, {30, 27, 26, 33, 32, 42, 110}},
    {TubeEvent::MeterOptions, {20, 21, 22, 23, 24, 16, 9, 19}},
    {TubeEvent::ContactTrips, {34, 35, 36, 37, 38, 39, 40, 41}},
    {TubeEvent::LinearFactors, {44, 45, 46, 47, 48}},
    {TubeEvent::LinearOptions, {52, 53, 54, 55, 56}},
    {TubeEvent::LinearContactTrips, {88, 89, 90, 91, 92, 93, 94, 95}},
    {TubeEvent::Options1992, {0, 0, 0, 143, 157, 158}},
    {TubeEvent::Factors1992, {0, 159, 0, 0, 160, 161}},
};

// Being constant-evaluated, a listed code of 162 or more stops the build until `size` grows.
constexpr auto rows = [] {
    std::array<TubeEventCodeRow, TubeEventCodeTable::size> table{};
    for (const auto& range : valueKinds)
        for (unsigned code = range.first; code <= range.last; ++code)
            table[code].kind = range.kind;
    for (const auto& flags : flagRegisters) {
        // StaticFactors, 1041, becomes 41. Its bit 5 has event 109, whose row is therefore id 41,
        // Byte, mask 32.
        const auto id = static_cast<u8>(static_cast<u16>(flags.code) - static_cast<u16>(TubeEvent::FlagRegisters));
        for (unsigned bit = 0; bit < 8; ++bit)
            if (const u8 code = flags.eventOfBit[bit])
                table[code] = {id, Byte, static_cast<u8>(1u << bit)};
    }
    return table;
}();

} // namespace

TubeEventCodeRow TubeEventCodeTable::row(TubeEvent code)
{
    const auto index = static_cast<u16>(code);
    // Event 161 is the last with a row; LogReset, 162, already gets the zero one.
    return index < size ? rows[index] : TubeEventCodeRow{};
}

} // namespace qd
