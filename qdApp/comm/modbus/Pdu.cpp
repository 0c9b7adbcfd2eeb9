#include "comm/modbus/Pdu.h"

#include <algorithm>

namespace qd {

void copyReversed(Bytes to, ConstBytes from)
{
    if (from.size() <= to.size())
        std::ranges::reverse_copy(from, to.begin());
}

std::string hexEncode(ConstBytes bytes)
{
    constexpr std::string_view digits = "0123456789ABCDEF";
    std::string text;
    for (const u8 byte : bytes) {
        text += digits[byte / 16];
        text += digits[byte % 16];
    }
    return text;
}

} // namespace qd
