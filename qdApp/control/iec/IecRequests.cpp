#include "control/iec/IecRequests.h"

#include "framework/Registers.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace qd::iec {
namespace {

enum class Direction : u8 { Read = 0, Write = 1 };

/// How one value type travels: the size of a value, the entry of a write, and the most entries served.
struct Layout {
    u32 valueSize;
    u32 writeEntry;
    u32 most;
};

std::optional<Layout> layoutOf(u8 type)
{
    switch (type) {
    case 3:
    case 5:
    case 11: return Layout{4, 8, 1024};
    case 6: return Layout{65, 69, 64};
    case 12:
    case 13:
    case 15: return Layout{8, 16, 512};
    default: return std::nullopt;
    }
}

RegAddr addressAt(ConstBytes request, size_t offset, u8 ownSlot)
{
    RegAddr address = load<RegAddr>(request, offset);
    if (address.app == ownApp)
        address.app = ownSlot;
    return address;
}

void readValue(u8 type, RegAddr address, Bytes to)
{
    switch (type) {
    case 3: store(to, regS32(address)); break;
    case 5: store(to, regFloat(address)); break;
    case 11: store(to, regU32(address)); break;
    case 12: store(to, regS64(address)); break;
    case 13: store(to, regU64(address)); break;
    case 15: store(to, regDouble(address)); break;
    case 6: {
        const std::string text = regString(address);
        std::fill(to.begin(), to.end(), u8{0});
        std::memcpy(to.data(), text.data(), std::min(text.size(), to.size() - 1));
        break;
    }
    }
}

void writeValue(u8 type, RegAddr address, ConstBytes from)
{
    switch (type) {
    case 3: writeRegS32(address, load<s32>(from)); break;
    case 5: writeRegFloat(address, load<float>(from)); break;
    case 11: writeRegU32(address, load<u32>(from)); break;
    case 12: writeRegS64(address, load<s64>(from)); break;
    case 13: writeRegU64(address, load<u64>(from)); break;
    case 15: writeRegDouble(address, load<double>(from)); break;
    case 6: {
        const char* const text = reinterpret_cast<const char*>(from.data());
        writeRegString(address, std::string_view(text, strnlen(text, from.size())));
        break;
    }
    }
}

} // namespace

std::vector<u8> serveRequest(ConstBytes request, u8 ownSlot)
{
    // The runtime waits for a reply to each request: one too short for its header is answered with the bytes it has
    // of one, the rest 0, and names no entry.
    std::vector<u8> head(sizeof(RequestHeader));
    std::copy_n(request.begin(), std::min(request.size(), head.size()), head.begin());
    RequestHeader header = load<RequestHeader>(head);
    const std::optional<Layout> layout = layoutOf(header.valueType);
    const auto direction = static_cast<Direction>(header.direction);
    if (!layout || (direction != Direction::Read && direction != Direction::Write))
        return head;

    const size_t room = request.size() - std::min(request.size(), sizeof header);
    if (direction == Direction::Read) {
        const u32 n = std::min<u32>({header.count, layout->most, static_cast<u32>(room / sizeof(RegAddr))});
        std::vector<u8> reply(sizeof header + size_t{n} * layout->valueSize);
        for (u32 i = 0; i < n; ++i) {
            const RegAddr address = addressAt(request, sizeof header + i * sizeof(RegAddr), ownSlot);
            readValue(header.valueType, address,
                      std::span(reply).subspan(sizeof header + size_t{i} * layout->valueSize, layout->valueSize));
        }
        header.count = static_cast<u16>(n);
        store(reply, header);
        return reply;
    }
    const u32 n = std::min<u32>({header.count, layout->most, static_cast<u32>(room / layout->writeEntry)});
    // The value of a 64-bit entry stands behind 4 bytes of padding.
    const u32 valueOffset = layout->writeEntry - layout->valueSize;
    // The runtime waits for the reply: each app that the values reach saves them once, before it goes.
    const SaveBeforeAnswer saving;
    for (u32 i = 0; i < n; ++i) {
        const size_t entry = sizeof header + size_t{i} * layout->writeEntry;
        writeValue(header.valueType, addressAt(request, entry, ownSlot),
                   request.subspan(entry + valueOffset, layout->valueSize));
    }
    return head;
}

} // namespace qd::iec
