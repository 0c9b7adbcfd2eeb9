#pragma once

#include "framework/RegisterRow.h"

#include <memory>
#include <utility>

/// \file
/// A register is declared once, in a table that a field engineer could read, and type, size, bounds, change events,
/// saving and the register pages all follow from that row:
///
///     const RegisterMap& Caga3App::Registers() const
///     {
///         static const RegisterMap map(CtubeApp::Registers(), {Floats(), Inputs().extending()});
///         return map;
///     }
///
///     RegisterArray Caga3App::Floats() // static
///     {
///         const auto settings = place(&Caga3App::settings_);
///         return registerArray<float>(7, "Orifice values", {
///             reg(8, "Bore diameter", settings[&Aga3Settings::bore]).unit("in")
///                 .logs(TubeEvent::OrificeDiameter).then(&Caga3App::Recalculate),
///             reg(19, "Flow rate").reads(&Caga3App::FlowRate),
///             regs(20, 4, "Limits", settings[&Aga3Settings::limits].each()).within(0, 1000),
///         }).saves();
///     }
///
/// Include this only where tables are built; an app's own header needs no more than the declarations in BaseApp.h.

namespace qd {

/// The registers of one array, which share a type and a size.
class RegisterArray {
public:
    /// Throws std::logic_error when two rows claim the same index.
    RegisterArray(u32 number, std::string name, RegType type, u32 elementSize, std::vector<RegisterRow> rows);
    RegisterArray(const RegisterArray&);
    RegisterArray(RegisterArray&&) noexcept;
    ~RegisterArray();

    /// Every row `saves`, unless it says otherwise.
    RegisterArray&& saves();
    /// Indexes without a row here are served by the base class's array of the same number, which is otherwise hidden.
    RegisterArray&& extending();
    /// The array reports another type code, as BOOL for bytes. Its values are still handled as declared.
    RegisterArray&& reportedAs(RegType type);
    /// The type is configured: `typeOf(app)` gives it, under the app's lock. The rows move bytes themselves.
    template <class F>
    RegisterArray&& typedBy(F typeOf)
    {
        typeOf_ = [typeOf](RegisterOwner& owner) { return table::call(typeOf, owner, 0); };
        return std::move(*this);
    }
    /// The same registers under another array number.
    RegisterArray&& renumbered(u32 number);
    /// The size of an element depends on the app's state (a list, a record of the configured method):
    /// `sizeOf(app)` gives it, under the app's lock. 0 hides the array from whoever asks its size.
    template <class F>
    RegisterArray&& sizedBy(F sizeOf)
    {
        sizeOf_ = [sizeOf](RegisterOwner& owner) { return static_cast<u32>(table::call(sizeOf, owner, 0)); };
        return std::move(*this);
    }

    u32 number() const { return layout_.array; }
    const std::string& name() const { return name_; }
    RegType type() const { return reportedType_; }
    u32 elementSize() const { return layout_.size; }
    bool typeVaries() const { return typeOf_ != nullptr; }
    RegType typeIn(RegisterOwner& owner) const { return typeOf_ ? typeOf_(owner) : reportedType_; }
    bool sizeVaries() const { return sizeOf_ != nullptr || typeOf_ != nullptr; }
    /// Under the app's lock.
    u32 sizeIn(RegisterOwner& owner) const;
    /// By index, those of the base class included.
    std::vector<const RegisterRow*> rows() const;
    /// Whether a row of this array or of the base's serves the index.
    bool declares(u32 index) const { return find(index) != nullptr; }

    u32 read(RegisterOwner& owner, u32 index, Bytes to) const;
    u32 write(RegisterOwner& owner, u32 index, ConstBytes from) const;
    /// Up to `count` values from `first` on, each `width` bytes, one behind the other in `to`; how many, stopping at
    /// the first that is refused. A row's `readsRun` serves its part in one go, and the others one at a time.
    u32 readRun(RegisterOwner& owner, u32 first, u32 count, u32 width, Bytes to) const;

private:
    friend class RegisterMap;
    friend class ResolvedRegister;
    friend std::vector<RegisterArray> describedInOrder(std::vector<RegisterArray>, std::span<const EventCodeShift>);
    const RegisterRow* find(u32 index) const;
    /// `row` is `find(index)`.
    u32 readRow(RegisterOwner& owner, const RegisterRow& row, u32 index, Bytes to) const;

