#pragma once

#include "barracuda/kit/Interpreter.h"
#include "barracuda/kit/LuaSupport.h"

/// \file
/// Private to the kit: what it gives to scripts. docs/web.md lists it from their side.

namespace qd::kit {

using LuaIo = LuaObject<std::shared_ptr<Io>>;

/// Adds to the table `ba`, which is on top of the stack: trees of files, and the loading of scripts from them.
void openIoLibrary(lua_State* lua);
/// Adds to the same table: `ba.create` with certificates and listeners.
void openListenerLibrary(lua_State* lua);
/// The globals `request` and `response`, which act on the `Exchange` of the calling thread.
void openHttpLibrary(lua_State* lua);

/// Makes a tree known to `ba.openio`.
void registerIo(lua_State* lua, const std::string& name, std::shared_ptr<Io> io);
/// Pushes the compiled file, a server page or plain Lua, or raises an error.
void loadScript(lua_State* lua, Io& io, const std::string& name, bool isPage);

/// The request that the thread is serving, for as long as this lives.
struct Exchange {
    explicit Exchange(const Request& served);
    ~Exchange();

    const Request& request;
    Response response;
};

} // namespace qd::kit
