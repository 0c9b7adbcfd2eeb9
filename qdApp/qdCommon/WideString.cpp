#include "qdCommon/WideString.h"

#include <algorithm>

namespace qd {

namespace {

constexpr char16_t lastNarrowCharacter = 0xFF;
constexpr char16_t caseDistance = u'a' - u'A';

bool isCapital(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'À' && c <= u'Þ' && c != u'×');
}

char16_t wideLower(char16_t c)
{
    return isCapital(c) ? static_cast<char16_t>(c + caseDistance) : c;
}

char16_t wideUpper(char16_t c)
{
    const auto capital = static_cast<char16_t>(c - caseDistance);
    return isCapital(capital) ? capital : c;
}

std::u16string mapped(std::u16string_view text, char16_t (*map)(char16_t))
{
    std::u16string result(text);
    std::ranges::transform(result, result.begin(), map);
    return result;
}

size_t notNegative(int value)
{
    return static_cast<size_t>(std::max(value, 0));
}

int indexOrNone(size_t position)
{
    return position == std::u16string_view::npos ? -1 : static_cast<int>(position);
}

} // namespace

std::u16string mbToWide(std::string_view narrow)
{
    std::u16string wide(narrow.size(), 0);
    std::ranges::transform(narrow, wide.begin(), [](unsigned char c) { return static_cast<char16_t>(c); });
    return wide;
}

std::string wideToNarrow(std::u16string_view wide)
{
    std::string narrow(wide.size(), 0);
    std::ranges::transform(wide, narrow.begin(),
                           [](char16_t c) { return c <= lastNarrowCharacter ? static_cast<char>(c) : '?'; });
    return narrow;
}

void CWideString::AssignCopy(std::u16string text)
{
    if (text.empty() || text.size() > maxLength)
        Empty();
    else
        characters_ = std::make_shared<const std::u16string>(std::move(text));
}

CWideString& CWideString::operator+=(std::u16string_view text)
{
    if (!text.empty())
        AssignCopy(std::u16string(View()).append(text));
    return *this;
}

int CWideString::Find(char16_t character, int start) const
{
    return indexOrNone(View().find(character, notNegative(start)));
}

int CWideString::Find(std::u16string_view text, int start) const
{
    return indexOrNone(View().find(text, notNegative(start)));
}

int CWideString::FindOneOf(std::u16string_view set) const
{
    return indexOrNone(View().find_first_of(set));
}

int CWideString::ReverseFind(char16_t character) const
{
    return indexOrNone(View().rfind(character));
}

int CWideString::Insert(int index, char16_t character)
{
    AssignCopy(std::u16string(View()).insert(std::clamp(index, 0, GetLength()), 1, character));
    return GetLength();
}

int CWideString::Delete(int index, int count)
{
    const int before = GetLength();
    if (count > 0 && index < before)
        AssignCopy(std::u16string(View()).erase(notNegative(index), notNegative(count)));
    return before;
}

int CWideString::Replace(std::u16string_view from, std::u16string_view to)
{
    std::u16string result;
    std::u16string_view rest = View();
    int count = 0;
    for (size_t at; !from.empty() && (at = rest.find(from)) != std::u16string_view::npos; ++count) {
        if (result.size() <= maxLength)
            result.append(rest.substr(0, at)).append(to);
        rest.remove_prefix(at + from.size());
    }
    if (count > 0)
        AssignCopy(std::move(result.append(rest)));
    return count;
}

void CWideString::MakeUpper()
{
    AssignCopy(mapped(View(), wideUpper));
}

void CWideString::MakeLower()
{
    AssignCopy(mapped(View(), wideLower));
}

void CWideString::TrimLeft(std::u16string_view set)
{
    *this = Mid(static_cast<int>(std::min(View().find_first_not_of(set), View().size())));
}

void CWideString::TrimRight(std::u16string_view set)
{
    *this = Left(indexOrNone(View().find_last_not_of(set)) + 1);
}

CWideString CWideString::Mid(int first, int count) const
{
    if (first <= 0 && count >= GetLength())
        return *this;
    return View().substr(std::clamp(first, 0, GetLength()), notNegative(count));
}

CWideString CWideString::Right(int count) const
{
    return Mid(GetLength() - std::max(count, 0));
}

std::string narrowDupLeft64(const CWideString& text)
{
    return text.Left(64).ToNarrow();
}

int compareWideIgnoreCase(const CWideString& a, const CWideString& b)
{
    return mapped(a, wideLower).compare(mapped(b, wideLower));
}

} // namespace qd
