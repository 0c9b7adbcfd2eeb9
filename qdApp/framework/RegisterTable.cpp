#include "framework/RegisterTable.h"

#include <algorithm>
#include <fmt/core.h>
#include <stdexcept>

namespace qd {

RegisterRow reg(u32 index, std::string name)
{
    return {index, 1, std::move(name)};
}

RegisterRow regs(u32 first, u32 count, std::string name)
{
    return {first, count, std::move(name)};
}

RegisterRow anyReg(std::string name)
{
    constexpr u32 indexCount = 0x10000;
    return {0, indexCount, std::move(name)};
}

RegisterArray::RegisterArray(u32 number, std::string name, RegType type, u32 elementSize, std::vector<RegisterRow> rows)
    : layout_{number, type, elementSize}, reportedType_(type), name_(std::move(name)), rows_(std::move(rows))
{
    std::ranges::sort(rows_, {}, &RegisterRow::first_);
    const auto overlap = std::ranges::adjacent_find(
        rows_, [](const RegisterRow& a, const RegisterRow& b) { return a.first_ + a.count_ > b.first_; });
    if (overlap != rows_.end())
        throw std::logic_error(fmt::format("register {}.{} is declared twice", number, overlap[1].first_));
    for (const RegisterRow& row : rows_)
        spans_.emplace_back(row.first_, row.count_);
}

RegisterArray::RegisterArray(const RegisterArray&) = default;
RegisterArray::RegisterArray(RegisterArray&&) noexcept = default;
RegisterArray::~RegisterArray() = default;

RegisterArray&& RegisterArray::saves()
{
    for (RegisterRow& row : rows_)
        row.saves_ = row.saves_.value_or(true);
    return std::move(*this);
}

RegisterArray&& RegisterArray::extending()
{
    extending_ = true;
    return std::move(*this);
}

RegisterArray&& RegisterArray::reportedAs(RegType type)
{
    reportedType_ = type;
    return std::move(*this);
}

RegisterArray&& RegisterArray::renumbered(u32 number)
{
    layout_.array = number;
    return std::move(*this);
}

u32 RegisterArray::sizeIn(RegisterOwner& owner) const
{
    return sizeOf_ ? sizeOf_(owner) : regTypeWidth(typeIn(owner));
}

const RegisterRow* RegisterArray::find(u32 index) const
{
    const auto next = std::ranges::upper_bound(spans_, index, {}, &std::pair<u32, u32>::first);
    if (next != spans_.begin() && index - next[-1].first < next[-1].second)
        return &rows_[static_cast<size_t>(next - spans_.begin()) - 1];
    return base_ ? base_->find(index) : nullptr;
}

std::vector<const RegisterRow*> RegisterArray::rows() const
{
    auto all = base_ ? base_->rows() : std::vector<const RegisterRow*>();
    std::erase_if(all, [this](const RegisterRow* row) {
        return find(row->first_) != row && find(row->first_ + row->count_ - 1) != row;
    });
    for (const RegisterRow& row : rows_)
        all.push_back(&row);
    std::ranges::stable_sort(all, {}, &RegisterRow::first_);
    return all;
}

u32 RegisterArray::read(RegisterOwner& owner, u32 index, Bytes to) const
{
    const RegisterRow* const row = find(index);
    return row ? readRow(owner, *row, index, to) : 0;
}

u32 RegisterArray::readRow(RegisterOwner& owner, const RegisterRow& row, u32 index, Bytes to) const
{
    return row.read(owner, layout_, index - row.first_, to);
}

u32 RegisterArray::write(RegisterOwner& owner, u32 index, ConstBytes from) const
{
    const RegisterRow* const row = find(index);
    return row ? row->write(owner, layout_, index - row->first_, from) : 0;
}

u32 RegisterArray::readRun(RegisterOwner& owner, u32 first, u32 count, u32 width, Bytes to) const
{
    count = std::min<u32>(count, static_cast<u32>(to.size() / std::max<u32>(width, 1)));
    u32 done = 0;
    while (done < count) {
        const u32 index = first + done;
        const RegisterRow* const row = find(index);
        if (!row || row->writeOnly_)
            break;
        Bytes rest = to.subspan(size_t{done} * width);
        if (row->readRun_) {
            const u32 inRow = std::min(count - done, row->first_ + row->count_ - index);
            if (const u32 read = row->readRun_(owner, index - row->first_, inRow, width, rest)) {
                done += read;
                continue;
            }
        }
        RegValueBuffer value{};
        if (row->read(owner, layout_, index - row->first_, value) == 0)
            break;
        copyBytes(rest.first(width), ConstBytes(value).first(std::min<size_t>(width, regValueSize)));
        ++done;
    }
    return done;
}

RegisterMap::RegisterMap(const RegisterMap& base, std::vector<RegisterArray> arrays) : RegisterMap(base)
{
    for (RegisterArray& array : arrays) {
        if (array.number() >= arrayCount)
            throw std::logic_error(fmt::format("there is no register array {}", array.number()));
        auto& entry = arrays_[array.number()];
        if (array.extending_)
            array.base_ = entry;
        entry = std::make_shared<const RegisterArray>(std::move(array));
    }
}

u32 RegisterMap::read(RegisterOwner& owner, u32 array, u32 index, Bytes to) const
{
    const RegisterArray* const found = find(array);
    return found ? found->read(owner, index, to) : 0;
}

u32 RegisterMap::write(RegisterOwner& owner, u32 array, u32 index, ConstBytes from) const
{
    const RegisterArray* const found = find(array);
    const u32 taken = found ? found->write(owner, index, from) : 0;
    if (taken == 0)
        return 0;
    for (const auto& effect : everyWrite_)
        effect(owner);
    for (const auto& effect : everyWriteUnlocked_)
        owner.defer([&owner, &effect] { effect(owner); });
    return taken;
}

u32 RegisterMap::readRun(RegisterOwner& owner, u32 array, u32 first, u32 count, u32 width, Bytes to) const
{
    const RegisterArray* const found = find(array);
    return found ? found->readRun(owner, first, count, width, to) : 0;
}

} // namespace qd
