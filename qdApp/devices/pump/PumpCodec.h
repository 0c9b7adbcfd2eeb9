#pragma once

#include "devices/pump/PumpTables.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace qd::pump {

/// The pump's five configured scale factors, by factor code 1 to 5.
using ScaleFactors = std::array<float, 5>;

/// A register value of arrays 100 to 104 as both an integer and a float; which one counts depends on the array.
struct PumpValue {
    s64 integer = 0;
    float real = 0;
};

/// Answer words taken by a value row: how far the word position moves on after it.
u32 wordsTaken(const PumpDecodeEntry& row);

/// A drive's time code as a factor: 1/x for 1 to 10, 4 for 11, x/2 up to 79, 10/x up to 200, above that (x-200)/4.
float timeCodeFactor(s64 code);

/// The factor that the scale code multiplies a decoded value by; 1 for codes without one.
float scaleMultiplier(u16 scale);

/// One value row's result from the words at its position (`words[0]` the first). Kinds 4 and 5 give one result a
/// bit or word. Nothing when the result is not finite (a scale factor of 0 that divides), so that nothing is stored.
std::optional<std::vector<PumpValue>> decodeValue(const PumpDecodeEntry& row, std::span<const u16> words,
                                                  const ScaleFactors& factors);

/// A word queued for the drive, by word position.
struct PumpWriteWord {
    enum State : u8 { None = 0, Send = 1, Momentary = 2, HighByte = 4, LowByteNext = 5 };
    u8 state = None;
    u8 spare = 0;
    u16 value = 0;
    u16 driveRegister = 0;
};

/// A drive-writable register of a pump and the word that carries it.
struct PumpWriteMapEntry {
    static constexpr u8 free = 255;
    u16 index = 0; ///< group * 100 + item
    u8 array = 0;
    u8 requestRow = free;
    u8 valueRow = 0; ///< in the drive type's value table
    u8 answerWord = 0;
    u8 wordPosition = 0;
    u8 spare = 0;
};

constexpr u32 writeMapSize = 200;
constexpr u32 writeMapLimit = 199;

/// The registers of a pump that go to its drive, and the words queued for it.
class PumpWriteMap {
public:
    /// Reads a register of the pump (array, index within the pump) for a field that shares a word.
    using Reader = std::function<PumpValue(u8 array, u16 index)>;

    /// Empties the map and the pending words, then maps every drive-writable value of the type.
    void build(const DriveTables& tables);

    /// Encodes a value into its word and the other fields of that word with their current values. The number of
    /// registers encoded; 0 when the register is not drive-writable or its value cannot be sent.
    u32 write(u8 array, u16 index, PumpValue value, const Reader& read, const ScaleFactors& factors);

    /// The data words of one write request: the first drive register and the words for it and the ones after.
    struct WriteRun {
        u8 requestRow = 0;
        u16 firstRegister = 0;
        std::vector<u16> words;
    };

    /// The pending words of one request row, from the write map entry at `resume` on, while their drive registers
    /// follow each other; one word only when `singleWord`. The words taken are sent; a momentary word that carried
    /// a value is queued again as 0. `resume` moves on to where the scan stopped. Nothing when no word is pending.
    std::optional<WriteRun> takePending(u8& resume, bool singleWord, const Reader& read, const ScaleFactors& factors);

    /// The `count` words of a request row from its first value's word on, for a write of the whole row, each
    /// encoded from its register's current value and then sent; nothing when the row's first value is not
    /// drive-writable.
    std::optional<std::vector<u16>> takeRow(const PumpRequestEntry& row, u16 count, const Reader& read,
                                            const ScaleFactors& factors);

    const PumpWriteMapEntry* find(u8 array, u16 index) const;
    /// Whether the word of a drive-writable register waits to be sent.
    bool pending(u8 array, u16 index) const;
    std::span<const PumpWriteMapEntry> entries() const { return {entries_.data(), count_}; }
    std::span<const PumpWriteMapEntry> allEntries() const { return entries_; }
    std::array<PumpWriteWord, writeMapSize>& words() { return words_; }
    const std::array<PumpWriteWord, writeMapSize>& words() const { return words_; }
    const DriveTables* tables() const { return tables_; }

private:
    bool encode(const PumpWriteMapEntry& entry, PumpValue value, const ScaleFactors& factors);
    /// A value as the drive takes it into the words from `w` on; false when the kind sends nothing or the words do
    /// not fit. `hundred`: an integer register that the drive takes in hundreds.
    bool put(u32 w, const PumpDecodeEntry& row, bool hundred, PumpValue value);
    void send(u32 position, u32 bits);
    /// A field of the word at `w`, the word's other fields kept.
    void putField(u32 w, const PumpDecodeEntry& row, u32 field);
    bool putSigned16(u32 w, const PumpDecodeEntry& row, u16 n);
    /// The word as it goes out, and its pending state given up; a momentary 1 is queued again as 0.
    u16 take(u32 position, const Reader& read, const ScaleFactors& factors);

    const DriveTables* tables_ = nullptr;
    std::array<PumpWriteMapEntry, writeMapSize> entries_{};
    u16 count_ = 0;
    std::array<PumpWriteWord, writeMapSize> words_{};
};

} // namespace qd::pump
