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
/// Runs a server page with a new table of globals whose metatable is at `metatable`, or raises an error. False when
/// the tree holds no such file.
bool runPage(lua_State* lua, const std::shared_ptr<Io>& io, std::string_view name, int metatable);

/// The scripts and pages of fixed trees (`Io::isFixed`), so that a page that is asked for again is neither read,
/// inflated, translated nor compiled again. A script is kept as Lua's dump of its compiled text, and each load of it
/// is a new function, with globals of its own. A page that is served is kept loaded, as a function that takes its
/// globals as its argument, while those functions take less than an eighth of Lua's memory limit. Under the
/// interpreter's dispatcher lock.
class CompiledScripts {
public:
    const std::string* find(const std::shared_ptr<Io>& io, const std::string& name, bool isPage) const;
    /// Keeps nothing once the bound is reached by the dumps of trees that are still open.
    void keep(const std::shared_ptr<Io>& io, const std::string& name, bool isPage, std::string code);

    /// Pushes the page's function when one is kept. A page is kept by the tree's one key of all the names that lead to
    /// it (`Io::fileKey`), or every spelling of a name that a client sends would take memory of its own.
    bool pushServed(lua_State* lua, const std::shared_ptr<Io>& io, std::string_view name);
    /// Keeps the function on top of the stack, which took `bytes` of Lua's memory to load, and pops it.
    void keepServed(lua_State* lua, const std::shared_ptr<Io>& io, std::string_view name, size_t bytes);

private:
    static constexpr size_t most = 512;
    static constexpr size_t mostBytes = 8 << 20;

    struct Compiled {
        std::weak_ptr<Io> io; ///< a tree opened later may take the address of one that is closed
        std::string code;
    };
    struct Served {
        int function; ///< in Lua's registry
        size_t bytes;
    };
    struct ServedTree {
        std::map<std::string, Served, std::less<>> pages;     ///< by their keys
        std::map<std::string, std::string, std::less<>> keys; ///< of names that pages were asked by
        std::weak_ptr<Io> io;                                 ///< a tree opened later may take its address
    };
    using ServedTrees = std::map<const Io*, ServedTree>;
    using Key = std::tuple<const Io*, std::string, bool>;

    void forgetClosedTrees();
    void forgetClosedServed(lua_State* lua);
    ServedTrees::iterator forgetServed(lua_State* lua, ServedTrees::iterator tree);
    void rememberKey(ServedTree& tree, std::string_view name, const std::string& key);

    std::map<Key, Compiled> scripts_;
    size_t bytes_ = 0;
    ServedTrees served_;
    size_t servedBytes_ = 0;
    size_t keyCount_ = 0; ///< of all the trees' names
};

/// The request that the thread is serving, for as long as this lives.
struct Exchange {
    explicit Exchange(const Request& served);
    ~Exchange();

    const Request& request;
    Response response;
};

} // namespace qd::kit
