#pragma once

#include "qdCommon/RegAddr.h"

#include <optional>
#include <vector>

/// \file
/// The form that map and request files share: a head, then register addresses.

namespace qd {

/// Nothing when the file is too short for them.
inline std::optional<std::vector<RegAddr>> addressesBehind(size_t headSize, ConstBytes file, size_t count)
{
    if (file.size() < headSize + count * sizeof(RegAddr))
        return std::nullopt;
    std::vector<RegAddr> list(count);
    for (size_t i = 0; i < count; ++i)
        list[i] = load<RegAddr>(file, headSize + i * sizeof(RegAddr));
    return list;
}

inline std::vector<u8> withAddresses(ConstBytes head, std::span<const RegAddr> list)
{
    std::vector<u8> file(head.begin(), head.end());
    for (const RegAddr& address : list)
        file.insert(file.end(), bytesOf(address).begin(), bytesOf(address).end());
    return file;
}

} // namespace qd
