#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace qd {

/// The device's code page is Latin-1. A character that it lacks becomes '?'.
std::u16string mbToWide(std::string_view narrow);
std::string wideToNarrow(std::u16string_view wide);

/// A text of 16-bit characters. Copies share their characters until one of them changes, so different objects may be
/// used by different threads. An operation whose result would be longer than `maxLength` leaves the text empty.
/// Searches answer an index, or -1. Negative indexes and counts count as 0.
class CWideString {
public:
    static constexpr int maxLength = 16384;

    CWideString() = default;
    CWideString(std::u16string_view text) { AssignCopy(std::u16string(text)); }
    CWideString(const char16_t* text) : CWideString(std::u16string_view(text ? text : u"")) {}
    explicit CWideString(std::string_view narrow) { AssignCopy(mbToWide(narrow)); }
    CWideString(const char* narrow) : CWideString(std::string_view(narrow ? narrow : "")) {}

    /// Followed by a zero, and valid until this object changes.
    std::u16string_view View() const { return characters_ ? *characters_ : std::u16string_view(u""); }
    operator std::u16string_view() const { return View(); }
    std::string ToNarrow() const { return wideToNarrow(View()); }
    int GetLength() const { return static_cast<int>(View().size()); }
    bool IsEmpty() const { return !characters_; }
    void Empty() { characters_.reset(); }

    CWideString& operator+=(std::u16string_view text);
    CWideString& operator+=(char16_t character) { return *this += {&character, 1}; }
    friend CWideString operator+(CWideString left, const CWideString& right) { return left += right; }
    friend CWideString operator+(CWideString left, char16_t right) { return left += right; }

    int Find(char16_t character, int start = 0) const;
    int Find(std::u16string_view text, int start = 0) const;
    int FindOneOf(std::u16string_view set) const;
    int ReverseFind(char16_t character) const;

    /// Returns the new length.
    int Insert(int index, char16_t character);
    /// Returns the length before.
    int Delete(int index, int count = 1);
    /// From left to right, without overlap. Returns how many were replaced.
    int Replace(std::u16string_view from, std::u16string_view to);
    void MakeUpper();
    void MakeLower();
    void TrimLeft(std::u16string_view set = whiteSpace_);
    void TrimRight(std::u16string_view set = whiteSpace_);

    CWideString Mid(int first, int count = maxLength) const;
    CWideString Left(int count) const { return Mid(0, count); }
    CWideString Right(int count) const;

    /// Like printf. An argument's own type says how wide it is, so %s, %S, %hs and %ls all take any text, and no
    /// format can make it read what it was not given.
    template <class... Arguments>
    void Format(std::u16string_view format, const Arguments&... arguments)
    {
        FormatV(format, {FormatArgument(arguments)...});
    }

    struct FormatArgument;
    void FormatV(std::u16string_view format, std::initializer_list<FormatArgument> arguments);

private:
    static constexpr std::u16string_view whiteSpace_ = u" \t\n\v\f\r";

    void AssignCopy(std::u16string text);

    std::shared_ptr<const std::u16string> characters_; ///< none for the empty text
};

struct CWideString::FormatArgument {
    template <class T>
    explicit FormatArgument(const T& value)
    {
        if constexpr (std::is_integral_v<T>) {
            integer = static_cast<long long>(value);
            real = static_cast<double>(value);
        } else if constexpr (std::is_floating_point_v<T>) {
            real = value;
        } else {
            text = CWideString(value);
        }
    }

    long long integer = 0;
    double real = 0;
    CWideString text;
};

/// The narrow form, cut to the 64 characters that a text register holds.
std::string narrowDupLeft64(const CWideString& text);

/// Below, at or above zero as `a` sorts before, with or after `b`.
int compareWideIgnoreCase(const CWideString& a, const CWideString& b);

} // namespace qd
