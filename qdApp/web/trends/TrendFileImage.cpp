#include "platform/FileSystem.h"
#include "web/trends/TrendText.h"
#include "web/trends/TrendWeb.h"

/// \file
/// A definition file in memory: from its bytes and back, and the names that it may have.

namespace qd {

std::optional<TrendDefinitionImage> parseTrendDefinition(ConstBytes file, TrendFileSize size)
{
    if (file.size() < sizeof(TrendDefinitionFile))
        return std::nullopt;
    TrendDefinitionImage definition{load<TrendDefinitionFile>(file)};
    const u64 count = definition.head.settings.itemCount;
    const u64 room = (file.size() - sizeof(TrendDefinitionFile)) / sizeof(TrendItemDefinition);
    const bool fits = size == TrendFileSize::Exact
                          ? file.size() == sizeof(TrendDefinitionFile) + count * sizeof(TrendItemDefinition)
                          : room == count;
    if (!fits)
        return std::nullopt;
    definition.items.resize(count);
    for (size_t i = 0; i < count; ++i)
        definition.items[i] =
            load<TrendItemDefinition>(file, sizeof(TrendDefinitionFile) + i * sizeof(TrendItemDefinition));
    return definition;
}

std::vector<u8> trendDefinitionBytes(const TrendDefinitionImage& definition)
{
    std::vector<u8> file(sizeof(TrendDefinitionFile) + definition.items.size() * sizeof(TrendItemDefinition));
    size_t offset = store(file, definition.head);
    for (const TrendItemDefinition& item : definition.items)
        offset += store(file, item, offset);
    return file;
}

bool isTrendName(std::string_view name)
{
    // The pages trim what is typed, and show a name as HTML does, without blanks at its ends: a name with them would
    // name a file that no page can reach.
    return isPlainName(name) && name.size() <= longestTrendName && name.front() != ' ' && name.back() != ' ';
}

} // namespace qd
