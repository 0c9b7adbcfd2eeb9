#include "comm/HoldingArray.h"

#include <algorithm>

namespace qd {

bool HoldingArray::canHold(RegType type)
{
    return regTypeWidth(type) > 0 && type != RegTypeBLOCK;
}

void HoldingArray::resize(u16 count)
{
    definition.count = count;
    values_.resize(count * width());
    descriptions_.erase(descriptions_.lower_bound(count), descriptions_.end());
}

void HoldingArray::changeType(u8 type)
{
    if (type == definition.type)
        return;
    definition.type = type;
    values_.assign(definition.count * width(), 0);
}

u32 HoldingArray::read(u32 index, Bytes to) const
{
    return index < definition.count ? copyBytes(to, ConstBytes(values_).subspan(index * width(), width())) : 0;
}

u32 HoldingArray::readRun(u32 first, u32 count, u32 width, Bytes to) const
{
    if (width != this->width() || type() == RegTypeSTRING || first >= definition.count)
        return 0;
    count = std::min({count, definition.count - first, static_cast<u32>(to.size() / width)});
    copyBytes(to, ConstBytes(values_).subspan(size_t{first} * width, size_t{count} * width));
    return count;
}

u32 HoldingArray::write(u32 index, ConstBytes from, bool& changed)
{
    RegText text;
    if (type() == RegTypeSTRING) {
        text = textIn(from);
        from = bytesOf(text);
    }
    if (index >= definition.count || from.size() < width())
        return 0;
    const Bytes element = Bytes(values_).subspan(index * width(), width());
    changed = !std::ranges::equal(element, from.first(width()));
    return copyBytes(element, from.first(width()));
}

std::optional<RegText> HoldingArray::description(u32 index) const
{
    if (index >= definition.count)
        return std::nullopt;
    const auto found = descriptions_.find(index);
    return found == descriptions_.end() ? RegText{} : found->second;
}

bool HoldingArray::describe(u32 index, std::string_view text)
{
    if (index >= definition.count)
        return false;
    if (text.empty())
        descriptions_.erase(index);
    else
        descriptions_[index] = text;
    return true;
}

std::vector<u8> HoldingArray::toBytes() const
{
    std::vector<u8> bytes;
    const auto append = [&](ConstBytes more) { bytes.insert(bytes.end(), more.begin(), more.end()); };
    append(bytesOf(definition));
    if (!definition.isVolatile)
        append(values_);
    for (const auto& [index, text] : descriptions_)
        append(bytesOf(StoredDescription{index, text}));
    return bytes;
}

std::optional<HoldingArray> HoldingArray::fromBytes(ConstBytes bytes)
{
    HoldingArray array;
    array.definition = load<Definition>(bytes);
    const size_t valueBytes = array.definition.isVolatile ? 0 : array.definition.count * array.width();
    if (!canHold(array.type()) || bytes.size() < sizeof(Definition) + valueBytes)
        return std::nullopt;
    array.resize(array.definition.count);
    copyBytes(array.values_, bytes.subspan(sizeof(Definition), valueBytes));
    for (bytes = bytes.subspan(sizeof(Definition) + valueBytes); bytes.size() >= sizeof(StoredDescription);
         bytes = bytes.subspan(sizeof(StoredDescription))) {
        const auto stored = load<StoredDescription>(bytes);
        array.describe(stored.index, stored.text);
    }
    return array;
}

} // namespace qd