    RegisterRow::Layout layout_;
    RegType reportedType_;
    std::function<RegType(RegisterOwner&)> typeOf_;
    std::function<u32(RegisterOwner&)> sizeOf_;
    std::string name_;
    std::vector<RegisterRow> rows_;
    /// The rows' first indexes and counts, in the same order: a search touches these alone.
    std::vector<std::pair<u32, u32>> spans_;
    bool extending_ = false;
    std::shared_ptr<const RegisterArray> base_;
};

/// All arrays of a class. Built once and shared by its objects; it takes no lock.
class RegisterMap {
public:
    RegisterMap() = default;
    explicit RegisterMap(std::vector<RegisterArray> arrays) : RegisterMap(RegisterMap(), std::move(arrays)) {}
    RegisterMap(const RegisterMap& base, std::vector<RegisterArray> arrays);

    /// Null when there is no such array.
    const RegisterArray* find(u32 array) const { return array < arrayCount ? arrays_[array].get() : nullptr; }

    /// `effect(app)` after every write that an array of the map takes, after the row's own steps: for what holds of
    /// every register of an app alike. Maps built on this one keep it.
    template <class F>
    RegisterMap&& thenEvery(F effect)
    {
        everyWrite_.push_back([effect](RegisterOwner& owner) { table::call(effect, owner, 0); });
        return std::move(*this);
    }
    /// The same, once the write has dropped the app's lock.
    template <class F>
    RegisterMap&& afterUnlockEvery(F effect)
    {
        everyWriteUnlocked_.push_back([effect](RegisterOwner& owner) { table::call(effect, owner, 0); });
        return std::move(*this);
    }

    /// The bytes moved, never more than the span holds; 0 when refused. A text counts with its zero.
    u32 read(RegisterOwner& owner, u32 array, u32 index, Bytes to) const;
    u32 write(RegisterOwner& owner, u32 array, u32 index, ConstBytes from) const;
    u32 readRun(RegisterOwner& owner, u32 array, u32 first, u32 count, u32 width, Bytes to) const;

    static constexpr u32 arrayCount = 256;

private:
    std::shared_ptr<const RegisterArray> arrays_[arrayCount];
    std::vector<std::function<void(RegisterOwner&)>> everyWrite_;
    std::vector<std::function<void(RegisterOwner&)>> everyWriteUnlocked_;
};

/// An array of u8, s16, u16, s32, u32, u64, float, double, RegText, RegAddr, StatusFloat, or of a record's struct.
template <class T>
RegisterArray registerArray(u32 number, std::string name, std::vector<RegisterRow> rows)
{
    return {number, std::move(name), regTypeOf<T>(), sizeof(T), std::move(rows)};
}

/// The register `index`, whose value the row's `reads`, `writes` or `runs` provide.
RegisterRow reg(u32 index, std::string name);
/// `count` registers from `first` on.
RegisterRow regs(u32 first, u32 count, std::string name);
/// Every index of the array; the row's place or functions refuse those that don't exist.
RegisterRow anyReg(std::string name);

template <class T>
RegisterRow reg(u32 index, std::string name, const Place<T>& field)
{
    return reg(index, std::move(name)).at(field);
}

template <class T>
RegisterRow regs(u32 first, u32 count, std::string name, const Place<T>& fields)
{
    return regs(first, count, std::move(name)).at(fields);
}

template <class T>
RegisterRow anyReg(std::string name, const Place<T>& fields)
{
    return anyReg(std::move(name)).at(fields);
}

/// An array that is one row: a column of a table of devices, operations or log entries.
template <class T>
RegisterArray registerColumn(u32 number, RegisterRow row)
{
    std::string name = row.name();
    return registerArray<T>(number, std::move(name), {std::move(row)});
}

} // namespace qd
