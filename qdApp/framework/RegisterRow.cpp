/*
 * Moves values between registers and the fields or functions behind them, converting between the
 * array's type and the type kept there. The builder methods only record what a row does; nothing
 * runs until a read or a write. A read takes the shortest of three ways: the row's own byte
 * function, a direct copy of the field, or a fetched and converted `Value`. A write passes the
 * filters, stores, and then runs effects, event and saving in a fixed order. Both return a byte
 * count, and 0 means refused.
 */
#include "framework/RegisterRow.h"

#include "framework/NumberTypes.h"
#include "qdCommon/Numbers.h"

#include <algorithm>
#include <cmath>

namespace qd {

using table::Value;

// Splits one running number into outer element and item. With `count` 4, element 9 is item 1 of
// outer element 2. The location is captured by copy, so the result does not depend on the one it
// was made from.
table::Location table::Location::spreadOver(u32 count, size_t stride) const
{
    return {[whole = *this, count, stride](RegisterOwner& owner, u32 element) {
        u8* const items = whole.find(owner, element / count);
        return items ? items + element % count * stride : nullptr;
    }};
}

// Text is cut one short of the buffer, which starts zeroed, so a terminator always remains. The
// zeroed rest also lets whole buffers be compared later.
Value Value::of(RegType type, ConstBytes bytes)
{
    if (type == RegTypeSTRING)
        bytes = bytesOfText(textIn(bytes).substr(0, regValueSize - 1));
    Value value{type};
    copyBytes(value.bytes, bytes.first(std::min(bytes.size(), regValueSize)));
    return value;
}

// If either type is not a number, neither lambda stores a result and the value keeps its old type.
// An invalid value therefore stays invalid through a conversion.
Value Value::to(RegType other) const
{
    Value result = *this;
    if (other != type)
        withNumberType(type, [&]<class From>(From) {
            withNumberType(other, [&]<class To>(To) {
                if constexpr (std::is_floating_point_v<From> && std::is_integral_v<To>)
                    result = from(truncateTo<To>(load<From>(bytes)));
                else
                    result = from(static_cast<To>(load<From>(bytes)));
            });
        });
    return result;
}

RegisterRow::RegisterRow(u32 firstIndex, u32 indexCount, std::string rowName)
    : first_(firstIndex), count_(indexCount), name_(std::move(rowName))
{
}

RegisterRow::RegisterRow(const RegisterRow&) = default;
RegisterRow::RegisterRow(RegisterRow&&) noexcept = default;
RegisterRow& RegisterRow::operator=(RegisterRow&&) noexcept = default;
RegisterRow::~RegisterRow() = default;

RegisterRow&& RegisterRow::atLocation(const table::Location& location, RegType type, size_t size, bool isFlag)
{
    field_ = location;
    fieldType_ = type;
    fieldSize_ = static_cast<u32>(size);
    fieldIsFlag_ = isFlag;
    return self();
}

RegisterRow&& RegisterRow::withMask(u32 mask)
{
    mask_ = mask;
    return self();
}

RegisterRow&& RegisterRow::readOnly()
{
    readOnly_ = true;
    return self();
}

RegisterRow&& RegisterRow::writeOnly()
{
    writeOnly_ = true;
    return self();
}

RegisterRow&& RegisterRow::finite()
{
    return addFilter([](RegisterOwner&, u32, Value& value) { return std::isfinite(value.as<double>()); });
}

RegisterRow&& RegisterRow::within(double lowest, double highest)
{
    return addFilter([=](RegisterOwner&, u32, Value& value) {
        const auto number = value.as<double>();
        return std::isfinite(number) && number >= lowest && number <= highest;
    });
}

RegisterRow&& RegisterRow::skipsSameValue()
{
    skipsSameValue_ = true;
    return self();
}

RegisterRow&& RegisterRow::clampedTo(double lowest, double highest)
{
    return addFilter([=](RegisterOwner&, u32, Value& value) {
        const auto number = value.as<double>();
        // The negated test also catches NaN, which then becomes `lowest`. For 0 to 10, 12 becomes
        // 10 and NaN becomes 0; a value in range keeps its exact bytes.
        if (!(number >= lowest && number <= highest))
            value = Value::from(number > highest ? highest : lowest).to(value.type);
        return true;
    });
}

RegisterRow&& RegisterRow::addFilter(Filter filter)
{
    filters_.push_back(std::move(filter));
    return self();
}

RegisterRow&& RegisterRow::withEvent(u32 event, u32 step, bool always)
{
    event_ = event;
    eventStep_ = step;
    logsAlways_ = always;
    return self();
}

RegisterRow&& RegisterRow::addEffect(When when, Effect effect)
{
    effects_.emplace_back(when, std::move(effect));
    return self();
}

RegisterRow&& RegisterRow::saves(bool on)
{
    saves_ = on;
    return self();
}

RegisterRow&& RegisterRow::unit(std::string text)
{
    unit_ = std::move(text);
    return self();
}

std::optional<u32> RegisterRow::event(u32 element) const
{
    // Code 100 with step 2 gives element 3 the code 106; step 0 gives the whole range one code.
    return event_ ? std::optional(*event_ + element * eventStep_) : std::nullopt;
}

bool RegisterRow::readable() const
{
    return !writeOnly_ && (readBytes_ || get_ || field_.block);
}

bool RegisterRow::writable() const
{
    return !readOnly_ && (writeBytes_ || set_ || field_.block);
}

Value RegisterRow::fetch(RegisterOwner& owner, u32 element) const
{
    // A getter wins over a field, so a row can store into a field and still compute what it shows.
    if (get_)
        return get_(owner, element);
    const u8* const field = field_.block ? field_.find(owner, element) : nullptr;
    if (!field)
        return {};
    // With mask 0x30, a field of 0x25 reads as 2. A mask of 0 stands for the whole field.
    if (mask_ != 0)
        return Value::from((load<u32>({field, fieldSize_}) & mask_) >> std::countr_zero(mask_));
    return Value::of(fieldType_, {field, fieldSize_});
}

bool RegisterRow::put(RegisterOwner& owner, u32 element, const Value& value) const
{
    if (set_)
        return set_(owner, element, value);
    // Relies on `writeValue` having refused an element that has no field.
    const Bytes field(field_.find(owner, element), fieldSize_);
    // A flag tests the whole number against zero, so 0.5 sets it instead of being truncated to 0.
    Value stored = fieldIsFlag_ ? Value::from(value.as<bool>()) : value.to(fieldType_);
    if (mask_ != 0)
        stored = Value::from((load<u32>(field) & ~mask_) | (value.as<u32>() << std::countr_zero(mask_) & mask_));
    // A field longer than the buffer is changed only in its first `regValueSize` bytes; text gets
    // its terminator within that part.
    const size_t length = std::min(field.size(), regValueSize);
    if (fieldType_ == RegTypeSTRING)
        stored.bytes[length - 1] = 0;
    copyBytes(field, ConstBytes(stored.bytes).first(length));
    return true;
}

u32 RegisterRow::read(RegisterOwner& owner, const Layout& layout, u32 element, Bytes to) const
{
    if (writeOnly_)
        return 0;
    if (readBytes_)
        return readBytes_(owner, element, to);
    if (field_.block && !get_ && mask_ == 0 && fieldType_ == layout.type && layout.type != RegTypeSTRING) {
        const u8* const field = field_.find(owner, element);
        return field ? copyBytes(to, {field, fieldSize_}) : 0;
    }

    Value value = fetch(owner, element);
    if (value.type != layout.type)
        value = value.to(layout.type);
    if (value.type == RegTypeInvalid)
        return 0;
    if (layout.type != RegTypeSTRING)
        return copyBytes(to, ConstBytes(value.bytes).first(std::min<size_t>(layout.size, regValueSize)));
    // Text that does not fit is refused, not cut: "abc" needs 4 bytes.
    const size_t length = textIn(value.bytes).size() + 1;
    if (length > to.size())
        return 0;
    copyBytes(to, ConstBytes(value.bytes).first(std::min(to.size(), regValueSize)));
    return length;
}

u32 RegisterRow::write(RegisterOwner& owner, const Layout& layout, u32 element, ConstBytes from) const
{
    if (!writable())
        return 0;
    if (!writeBytes_)
        return writeValue(owner, layout, element, from);
    // Filters, event, `thenBeforeLog` and `onChange` are passed over here, since no value is known
    // to compare.
    const u32 taken = writeBytes_(owner, element, from);
    if (taken != 0)
        finishWrite(owner, element, false);
    return taken;
}

u32 RegisterRow::writeValue(RegisterOwner& owner, const Layout& layout, u32 element, ConstBytes from) const
{
    const bool isText = layout.type == RegTypeSTRING;
    if (!isText && (from.size() < layout.size || layout.size > regValueSize))
        return 0;
    if (field_.block && !field_.find(owner, element))
        return 0;
    Value value = Value::of(layout.type, isText ? from : from.first(layout.size));
    // Counted before the filters, so the answer tells what was consumed even if a filter changes
    // the value.
    const u32 taken = isText ? textIn(value.bytes).size() + 1 : layout.size;

    // Each filter sees what the ones before it left, and a refusal comes before anything is
    // stored.
    for (const Filter& filter : filters_)
        if (!filter(owner, element, value))
            return 0;
    if (skipsSameValue_ && fetch(owner, element).to(layout.type).bytes == value.bytes)
        return taken;

    const bool watched = event_ || !effects_.empty();
    const Value before = watched ? fetch(owner, element).to(layout.type) : Value{};
    if (!put(owner, element, value))
        return 0;
    // These run before the value is read back, so their changes count towards `changed` too.
    for (const auto& [when, effect] : effects_)
        if (when == When::Stored)
            effect(owner, element);

    // A command has no value to read back: its event goes from 0 to what was written.
    const Value readBack = watched ? fetch(owner, element).to(layout.type) : Value{};
    const Value& after = readBack.type == RegTypeInvalid ? value : readBack;
    // For a command, writing 0 counts as no change, so only `logsAlways` records it.
    const bool changed = before.bytes != after.bytes;
    // The spans point into local values and hold only during this call; an owner that keeps them
    // must copy.
    if (event_ && (changed || logsAlways_))
        owner.OnLoggedChange({layout.array, first_ + element, *event(element), name_, layout.type,
                              ConstBytes(before.bytes).first(layout.size), ConstBytes(after.bytes).first(layout.size)});
    finishWrite(owner, element, changed);
    return taken;
}

void RegisterRow::finishWrite(RegisterOwner& owner, u32 element, bool changed) const
{
    // One pass over both kinds keeps `then` and `onChange` in the order given.
    for (const auto& [when, effect] : effects_)
        if (when == When::Written || (when == When::Changed && changed))
            effect(owner, element);
    if (saves_.value_or(false))
        owner.OnSettingWritten();
    // Rows live as long as the program; the owner is kept alive by whoever wrote.
    for (const auto& [when, effect] : effects_)
        if (when == When::Unlocked)
            owner.defer([&owner, &effect = effect, element] { effect(owner, element); });
}

} // namespace qd
