#pragma once

#include "framework/RegisterRow.h"

/// \file
/// Rows for texts whose transfers report the byte counts that host software knows: a field's size for some, the bare
/// length for others. An ordinary text row reports the length with the zero.

namespace qd::texts {

/// The count to report: that many bytes, or with `bareLength` the characters without their zero.
using TextCount = u32;
constexpr TextCount bareLength = 0;

/// The text and zeros up to the count. Nothing when that does not fit.
u32 putText(Bytes to, std::optional<std::string_view> text, TextCount count);
u32 textTaken(ConstBytes from, TextCount count);

/// For `readsBytes`: `get(app)` or `get(app, element)` returns the text, or an empty optional to refuse.
template <class F>
auto gives(F get, TextCount count)
{
    return
        [=](RegisterOwner& app, u32 element, Bytes to) { return putText(to, table::call(get, app, element), count); };
}

template <size_t N>
auto gives(const Place<FixedText<N>>& field, TextCount count = N)
{
    return [=](RegisterOwner& app, u32 element, Bytes to) {
        const auto* const text = reinterpret_cast<const FixedText<N>*>(field.location.find(app, element));
        return text ? putText(to, text->view(), count) : 0;
    };
}

/// For `writesBytes`: `set(app, text)` or `set(app, element, text)` returns nothing, or false to refuse.
template <class F>
auto takes(F set, TextCount count)
{
    return [=](RegisterOwner& app, u32 element, ConstBytes from) -> u32 {
        const std::string_view text = textIn(from).substr(0, regValueSize - 1);
        if constexpr (std::is_void_v<typename table::Signature<F>::Result>)
            table::call(set, app, element, text);
        else if (!table::call(set, app, element, text))
            return 0;
        return textTaken(from, count);
    };
}

/// A stored text that moves as its whole field: a read gives all N bytes, a write takes up to N and keeps what fits
/// before the field's last byte.
template <size_t N>
RegisterRow wholeText(RegisterRow row, const Place<FixedText<N>>& field)
{
    const auto write = [field](RegisterOwner& app, u32 element, ConstBytes from) -> u32 {
        auto* const text = reinterpret_cast<FixedText<N>*>(field.location.find(app, element));
        if (!text)
            return 0;
        *text = textIn(from);
        return textTaken(from, N);
    };
    return row.at(field).readsBytes(gives(field)).writesBytes(write);
}

} // namespace qd::texts
