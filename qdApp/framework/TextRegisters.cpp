#include "framework/TextRegisters.h"

#include <algorithm>

namespace qd::texts {

u32 putText(Bytes to, std::optional<std::string_view> text, TextCount count)
{
    if (!text)
        return 0;
    const RegText padded(*text);
    const size_t length = padded.view().size();
    if (copyBytes(to, bytesOf(padded).first(count == bareLength ? length + 1 : count)) == 0)
        return 0;
    return count == bareLength ? static_cast<u32>(length) : count;
}

u32 textTaken(ConstBytes from, TextCount count)
{
    return static_cast<u32>(count == bareLength ? textIn(from).size() : std::min<size_t>(count, from.size()));
}

} // namespace qd::texts
