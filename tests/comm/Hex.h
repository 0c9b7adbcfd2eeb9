/*
 * Builds byte vectors from hex or plain text for the tests, and compares bytes as hex text so that
 * a mismatch prints readably.
 */
#pragma once

#include "comm/modbus/Pdu.h"

namespace qd::test {

/// "01 03 00FF"; blanks mean nothing.
inline std::vector<u8> hex(std::string text)
{
    std::erase(text, ' ');
    std::vector<u8> bytes;
    // An odd last digit becomes a byte of its own: "123" gives 12 03.
    for (size_t i = 0; i < text.size(); i += 2)
        bytes.push_back(static_cast<u8>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

inline std::vector<u8> ascii(std::string_view text)
{
    return {text.begin(), text.end()};
}

inline std::vector<u8> joined(std::vector<u8> first, const std::vector<u8>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

} // namespace qd::test

#define EXPECT_HEX(bytes, expected) EXPECT_EQ(qd::hexEncode(bytes), qd::hexEncode(qd::test::hex(expected)))
