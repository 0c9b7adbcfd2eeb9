#pragma once

#include "kit/Interpreter.h"
#include "kit/LuaSupport.h"

#include <map>
#include <tuple>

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
void loadScript(lua_State* lua, const std::shared_ptr<Io>& io, const std::string& name, bool isPage);

/// The scripts and pages of fixed trees (`Io::isFixed`), as Lua's dump of their compiled text, so that a page that is
/// asked for again is neither read, inflated, translated nor compiled again. Each load of a dump is a new function,
/// so every run still has globals of its own. Under the interpreter's dispatcher lock.
class CompiledScripts {
public:
    const std::string* find(const std::shared_ptr<Io>& io, const std::string& name, bool isPage) const;
    /// Keeps nothing once the bound is reached by the dumps of trees that are still open.
    void keep(const std::shared_ptr<Io>& io, const std::string& name, bool isPage, std::string code);

private:
    static constexpr size_t most = 512;
    static constexpr size_t mostBytes = 8 << 20;

    struct Compiled {
        std::weak_ptr<Io> io; ///< a tree opened later may take the address of one that is closed
        std::string code;
    };
    using Key = std::tuple<const Io*, std::string, bool>;

    void forgetClosedTrees();

    std::map<Key, Compiled> scripts_;
    size_t bytes_ = 0;
};

/// The request that the thread is serving, for as long as this lives.
struct Exchange {
    explicit Exchange(const Request& served);
    ~Exchange();

    const Request& request;
    Response response;

    /// The request's cookies, parsed at the first call: a page asks for several.
    const Fields& cookies();

private:
    std::optional<Fields> cookies_;
};

} // namespace qd::kit
