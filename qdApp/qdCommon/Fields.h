#pragma once

#include "platform/Bytes.h"

#include <initializer_list>

/// \file
/// Field types of stored blocks. All have an alignment of 1, so they can lie anywhere in a packed struct.

namespace qd {

/// A text of at most N - 1 characters in a field of N bytes. Safe to read even when a file left out the zero.
template <size_t N>
struct [[gnu::packed]] FixedText {
    char chars[N];

    FixedText() = default;
    constexpr FixedText(std::string_view text) : chars{} { text.copy(chars, N - 1); }
    constexpr FixedText(const char* text) : FixedText(std::string_view(text)) {}
    constexpr FixedText& operator=(std::string_view text) { return *this = FixedText(text); }
    constexpr FixedText& operator=(const char* text) { return *this = FixedText(text); }

    constexpr std::string_view view() const
    {
        const std::string_view all(chars, N - 1);
        return all.substr(0, all.find('\0'));
    }
    constexpr operator std::string_view() const { return view(); }
    constexpr bool empty() const { return chars[0] == '\0'; }
    constexpr bool operator==(std::string_view text) const { return view() == text; }
};

/// A word of option or status bits, named by an enum whose values are the masks.
template <class Bit>
struct [[gnu::packed]] Flags {
    using Word = std::underlying_type_t<Bit>;
    Word word = 0;

    Flags() = default;
    constexpr Flags(Bit bit) : word(static_cast<Word>(bit)) {}
    constexpr Flags(std::initializer_list<Bit> bits) : word(0)
    {
        for (const Bit bit : bits)
            set(bit);
    }
    static constexpr Flags fromWord(Word bits) { return static_cast<Bit>(bits); }

    /// True when any of the bits is set.
    constexpr bool has(Flags bits) const { return (word & bits.word) != 0; }
    constexpr bool any() const { return word != 0; }
    constexpr void set(Flags bits, bool on = true)
    {
        word = static_cast<Word>(on ? word | bits.word : word & ~bits.word);
    }
    constexpr void clear(Flags bits) { set(bits, false); }

    constexpr Flags operator|(Flags other) const { return fromWord(static_cast<Word>(word | other.word)); }
    constexpr Flags operator&(Flags other) const { return fromWord(static_cast<Word>(word & other.word)); }
    constexpr bool operator==(const Flags&) const = default;
};

} // namespace qd
