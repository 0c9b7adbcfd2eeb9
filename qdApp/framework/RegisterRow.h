#pragma once

#include "framework/RegisterPlace.h"

#include <span>

namespace qd {

class RegisterArray;
struct EventCodeShift;

namespace table {

/// A value on its way between a register and what lies behind it, with the code of its type.
struct Value {
    RegType type = RegTypeInvalid; ///< invalid: there is no value
    RegValueBuffer bytes{};

    static Value of(RegType type, ConstBytes bytes);
    template <class T>
    static Value from(const T& value)
    {
        if constexpr (requires { value.has_value(); })
            return value ? from(*value) : Value{};
        else if constexpr (regTypeOf<T>() == RegTypeSTRING)
            return of(RegTypeSTRING, bytesOfText(value));
        else {
            static_assert(sizeof(T) <= regValueSize, "serve a large record with readsBytes");
            return of(regTypeOf<T>(), bytesOf(value));
        }
    }

    /// Between numbers as C++ converts, with `truncateTo` from floating point; anything else stays as it is.
    Value to(RegType other) const;
    template <class T>
    T as() const
    {
        if constexpr (regTypeOf<T>() == RegTypeSTRING)
            return T(textIn(bytes));
        else if constexpr (std::is_same_v<T, bool>)
            return as<double>() != 0;
        else
            return load<T>(to(regTypeOf<T>()).bytes);
    }
};

} // namespace table

/// One register, or a range of like ones: where its value lives and all that a write of it entails.
///
/// The functions given to a row are member functions of the app, or free functions or lambdas whose first argument
/// is the app. Each may have a `u32 element` as its next argument: the register's position in the row's range.
/// Values are converted between the array's type and the type of the field or function.
///
/// A write goes: the checks and adjustments in the order given, the store, `thenBeforeLog`, the event, `then` and
/// `onChange` in the order given, `saves`, and last, once the write has dropped the app's lock, `afterUnlock`.
class RegisterRow {
public:
    RegisterRow(u32 firstIndex, u32 indexCount, std::string rowName);
    RegisterRow(const RegisterRow&);
    RegisterRow(RegisterRow&&) noexcept;
    RegisterRow& operator=(RegisterRow&&) noexcept;
    ~RegisterRow();

    /// The value is a field; the row can be read and written.
    template <class T>
    RegisterRow&& at(const Place<T>& field)
    {
        static_assert(Stored<T>);
        return atLocation(field.location, regTypeOf<T>(), sizeof(T), std::is_same_v<T, bool>);
    }
    /// The value is those bits of the field, moved down to bit 0. A write changes no others.
    template <class Mask>
    RegisterRow&& bits(Mask mask)
    {
        return withMask(static_cast<u32>(mask));
    }
    /// The value is computed. An empty std::optional refuses the read.
    template <class F>
    RegisterRow&& reads(F get)
    {
        get_ = [get](RegisterOwner& o, u32 e) { return table::Value::from(table::call(get, o, e)); };
        return self();
    }
    /// `set(app, value)` takes the place of the store. It returns nothing, or false to refuse.
    template <class F>
    RegisterRow&& writes(F set)
    {
        set_ = [set](RegisterOwner& o, u32 e, const table::Value& v) {
            using S = table::Signature<F>;
            if constexpr (std::is_void_v<typename S::Result>)
                return table::call(set, o, e, v.as<typename S::Last>()), true;
            else
                return static_cast<bool>(table::call(set, o, e, v.as<typename S::Last>()));
        };
        return self();
    }
    /// A write of any value runs `action(app)` and stores nothing.
    template <class F>
    RegisterRow&& runs(F action)
    {
        set_ = [action](RegisterOwner& o, u32 e, const table::Value&) { return table::call(action, o, e), true; };
        return self();
    }
    /// For records and other special cases: `f(app, bytes)` moves the bytes itself, never more than the span holds,
    /// and returns how many. Of a write's other steps only `then` and `saves` apply, after a result other than 0.
    template <class F>
    RegisterRow&& readsBytes(F f)
    {
        readBytes_ = [f](RegisterOwner& o, u32 e, Bytes to) { return static_cast<u32>(table::call(f, o, e, to)); };
        return self();
    }
    template <class F>
    RegisterRow&& writesBytes(F f)
    {
        writeBytes_ = [f](RegisterOwner& o, u32 e, ConstBytes v) { return static_cast<u32>(table::call(f, o, e, v)); };
        return self();
    }
    /// A faster way to read neighbours: `f(app, element, count, width, bytes)` copies the values of up to `count`
    /// elements from `element` on, each `width` bytes and one behind the other, and returns how many it copied; 0
    /// when it cannot, and then they are read one at a time. Reads of one register go through the row's other
    /// functions.
    template <class F>
    RegisterRow&& readsRun(F f)
    {
        readRun_ = [f](RegisterOwner& o, u32 e, u32 n, u32 width, Bytes to) {
            return static_cast<u32>(table::call(f, o, e, n, width, to));
        };
        return self();
    }
    RegisterRow&& readOnly();
    RegisterRow&& writeOnly();

