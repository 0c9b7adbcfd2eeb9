#include "control/operations/Family.h"

#include "qdCommon/Files.h"

#include <algorithm>

namespace qd::operations {

const FamilyFacts& factsOf(FamilyKind kind)
{
    static constexpr FamilyFacts facts[familyCount] = {
        {"Period", 4, 0},  {"Math", 1, 1},  {"Bit", 2, 2},    {"Compare", 3, 3}, {"Array", 5, 4},   {"Select", 6, 10},
        {"Lag", 7, 12},    {"Lead", 8, 14}, {"Dead", 9, 16},  {"Ramp", 10, 18},  {"Pulse", 11, 20}, {"Limit", 12, 22},
        {"Scale", 13, 24}, {"Pid", 14, 26}, {"Play", 15, 28}, {"Latch", 16, 30},
    };
    return facts[static_cast<u8>(kind)];
}

std::string OperationTable::path() const
{
    return app_.MakeAppPath(std::string(factsOf(kind_).name) + ".cfg");
}

std::vector<u8> OperationTable::resizeFile(u32 kept, u32 count, ConstBytes blank) const
{
    if (count == 0) {
        fileDelete(path());
        return {};
    }
    const auto stored = fileReadAll(path());
    std::vector<u8> content = stored.value_or(std::vector<u8>());
    const size_t keptBytes = std::min<size_t>(content.size(), offsetOf(std::min(kept, count)));
    content.resize(keptBytes);
    content.resize(offsetOf(count));

    const auto version = static_cast<u16>(app_.GetVersion() | factsOf(kind_).number << 8);
    store(content, FamilyFileHeader{app_.GetType(), version, 0});
    for (u32 number = 0; number < count; ++number)
        if (offsetOf(number) >= keptBytes)
            copyBytes(Bytes(content).subspan(offsetOf(number)), blank);

    const bool unreadable = !stored && fileExists(path());
    if (content != stored && !unreadable)
        fileReplace(path(), content);
    return content;
}

void OperationTable::save(u32 number, u32 offset, ConstBytes bytes) const
{
    fileWriteTo(path(), bytes, offsetOf(number) + offset);
}

RegText OperationTable::description(u32 number) const
{
    RegText text{};
    fileReadFrom(path(), writableBytesOf(text), offsetOf(number) + descriptionAt_);
    return text.view();
}

} // namespace qd::operations
