#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

namespace qd {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using s8 = std::int8_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
using s64 = std::int64_t;

using Bytes = std::span<u8>;
using ConstBytes = std::span<const u8>;

static_assert(std::endian::native == std::endian::little, "stored blocks are structs, and files are little-endian");

/// A value that means the same as its bytes: a number, or a block of numbers and fixed texts.
template <class T>
concept Stored =
    std::is_trivially_copyable_v<T> && !std::is_pointer_v<T> && !std::is_same_v<std::remove_cv_t<T>, Bytes> &&
    !std::is_same_v<std::remove_cv_t<T>, ConstBytes> && !std::is_same_v<std::remove_cv_t<T>, std::string_view>;

template <Stored T>
ConstBytes bytesOf(const T& value)
{
    return {reinterpret_cast<const u8*>(&value), sizeof value};
}

template <Stored T>
Bytes writableBytesOf(T& value)
{
    return {reinterpret_cast<u8*>(&value), sizeof value};
}

inline ConstBytes bytesOfText(std::string_view text)
{
    return {reinterpret_cast<const u8*>(text.data()), text.size()};
}

/// The characters before the first zero, or all of them when there is none.
inline std::string_view textIn(ConstBytes bytes)
{
    const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return all.substr(0, all.find('\0'));
}

/// Copies all of `from`, or nothing when it does not fit. Returns the bytes copied.
inline size_t copyBytes(Bytes to, ConstBytes from)
{
    if (from.empty() || from.size() > to.size())
        return 0;
    std::memmove(to.data(), from.data(), from.size());
    return from.size();
}

/// The value at `offset`, at any alignment. Bytes that `from` does not have count as zero.
template <Stored T>
T load(ConstBytes from, size_t offset = 0)
{
    struct {
        u8 bytes[sizeof(T)];
    } raw{};
    if (offset < from.size()) {
        if (from.size() - offset >= sizeof(T))
            std::memcpy(raw.bytes, from.data() + offset, sizeof(T));
        else
            std::memcpy(raw.bytes, from.data() + offset, from.size() - offset);
    }
    if constexpr (std::is_same_v<T, bool>)
        return raw.bytes[0] != 0;
    else
        return std::bit_cast<T>(raw);
}

/// Puts the value at `offset`, at any alignment. Returns its size, or 0 when it does not fit.
template <Stored T>
size_t store(Bytes to, const T& value, size_t offset = 0)
{
    return offset <= to.size() ? copyBytes(to.subspan(offset), bytesOf(value)) : 0;
}

} // namespace qd
