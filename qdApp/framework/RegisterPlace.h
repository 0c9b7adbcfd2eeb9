#pragma once

#include "framework/RegisterTypes.h"

#include <functional>
#include <vector>

/// \file
/// What the rows of a register table are made of: their owner, and the places where their values live.

namespace qd {

/// A write that a row's `logs` asks to have recorded. Both values are in the array's own type.
struct RegisterChange {
    u32 array;
    u32 index;
    u32 event;
    std::string_view name;
    RegType type;
    ConstBytes oldValue;
    ConstBytes newValue;
};

/// Whatever serves registers from tables: an app, or a part of one. All calls come under the app's lock.
class RegisterOwner {
public:
    virtual ~RegisterOwner() = default;
    virtual void OnLoggedChange(const RegisterChange&) {}
    /// After a write to a row that `saves`.
    virtual void OnSettingWritten() {}

    /// What a write leaves to be done once it has dropped the app's lock (`afterUnlock`). The write that queued them
    /// takes them, under the lock, from the count it found before it began.
    using Deferred = std::vector<std::function<void()>>;
    void defer(std::function<void()> effect) { deferred_.push_back(std::move(effect)); }
    size_t deferredCount() const { return deferred_.size(); }
    Deferred takeDeferred(size_t from)
    {
        Deferred taken(std::make_move_iterator(deferred_.begin() + static_cast<std::ptrdiff_t>(from)),
                       std::make_move_iterator(deferred_.end()));
        deferred_.resize(from);
        return taken;
    }

private:
    Deferred deferred_;
};

namespace table {

/// The owner and the other arguments of a member function, a free function or a lambda.
template <class F>
struct Signature : Signature<decltype(std::function(std::declval<F>()))> {
};
template <class R, class O, class... A>
struct Signature<std::function<R(O&, A...)>> {
    using Owner = O;
    using Result = R;
    using Last = std::remove_cvref_t<typename decltype((std::type_identity<O>{}, ..., std::type_identity<A>{}))::type>;
    static constexpr size_t arguments = sizeof...(A);
};
template <class R, class O, class... A>
struct Signature<R (O::*)(A...)> : Signature<std::function<R(O&, A...)>> {
};
template <class R, class O, class... A>
struct Signature<R (O::*)(A...) const> : Signature<std::function<R(O&, A...)>> {
};

/// Calls `f` on the owner, and passes the element's number if `f` has an argument for it before `rest`.
template <class F, class... Rest>
decltype(auto) call(const F& f, RegisterOwner& owner, [[maybe_unused]] u32 element, Rest&&... rest)
{
    auto& self = static_cast<typename Signature<F>::Owner&>(owner);
    if constexpr (Signature<F>::arguments > sizeof...(Rest))
        return std::invoke(f, self, element, std::forward<Rest>(rest)...);
    else
        return std::invoke(f, self, std::forward<Rest>(rest)...);
}

/// A member pointer is the member's offset in the ABI of both our compilers. Going by offsets keeps references to
/// misaligned members of packed blocks out of the program.
template <class Block, class T>
size_t offsetOfMember(T Block::*member)
{
    return std::bit_cast<size_t>(member);
}

/// A place with its type taken away.
struct Location {
    std::function<u8*(RegisterOwner&, u32 element)> block;
    size_t offset = 0;

    /// Null when the owner has no such element.
    u8* find(RegisterOwner& owner, u32 element) const
    {
        u8* const start = block(owner, element);
        return start ? start + offset : nullptr;
    }
    Location spreadOver(u32 count, size_t stride) const;
};

} // namespace table

/// The way from an app to a T of its own. Subscripts lead further in:
///
///     const auto config = place(&CtubeApp::config_);
///     config[&TubeConfig::contacts][1][&Contact::setPoint]      // one value
///     config[&TubeConfig::composition].each()                   // one for every register of a range
///     place(&CjmtApp::devices_).each()[&Device::limits].each()  // register 3d + k is limit k of device d
template <class T>
struct Place {
    table::Location location;

    template <class Member, class Block>
    requires std::is_base_of_v<Block, T> Place<Member>
    operator[](Member Block::*member) const
    {
        return {{location.block, location.offset + table::offsetOfMember<T, Member>(member)}};
    }

    /// Of an array, by number or by enum.
    template <class Index>
    requires std::is_integral_v<Index> || std::is_enum_v<Index>
    auto operator[](Index index) const
    {
        using Item = std::remove_reference_t<decltype(std::declval<T&>()[0])>;
        static_assert(
            !requires(T & items) { items.capacity(); }, "a vector's items come and go: use each()");
        return Place<Item>{{location.block, location.offset + static_cast<size_t>(index) * sizeof(Item)}};
    }

    /// Of an array or a vector: the item that the register's position in its row selects.
    auto each() const
    {
        using Item = std::remove_reference_t<decltype(std::declval<T&>()[0])>;
        if constexpr (std::is_same_v<T, std::vector<Item>>)
            return Place<Item>{{[whole = location](RegisterOwner& owner, u32 element) {
                T* const items = reinterpret_cast<T*>(whole.find(owner, 0));
                return items && element < items->size() ? reinterpret_cast<u8*>(&(*items)[element]) : nullptr;
            }}};
        else
            return Place<Item>{location.spreadOver(sizeof(T) / sizeof(Item), sizeof(Item))};
    }

    /// The first bytes of the value, as a narrower type: the low byte of an options word.
    template <class Narrow>
    Place<Narrow> as() const
    {
        static_assert(sizeof(Narrow) <= sizeof(T));
        return {location};
    }
};

/// A data member of the app. There is one of it, so it serves the first register of a range only.
template <class Owner, class T>
requires std::is_object_v<T> Place<T> place(T Owner::*member)
{
    return {{[member](RegisterOwner& owner, u32 element) {
        return element == 0 ? reinterpret_cast<u8*>(&(static_cast<Owner&>(owner).*member)) : nullptr;
    }}};
}

/// Whatever `find(app)` or `find(app, element)` returns: a reference, or a pointer that is null when there is none.
template <class F>
requires(!std::is_member_object_pointer_v<F>) auto place(F find)
{
    using Result = typename table::Signature<F>::Result;
    using T = std::remove_cvref_t<std::remove_pointer_t<Result>>;
    return Place<T>{{[find](RegisterOwner& owner, u32 element) -> u8* {
        if (table::Signature<F>::arguments == 0 && element != 0)
            return nullptr;
        if constexpr (std::is_pointer_v<Result>)
            return reinterpret_cast<u8*>(const_cast<T*>(table::call(find, owner, element)));
        else
            return reinterpret_cast<u8*>(const_cast<T*>(&table::call(find, owner, element)));
    }}};
}

} // namespace qd
