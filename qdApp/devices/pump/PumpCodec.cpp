/*
 * Turns a drive's answer words into register values and register values back into words for the
 * drive, both led by the same decode tables. PumpWriteMap::build assigns each writable register a
 * word; write encodes a value into that word and marks it pending, and takePending or takeRow
 * collect words through take, which clears the mark. Scaling on the way out undoes that of
 * decodeValue, so a change to a kind, a scale or the word order has to be made on both sides.
 */
#include "devices/pump/PumpCodec.h"

#include "qdCommon/Numbers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

namespace qd::pump {
namespace {

constexpr u16 timesHundred = 0x30;
/// The array of a pump's real-valued registers, which are scaled before they go to the drive.
constexpr u8 realArray = 104;

/// The scale factor that a factor code names, and whether the value is multiplied (true) or divided by it.
std::optional<std::pair<float, bool>> factorOf(u16 factor, const ScaleFactors& factors)
{
    // The code sits in the high byte. Codes 1 to 5 multiply by the five factors and 8 to 12 divide
    // by the same five: 0x0300 multiplies by factors[2], 0x0A00 divides by it.
    const u32 code = factor >> 8;
    if (code >= 1 && code <= 5)
        return std::pair{factors[code - 1], true};
    if (code >= 8 && code <= 12)
        return std::pair{factors[code - 8], false};
    return std::nullopt;
}

// With inverse set, multiplying and dividing change places: a code that turns 10 into 20 on
// decoding turns 20 back into 10. A factor of 0 can give an infinite or undefined result, which
// both callers catch with isfinite.
float applyFactor(float value, u16 factor, const ScaleFactors& factors, bool inverse)
{
    const auto named = factorOf(factor, factors);
    if (!named)
        return value;
    const bool multiply = named->second != inverse;
    return multiply ? value * named->first : value / named->first;
}

/// The value as the drive takes it: a real register's unscaled and truncated, an integer register's as it stands.
/// Nothing when the unscaled value is not finite.
std::optional<PumpValue> driveValue(u8 array, const PumpDecodeEntry& row, PumpValue value, const ScaleFactors& factors)
{
    if (array == realArray) {
        // Takes back what decodeValue applied: a register value of 50 with scale 0x90, a
        // multiplier of 0.1, goes out as 500.
        value.real = applyFactor(value.real, row.factor(), factors, true) / scaleMultiplier(row.scale());
        if (!std::isfinite(value.real))
            return std::nullopt;
        value.integer = truncateTo<s64>(value.real);
    } else {
        // The real part is filled too, because the float kinds are sent from it even when the
        // register is an integer one.
        value.real = static_cast<float>(value.integer);
    }
    return value;
}

/// The word of a kind that takes the times-100 scale on the word itself, kept to 16 bits.
bool scalesTheWord(DecodeKind kind)
{
    // Here the product wraps at 16 bits: a word of 700 gives 70000, kept as 4464.
    return kind == DecodeKind::Unsigned16 || kind == DecodeKind::Signed16 || kind == DecodeKind::Bits;
}

// A positive shift moves right and a negative one left, before the mask: 0x1234 with shift 8 and
// mask 0xFF gives 0x12. putField does the reverse.
u16 fieldOf(u16 word, s8 shift, u16 mask)
{
    const u32 moved = shift >= 0 ? u32{word} >> shift : u32{word} << -shift;
    return static_cast<u16>(moved & mask);
}

s64 roundedAway(float value)
{
    return truncateTo<s64>(std::round(value));
}

} // namespace

// How far a value moves on through the answer. build derives word positions and drive registers
// from it, so it has to agree with the words that decodeValue reads.
u32 wordsTaken(const PumpDecodeEntry& row)
{
    switch (row.kind()) {
    case DecodeKind::Skip:
    case DecodeKind::Flags: return row.param > 0 ? static_cast<u32>(row.param) : 0;
    // Counted in bytes, rounded down to whole words: 5 bytes skip 2 words.
    case DecodeKind::SkipBytes: return row.param > 0 ? static_cast<u32>(row.param / 2) : 0;
    case DecodeKind::Unsigned32:
    case DecodeKind::Signed32Float:
    case DecodeKind::Ieee: return 2;
    // Three words are passed over, though decodeValue looks at none of them and yields 0.
    case DecodeKind::Zero: return 3;
    case DecodeKind::Unsigned16:
    case DecodeKind::Signed16:
    case DecodeKind::Bits:
    case DecodeKind::Field:
    case DecodeKind::FieldFloat:
    case DecodeKind::Signed16Float: return 1;
    }
    return 0;
}

// Maps a code to a factor by ranges: 4 gives 0.25, 11 gives 4, 12 gives 6, 80 gives 0.125 and 204
// gives 1. The ranges are tested in rising order, and code 11 stands apart from its neighbours.
float timeCodeFactor(s64 code)
{
    if (code == 0)
        return 1.0f;
    if (code >= 1 && code <= 10)
        return 1.0f / static_cast<float>(code);
    if (code == 11)
        return 4.0f;
    if (code >= 12 && code <= 79)
        return static_cast<float>(code) * 0.5f;
    if (code >= 80 && code <= 200)
        return 10.0f / static_cast<float>(code);
    if (code > 200)
        return static_cast<float>(code - 200) * 0.25f;
    return 1.0f; // a negative code has no meaning; leave the value as it is
}

// An unlisted code leaves the value as it is. No entry may be 0, since driveValue divides by it.
float scaleMultiplier(u16 scale)
{
    switch (scale) {
    case 0x10: return 5.0f;
    case 0x20: return 10.0f;
    case 0x30: return 100.0f;
    case 0x80: return 0.5f;
    case 0x90: return 0.1f;
    case 0xA0: return 0.01f;
    case 0xB0: return 1.0f / 256.0f;
    case 0xC0: return 0.001f;
    case 0xD0: return 0.0001f;
    case 0xE0: return 0.00005f;
    default: return 1.0f;
    }
}

// An empty list means that the row carries no value, while no list at all means that the scaled
// value was not finite. Bits and Flags give several results, the other value kinds one.
std::optional<std::vector<PumpValue>> decodeValue(const PumpDecodeEntry& row, std::span<const u16> words,
                                                  const ScaleFactors& factors)
{
    // Words beyond the end of the answer read as 0, so a short answer does not lead outside the
    // span.
    const auto word = [&](u32 i) -> u16 { return i < words.size() ? words[i] : 0; };
    const DecodeKind kind = row.kind();
    const bool wordScaled = row.scale() == timesHundred && scalesTheWord(kind);
    const u16 first = wordScaled ? static_cast<u16>(word(0) * 100u) : word(0);

    std::vector<PumpValue> results;
    s64 integer = 0;
    float real = 0;
    switch (kind) {
    case DecodeKind::Skip:
    case DecodeKind::SkipBytes: return results;
    case DecodeKind::Bits: {
        // The sign of param gives the direction: 3 with mask 0x01 tests 0x01, 0x02 and 0x04, while
        // -3 with mask 0x80 tests 0x80, 0x40 and 0x20. A mask of 0 starts at the lowest bit.
        const u32 count = static_cast<u32>(std::abs(row.param));
        const u32 bit = row.mask != 0 ? row.mask : 1;
        for (u32 k = 0; k < count && k < 16; ++k) {
            const u32 mask = row.param >= 0 ? bit << k : bit >> k;
            const s64 set = (first & mask) != 0 ? 1 : 0;
            results.push_back({set, static_cast<float>(set)});
        }
        return results;
    }
    case DecodeKind::Flags:
        for (u32 k = 0; k < wordsTaken(row); ++k) {
            const s64 set = word(k) != 0 ? 1 : 0;
            results.push_back({set, static_cast<float>(set)});
        }
        return results;
    case DecodeKind::Unsigned16: integer = first; break;
    case DecodeKind::Signed16: integer = static_cast<s16>(first); break;
    // The high word comes first here, while the two float kinds below take the low word first:
    // words 1 and 2 make 65538 here and 131073 there.
    case DecodeKind::Unsigned32: integer = (u32{word(0)} << 16) | word(1); break;
    case DecodeKind::Field:
    case DecodeKind::FieldFloat: integer = fieldOf(word(0), row.param, row.mask); break;
    case DecodeKind::Signed16Float: integer = static_cast<s16>(word(0)); break;
    case DecodeKind::Signed32Float: integer = static_cast<s32>(word(0) | (u32{word(1)} << 16)); break;
    case DecodeKind::Ieee: real = std::bit_cast<float>(word(0) | (u32{word(1)} << 16)); break;
    case DecodeKind::Zero: break;
    default: return results; // kinds 13 to 15 have no meaning
    }
    if (kind != DecodeKind::Ieee)
        real = static_cast<float>(integer);
    // The raw number is only a code; the factor it stands for replaces it.
    if ((row.format & ValueFormat::timeCode) != 0)
        real = timeCodeFactor(integer);
    real = applyFactor(real, row.factor(), factors, false);
    // A word-scaled value already holds its times 100 and must not get it twice.
    if (!wordScaled)
        real *= scaleMultiplier(row.scale());
    if (!std::isfinite(real))
        return std::nullopt;
    const bool integerKind = kind == DecodeKind::Unsigned16 || kind == DecodeKind::Signed16 ||
                             kind == DecodeKind::Unsigned32 || kind == DecodeKind::Field;
    const bool adjusted =
        (row.format & (ValueFormat::scaleMask | ValueFormat::factorMask | ValueFormat::timeCode)) != 0;
    // Plain integers keep their exact value, since a float holds only 24 bits and would turn
    // 16777217 into 16777216. Scaled values and the other kinds take the truncated real.
    if (!integerKind || (adjusted && !wordScaled))
        integer = truncateTo<s64>(real);
    results.push_back({integer, real});
    return results;
}

// Walks all request rows in table order and gives each of their words a position. The tables are
// kept by pointer and used by later calls, so they must outlive the map or the next build.
void PumpWriteMap::build(const DriveTables& tables)
{
    tables_ = &tables;
    entries_.fill({});
    words_.fill({});
    count_ = 0;
    const auto add = [&](u8 array, u32 index, u32 row, u32 valueRow, u32 answer, u32 position, u32 driveRegister) {
        // Refuses what the map has no room for, and answers or value rows above 255, which would
        // be cut when stored in a byte.
        if (array >= 113 || index > 400 || count_ >= writeMapLimit || position >= writeMapSize || answer > 255 ||
            valueRow > 255)
            return;
        entries_[count_++] = {
            static_cast<u16>(index),   array, static_cast<u8>(row), static_cast<u8>(valueRow), static_cast<u8>(answer),
            static_cast<u8>(position), 0};
        words_[position].driveRegister = static_cast<u16>(driveRegister);
    };
    u32 position = 0;
    // In a byte-wide schedule each word covers two drive registers, so neighbouring words lie two
    // registers apart.
    const u32 registersPerWord = tables.schedule.byteWide() ? 2 : 1;
    for (u32 r = 0; r < tables.schedule.rowCount && r < tables.requests.size(); ++r) {
        const PumpRequestEntry& row = tables.requests[r];
        // Rows of constant data take no positions. Rows that are merely not writable do: they get
        // no entries, but their words are still counted below.
        if ((row.flags & RowFlag::constantData) != 0)
            continue;
        const bool mapped = (row.flags & (RowFlag::writable | RowFlag::groupWrite)) != 0;
        u32 driveRegister = row.start;
        u32 answer = row.rawBase;
        const auto values = tables.valuesOf(row);
        for (u32 j = 0; j < values.size() && answer <= 255; ++j) {
            const PumpDecodeEntry& value = values[j];
            const u32 valueRow = row.firstValue + j;
            const u32 taken = wordsTaken(value);
            if (mapped) {
                switch (value.kind()) {
                case DecodeKind::Bits:
                    // All bits lie in one word, so the entries differ in register index and share
                    // their position.
                    for (u32 k = 0; k < static_cast<u32>(std::abs(value.param)); ++k)
                        add(value.array, value.index + k, r, valueRow, answer, position, driveRegister);
                    break;
                case DecodeKind::Flags:
                    for (u32 k = 0; k < taken; ++k)
                        add(value.array, value.index + k, r, valueRow, answer + k, position + k, driveRegister + k);
                    break;
                case DecodeKind::Skip:
                case DecodeKind::SkipBytes:
                case DecodeKind::Zero: break;
                default: add(value.array, value.index, r, valueRow, answer, position, driveRegister);
                }
            }
            // A value with sameWord leaves the place unchanged, so the next one is read from the
            // same word; the last value of a shared word must lack the flag to move on.
            if ((value.format & ValueFormat::sameWord) == 0) {
                position += taken;
                answer += taken;
                driveRegister += taken * registersPerWord;
            }
        }
    }
    // Ordered by register so that takePending meets neighbouring registers one after another and
    // can join them. The stable sort leaves the earlier table row first when a register occurs
    // twice, and that is the one find returns.
    std::stable_sort(entries_.begin(), entries_.begin() + count_, [](const auto& a, const auto& b) {
        return a.array != b.array ? a.array < b.array : a.index < b.index;
    });
}

const PumpWriteMapEntry* PumpWriteMap::find(u8 array, u16 index) const
{
    for (const PumpWriteMapEntry& entry : entries())
        if (entry.array == array && entry.index == index)
            return &entry;
    return nullptr;
}

bool PumpWriteMap::pending(u8 array, u16 index) const
{
    const PumpWriteMapEntry* entry = find(array, index);
    return entry && words_[entry->wordPosition].state != PumpWriteWord::None;
}

// Returns how many values were encoded: 0 when the register is not in the map or its value cannot
// be sent.
u32 PumpWriteMap::write(u8 array, u16 index, PumpValue value, const Reader& read, const ScaleFactors& factors)
{
    const PumpWriteMapEntry* entry = find(array, index);
    if (!entry || !encode(*entry, value, factors))
        return 0;
    const u8 lowByte = tables_->values[entry->valueRow].flags & ValueFlag::lowByte;
    u32 encoded = 1;
    // The word goes out whole, so the other values in it are encoded again from their present
    // registers; otherwise a field written alone would send zeros for its neighbours. Values in
    // the other byte half, or marked alone, stay out.
    for (const PumpWriteMapEntry& other : entries()) {
        if (&other == entry || other.wordPosition != entry->wordPosition)
            continue;
        const u8 flags = tables_->values[other.valueRow].flags;
        if ((flags & ValueFlag::lowByte) != lowByte || (flags & ValueFlag::alone) != 0)
            continue;
        if (encode(other, read(other.array, other.index), factors))
            ++encoded;
    }
    return encoded;
}

// Gives the word as it is sent and clears its mark. For 0xAB12, LowByteNext sends 0x12 and
// HighByte sends 0xAB. The state is not checked, which lets takeRow fetch words that are not
// pending.
u16 PumpWriteMap::take(u32 position, const Reader& read, const ScaleFactors& factors)
{
    PumpWriteWord& word = words_[position];
    const u16 sent = word.state == PumpWriteWord::LowByteNext ? word.value & 0xFF
                     : word.state == PumpWriteWord::HighByte  ? word.value >> 8
                                                              : word.value;
    // Read before the state is cleared below, which would lose it.
    const bool momentary = word.state == PumpWriteWord::Momentary && word.value != 0;
    word.state = PumpWriteWord::None;
    if (momentary)
        for (const PumpWriteMapEntry& entry : entries())
            if (entry.wordPosition == position) {
                // A momentary flag that went out set is at once queued again as 0, so the drive
                // sees a pulse. The 0 itself does not repeat this. The mark was cleared earlier,
                // so the one set here remains.
                write(entry.array, entry.index, {}, read, factors);
                break;
            }
    return sent;
}

// Collects one run: pending words of one request row with consecutive drive registers. If 10, 11
// and 13 of a row are pending, one call gives 10 and 11 and the next gives 13. `resume` carries
// the entry to go on from.
std::optional<PumpWriteMap::WriteRun> PumpWriteMap::takePending(u8& resume, bool singleWord, const Reader& read,
                                                                const ScaleFactors& factors)
{
    if (!tables_)
        return std::nullopt;
    std::optional<WriteRun> run;
    u32 next = 0; // the drive register that the next word must have
    u32 e = resume;
    for (; e < writeMapSize; ++e) {
        const PumpWriteMapEntry& entry = entries_[e];
        if (entry.requestRow == PumpWriteMapEntry::free)
            continue;
        const PumpWriteWord& word = words_[entry.wordPosition];
        // Leaves `e` at the first entry of the other row, so the next call begins there.
        if (run && entry.requestRow != run->requestRow)
            break;
        // Also passes over further entries of a word that this run has already taken.
        if (word.state == PumpWriteWord::None)
            continue;
        // The low half of a byte-wide word lives in the register after that of the word.
        const u32 driveRegister = word.driveRegister + (word.state == PumpWriteWord::LowByteNext ? 1 : 0);
        if (!run) {
            run = WriteRun{entry.requestRow, static_cast<u16>(driveRegister), {}};
        } else if (singleWord || driveRegister != next) {
            break;
        }
        run->words.push_back(take(entry.wordPosition, read, factors));
        next = driveRegister + 1;
    }
    // Reaching the end starts over at 0. A call that began late may thus find nothing although an
    // earlier entry is pending; the next call finds it.
    resume = e >= writeMapSize ? 0 : static_cast<u8>(e);
    return run;
}

// Fetches `count` words of a row, pending or not, from the place of its first value. Gives nothing
// when that value is not in the map or the words would run past its end.
std::optional<std::vector<u16>> PumpWriteMap::takeRow(const PumpRequestEntry& row, u16 count, const Reader& read,
                                                      const ScaleFactors& factors)
{
    if (!tables_ || count == 0 || row.valueCount == 0)
        return std::nullopt;
    // The whole row goes out, so every value of it is encoded as it stands now.
    for (const PumpDecodeEntry& value : tables_->valuesOf(row))
        if (find(value.array, value.index))
            write(value.array, value.index, read(value.array, value.index), read, factors);
    const PumpWriteMapEntry* first = nullptr;
    // Entries are sorted by register rather than by row, so the row's start has to be searched by
    // its first value.
    for (const PumpWriteMapEntry& entry : entries())
        if (entry.valueRow == row.firstValue) {
            first = &entry;
            break;
        }
    if (!first || first->wordPosition + count > writeMapSize)
        return std::nullopt;
    std::vector<u16> words;
    for (u32 w = first->wordPosition; w < first->wordPosition + count; ++w)
        words.push_back(take(w, read, factors));
    return words;
}

bool PumpWriteMap::encode(const PumpWriteMapEntry& entry, PumpValue value, const ScaleFactors& factors)
{
    if (entry.requestRow == PumpWriteMapEntry::free || !tables_)
        return false;
    const PumpDecodeEntry& row = tables_->values[entry.valueRow];
    const auto sent = driveValue(entry.array, row, value, factors);
    if (!sent)
        return false;
    // Values of real registers were already divided by their scale in driveValue; only integer
    // registers still need the 100 taken out.
    const bool hundred = row.scale() == timesHundred && entry.array != realArray;
    return put(entry.wordPosition, row, hundred, *sent);
}

void PumpWriteMap::send(u32 position, u32 bits)
{
    words_[position].value = static_cast<u16>(bits);
    words_[position].state = PumpWriteWord::Send;
}

// Writes the value in the kind's word layout, the mirror of decodeValue: Unsigned32 puts the high
// word first, Signed32Float and Ieee the low one. False when the kind is not sent or a second word
// would not fit.
bool PumpWriteMap::put(u32 w, const PumpDecodeEntry& row, bool hundred, PumpValue value)
{
    const bool two = w + 1 < writeMapSize;
    const s64 integer = value.integer;
    switch (row.kind()) {
    case DecodeKind::Unsigned16: send(w, static_cast<u32>(hundred ? integer / 100 : integer)); return true;
    case DecodeKind::Signed16:
        send(w, static_cast<u32>(static_cast<s16>(hundred ? integer / 100 : integer)));
        return true;
    case DecodeKind::Unsigned32:
        if (!two)
            return false;
        send(w, static_cast<u32>(integer) >> 16);
        send(w + 1, static_cast<u32>(integer) & 0xFFFF);
        return true;
    case DecodeKind::Flags:
        words_[w].value = integer != 0 ? 1 : 0;
        words_[w].state = (row.flags & ValueFlag::momentary) != 0 ? PumpWriteWord::Momentary : PumpWriteWord::Send;
        return true;
    case DecodeKind::Field:
    case DecodeKind::FieldFloat:
        // A real field is rounded and kept to 8 bits before the mask, so 2.6 goes out as 3.
        putField(w, row,
                 row.kind() == DecodeKind::FieldFloat ? static_cast<u8>(roundedAway(value.real))
                                                      : static_cast<u32>(integer));
        return true;
    case DecodeKind::Signed16Float:
        return putSigned16(w, row, static_cast<u16>(truncateTo<s16>(std::round(value.real))));
    case DecodeKind::Signed32Float: {
        if (!two)
            return false;
        const u32 n = static_cast<u32>(truncateTo<s32>(std::round(value.real)));
        send(w, n & 0xFFFF);
        send(w + 1, n >> 16);
        return true;
    }
    case DecodeKind::Ieee: {
        if (!two)
            return false;
        const u32 bits = std::bit_cast<u32>(value.real);
        send(w, bits & 0xFFFF);
        send(w + 1, bits >> 16);
        return true;
    }
    default: return false; // kinds that carry nothing to the drive
    }
}

void PumpWriteMap::putField(u32 w, const PumpDecodeEntry& row, u32 field)
{
    PumpWriteWord& word = words_[w];
    const auto shifted = [&](u32 bits) { return row.param >= 0 ? bits << row.param : bits >> -row.param; };
    // A word that is not pending holds what was last sent, so it is emptied; a pending one keeps
    // the fields already put into it.
    if (word.state == PumpWriteWord::None)
        word.value = 0;
    // Clears the field's own bits, then sets them: 0x12 with param 8 and mask 0xFF turns 0x0034
    // into 0x1234.
    word.value = static_cast<u16>((word.value & ~shifted(row.mask)) | shifted(field & row.mask));
    // A keepPending field changes the value but does not make the word due by itself. For the
    // others, the lowByte flag picks which half take sends.
    if ((row.flags & ValueFlag::keepPending) == 0)
        word.state = (row.flags & ValueFlag::lowByte) != 0 ? PumpWriteWord::LowByteNext : PumpWriteWord::HighByte;
}

bool PumpWriteMap::putSigned16(u32 w, const PumpDecodeEntry& row, u16 n)
{
    // Without a mask the number fills one word of its own.
    if (row.mask == 0) {
        send(w, n);
        return true;
    }
    // Split over two words: its high byte into the low byte of the first, its low byte into the high of the second.
    if (w + 1 >= writeMapSize)
        return false;
    // Old contents are dropped only from words that are not pending, so a half that waits in
    // either one is kept.
    for (u32 p : {w, w + 1})
        if (words_[p].state == PumpWriteWord::None)
            words_[p].value = 0;
    // With both words empty, 0x1234 becomes 0x0012 in the first and 0x3400 in the second.
    send(w, words_[w].value | (n >> 8));
    send(w + 1, words_[w + 1].value | ((n & 0xFF) << 8));
    return true;
}

} // namespace qd::pump