    /// Refuses a write unless `test(app, value)` holds: a write that stores nothing is never answered as taken.
    template <class F>
    RegisterRow&& accepts(F test)
    {
        return addFilter([test](RegisterOwner& o, u32 e, table::Value& v) {
            return static_cast<bool>(table::call(test, o, e, v.as<typename table::Signature<F>::Last>()));
        });
    }
    /// The same for a closed range of finite numbers, and for any finite number: a setting that a calculation uses.
    RegisterRow&& within(double lowest, double highest);
    RegisterRow&& finite();
    /// A write of the value that the register holds already is taken, and does nothing more.
    RegisterRow&& skipsSameValue();
    RegisterRow&& clampedTo(double lowest, double highest);
    /// Writes `adjust(app, value)` in place of the value.
    template <class F>
    RegisterRow&& adjusts(F adjust)
    {
        return addFilter([adjust](RegisterOwner& o, u32 e, table::Value& v) {
            v = table::Value::from(table::call(adjust, o, e, v.as<typename table::Signature<F>::Last>())).to(v.type);
            return true;
        });
    }

    /// A write that changes the value goes to the owner's `OnLoggedChange`. In a range, the event codes rise by
    /// `step` from one register to the next.
    template <class Event>
    RegisterRow&& logs(Event event, u32 step = 0)
    {
        return withEvent(static_cast<u32>(event), step, false);
    }
    /// The row is one of the app's described registers: it logs as `logs` does, under the code of its position among
    /// them, which `describedInOrder` gives it (framework/DescribedRegisters.h).
    RegisterRow&& described()
    {
        described_ = true;
        return self();
    }
    /// Every write that is taken goes there, as for a command.
    template <class Event>
    RegisterRow&& logsAlways(Event event, u32 step = 0)
    {
        return withEvent(static_cast<u32>(event), step, true);
    }

    /// `effect(app)` after every write that is taken.
    template <class F>
    RegisterRow&& then(F effect)
    {
        return addEffect(When::Written, erased(effect));
    }
    /// `effect(app)` after a write that changed the value.
    template <class F>
    RegisterRow&& onChange(F effect)
    {
        return addEffect(When::Changed, erased(effect));
    }
    /// `effect(app)` after every write that is taken, once the write has dropped the app's lock: for what calls other
    /// apps or the server. A caller that holds the lock itself still holds it then.
    template <class F>
    RegisterRow&& afterUnlock(F effect)
    {
        return addEffect(When::Unlocked, erased(effect));
    }
    /// `effect(app)` right after the store; the event shows the value that it leaves.
    template <class F>
    RegisterRow&& thenBeforeLog(F effect)
    {
        return addEffect(When::Stored, erased(effect));
    }
    /// Every write that is taken ends in the owner's `OnSettingWritten`.
    RegisterRow&& saves(bool on = true);

    /// For the register pages: "psia", "s", "units row 2".
    RegisterRow&& unit(std::string text);

    u32 first() const { return first_; }
    u32 count() const { return count_; }
    const std::string& name() const { return name_; }
    const std::string& unit() const { return unit_; }
    std::optional<u32> event(u32 element = 0) const;
    bool readable() const;
    bool writable() const;

private:
    friend class RegisterArray;
    friend std::vector<RegisterArray> describedInOrder(std::vector<RegisterArray>, std::span<const EventCodeShift>);
    enum class When { Stored, Written, Changed, Unlocked };
    /// False refuses the write; it may change the value on its way.
    using Filter = std::function<bool(RegisterOwner&, u32, table::Value&)>;
    using Effect = std::function<void(RegisterOwner&, u32)>;
    struct Layout {
        u32 array;
        RegType type;
        u32 size;
    };

    RegisterRow&& self() { return std::move(*this); }
    template <class F>
    static Effect erased(F effect)
    {
        return [effect](RegisterOwner& o, u32 e) { table::call(effect, o, e); };
    }
    RegisterRow&& atLocation(const table::Location& location, RegType type, size_t size, bool isFlag);
    RegisterRow&& withMask(u32 mask);
    RegisterRow&& withEvent(u32 event, u32 step, bool always);
    RegisterRow&& addFilter(Filter filter);
    RegisterRow&& addEffect(When when, Effect effect);

    u32 read(RegisterOwner& owner, const Layout& layout, u32 element, Bytes to) const;
    u32 write(RegisterOwner& owner, const Layout& layout, u32 element, ConstBytes from) const;
    u32 writeValue(RegisterOwner& owner, const Layout& layout, u32 element, ConstBytes from) const;
    table::Value fetch(RegisterOwner& owner, u32 element) const;
    bool put(RegisterOwner& owner, u32 element, const table::Value& value) const;
    void finishWrite(RegisterOwner& owner, u32 element, bool changed) const;

    u32 first_;
    u32 count_;
    std::string name_;
    std::string unit_;

    table::Location field_;
    RegType fieldType_ = RegTypeInvalid;
    u32 fieldSize_ = 0;
    u32 mask_ = 0;
    bool fieldIsFlag_ = false;
    bool readOnly_ = false;
    bool writeOnly_ = false;
    bool logsAlways_ = false;
    bool described_ = false;
    bool skipsSameValue_ = false;
    std::optional<bool> saves_;
    std::optional<u32> event_;
    u32 eventStep_ = 0;

    std::function<table::Value(RegisterOwner&, u32)> get_;
    std::function<bool(RegisterOwner&, u32, const table::Value&)> set_;
    std::function<u32(RegisterOwner&, u32, Bytes)> readBytes_;
    std::function<u32(RegisterOwner&, u32, u32, u32, Bytes)> readRun_;
    std::function<u32(RegisterOwner&, u32, ConstBytes)> writeBytes_;
    std::vector<Filter> filters_;
    std::vector<std::pair<When, Effect>> effects_;
};

} // namespace qd
