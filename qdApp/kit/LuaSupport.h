#pragma once

#include <lua.hpp>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <typeinfo>

/// \file
/// For the functions that scripts call. Lua is built as C++, so its errors unwind their destructors.

namespace qd::kit {

/// Makes a Lua error of a C++ exception, whose text `pcall` would lose.
template <lua_CFunction function>
int guarded(lua_State* lua)
{
    try {
        return function(lua);
    } catch (const std::exception& failure) {
        return luaL_error(lua, "%s", failure.what());
    }
}

/// Valid while the argument is on the stack.
inline std::string_view checkText(lua_State* lua, int argument)
{
    size_t size = 0;
    const char* text = luaL_checklstring(lua, argument, &size);
    return {text, size};
}

// Each `push` returns the number of values pushed.

inline int pushText(lua_State* lua, std::optional<std::string_view> text)
{
    if (text)
        lua_pushlstring(lua, text->data(), text->size());
    else
        lua_pushnil(lua);
    return 1;
}

inline int pushBoolean(lua_State* lua, bool value)
{
    lua_pushboolean(lua, value);
    return 1;
}

inline int pushNumber(lua_State* lua, lua_Number value)
{
    lua_pushnumber(lua, value);
    return 1;
}

/// Lua's way to fail: nil and a text.
inline int pushFailure(lua_State* lua, std::string_view reason)
{
    return pushText(lua, std::nullopt) + pushText(lua, reason);
}

/// A smart pointer that Lua owns. It is emptied when the script closes it, or else when it is collected.
template <class Pointer>
struct LuaObject {
    static void define(lua_State* lua, const luaL_Reg* methods)
    {
        luaL_newmetatable(lua, typeid(Pointer).name());
        lua_pushcfunction(lua, close);
        lua_setfield(lua, -2, "__gc");
        lua_newtable(lua);
        luaL_setfuncs(lua, methods, 0);
        lua_setfield(lua, -2, "__index");
        lua_pop(lua, 1);
    }

    /// Pushes a failure for a null pointer.
    static int push(lua_State* lua, Pointer pointer, std::string_view reasonForNull)
    {
        if (!pointer)
            return pushFailure(lua, reasonForNull);
        // The metatable's name is a long string, made anew, so setting it can fail for want of memory: the object
        // moves in only once its finaliser is set.
        auto* place = new (lua_newuserdata(lua, sizeof(Pointer))) Pointer();
        luaL_setmetatable(lua, typeid(Pointer).name());
        *place = std::move(pointer);
        return 1;
    }

    static Pointer& check(lua_State* lua, int argument = 1)
    {
        Pointer& pointer = at(lua, argument);
        luaL_argcheck(lua, pointer != nullptr, argument, "closed");
        return pointer;
    }

    static int close(lua_State* lua)
    {
        at(lua, 1).reset();
        return 0;
    }

private:
    static Pointer& at(lua_State* lua, int argument)
    {
        return *static_cast<Pointer*>(luaL_checkudata(lua, argument, typeid(Pointer).name()));
    }
};

} // namespace qd::kit
