#include "platform/Bytes.h"
#include "qdCommon/WideString.h"

#include <algorithm>
#include <cstdlib>
#include <fmt/printf.h>

namespace qd {

namespace {

using Argument = CWideString::FormatArgument;

/// One conversion: what stands between a '%' and its letter, and the letter.
struct Conversion {
    std::string flags;
    int width = 0;
    int precision = -1;
    bool is64Bit = false;
    char16_t letter = 0;

    std::string narrowFormat() const
    {
        return fmt::format("%{}{}{}{}", flags, width > 0 ? std::to_string(width) : "",
                           precision >= 0 ? fmt::format(".{}", precision) : "", static_cast<char>(letter));
    }
};

class Formatter {
public:
    Formatter(std::u16string_view format, std::span<const Argument> arguments) : rest_(format), arguments_(arguments) {}

    std::u16string run()
    {
        std::u16string result;
        while (!rest_.empty() && result.size() <= CWideString::maxLength) {
            if (take(u"%"))
                result += convert(takeConversion());
            else
                result += takeCharacter();
        }
        return result;
    }

private:
    /// Enough to make the text too long, and no more.
    static constexpr long long maxNumber = CWideString::maxLength + 1;

    bool nextIsOneOf(std::u16string_view set) const { return rest_.substr(0, 1).find_first_of(set) == 0; }

    bool take(std::u16string_view prefix)
    {
        const bool found = rest_.starts_with(prefix);
        rest_.remove_prefix(found ? prefix.size() : 0);
        return found;
    }

    char16_t takeCharacter()
    {
        const char16_t character = rest_.empty() ? 0 : rest_.front();
        rest_.remove_prefix(rest_.empty() ? 0 : 1);
        return character;
    }

    Argument takeArgument() { return used_ < arguments_.size() ? arguments_[used_++] : Argument(0); }

    int takeNumber()
    {
        if (take(u"*"))
            return static_cast<int>(std::clamp(takeArgument().integer, -maxNumber, maxNumber));
        long long number = 0;
        while (nextIsOneOf(u"0123456789"))
            number = std::min(number * 10 + (takeCharacter() - u'0'), maxNumber);
        return static_cast<int>(number);
    }

    Conversion takeConversion()
    {
        Conversion conversion;
        while (nextIsOneOf(u"#-+0 "))
            conversion.flags += static_cast<char>(takeCharacter());
        const int width = takeNumber();
        conversion.width = std::abs(width);
        if (width < 0)
            conversion.flags += '-';
        if (take(u"."))
            conversion.precision = takeNumber();
        conversion.is64Bit = take(u"I64") || take(u"ll");
        while (nextIsOneOf(u"hlFNL"))
            takeCharacter();
        conversion.letter = takeCharacter();
        return conversion;
    }

    static std::u16string padded(std::u16string_view text, const Conversion& conversion)
    {
        std::u16string result(text.substr(0, static_cast<size_t>(conversion.precision)));
        const size_t blanks = std::max<size_t>(conversion.width, result.size()) - result.size();
        const bool toLeft = conversion.flags.find('-') != std::string::npos;
        return result.insert(toLeft ? result.size() : 0, blanks, u' ');
    }

    std::u16string convert(const Conversion& conversion)
    {
        const auto isOneOf = [&](std::u16string_view letters) {
            return letters.find(conversion.letter) != letters.npos;
        };
        const auto print = [&](auto number) { return mbToWide(fmt::sprintf(conversion.narrowFormat(), number)); };
        if (isOneOf(u"%"))
            return u"%";
        const Argument argument = takeArgument();
        if (isOneOf(u"sS"))
            return padded(argument.text, conversion);
        if (isOneOf(u"cC")) // a plain char may be negative
            return padded(std::u16string(1, argument.integer & (argument.integer < 0 ? 0xFF : 0xFFFF)), conversion);
        if (isOneOf(u"di"))
            return conversion.is64Bit ? print(argument.integer) : print(static_cast<s32>(argument.integer));
        if (isOneOf(u"uxXo"))
            return conversion.is64Bit ? print(static_cast<u64>(argument.integer))
                                      : print(static_cast<u32>(argument.integer));
        return isOneOf(u"eEfgG") ? print(argument.real) : u"";
    }

    std::u16string_view rest_;
    std::span<const Argument> arguments_;
    size_t used_ = 0;
};

} // namespace

void CWideString::FormatV(std::u16string_view format, std::initializer_list<FormatArgument> arguments)
{
    AssignCopy(Formatter(format, arguments).run());
}

} // namespace qd
