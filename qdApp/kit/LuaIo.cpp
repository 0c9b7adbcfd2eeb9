#include "kit/LuaLibraries.h"
#include "kit/ServerPage.h"

namespace qd::kit {
namespace {

using LuaFile = LuaObject<std::unique_ptr<Stream>>;

constexpr char namedIosKey[] = "named ios";
constexpr lua_Unsigned largestRead = 1 << 20;
/// Put before a page's text, on its first line so that lines keep their numbers: the page's globals are its argument.
constexpr std::string_view servedPageHead = "local _ENV = ...; ";

int pushEntry(lua_State* lua, const Entry& entry)
{
    lua_newtable(lua);
    pushText(lua, entry.name);
    lua_setfield(lua, -2, "name");
    pushNumber(lua, static_cast<lua_Number>(entry.size));
    lua_setfield(lua, -2, "size");
    pushBoolean(lua, entry.isFolder);
    lua_setfield(lua, -2, "isdir");
    return 1;
}

int fileRead(lua_State* lua)
{
    std::string block(std::min(luaL_checkunsigned(lua, 2), largestRead), '\0');
    const auto count = LuaFile::check(lua)->read({reinterpret_cast<u8*>(block.data()), block.size()});
    if (!count)
        return pushFailure(lua, "cannot read");
    block.resize(*count);
    return block.empty() ? 0 : pushText(lua, block);
}

int fileWrite(lua_State* lua)
{
    return pushBoolean(lua, LuaFile::check(lua)->write(bytesOfText(checkText(lua, 2))));
}

int fileClose(lua_State* lua)
{
    auto file = std::move(LuaFile::check(lua));
    bool closed = false;
    {
        const Interpreter::Unlocked whileSyncing(lua);
        closed = file->close();
    }
    return pushBoolean(lua, closed);
}

int ioOpen(lua_State* lua)
{
    constexpr const char* modes[] = {"r", "w", nullptr};
    const bool toWrite = luaL_checkoption(lua, 3, "r", modes) != 0;
    const auto io = LuaIo::check(lua);
    const std::string_view name = checkText(lua, 2);
    return LuaFile::push(lua, toWrite ? io->create(name) : io->openToRead(name), "cannot open");
}

int ioStat(lua_State* lua)
{
    const auto entry = LuaIo::check(lua)->stat(checkText(lua, 2));
    return entry ? pushEntry(lua, *entry) : pushFailure(lua, "not found");
}

int ioMakeFolder(lua_State* lua)
{
    return pushBoolean(lua, LuaIo::check(lua)->createFolder(checkText(lua, 2)));
}

int ioEntries(lua_State* lua)
{
    const std::vector<Entry> entries = LuaIo::check(lua)->entries();
    lua_newtable(lua);
    int position = 0;
    for (const Entry& entry : entries) {
        pushEntry(lua, entry);
        lua_rawseti(lua, -2, ++position);
    }
    return 1;
}

/// io:loadfile(name [, environment]) and io:loadpage(name [, environment])
template <bool isPage>
int ioLoad(lua_State* lua)
{
    lua_settop(lua, 3);
    loadScript(lua, LuaIo::check(lua), luaL_checkstring(lua, 2), isPage);
    if (lua_istable(lua, 3)) {
        lua_pushvalue(lua, 3);
        lua_setupvalue(lua, -2, 1);
    }
    return 1;
}

int openIo(lua_State* lua)
{
    const char* name = luaL_optstring(lua, 1, "vm");
    lua_getfield(lua, LUA_REGISTRYINDEX, namedIosKey);
    lua_getfield(lua, -1, name);
    return 1;
}

int makeIo(lua_State* lua)
{
    return LuaIo::push(lua, LuaIo::check(lua)->mount(checkText(lua, 2)), "neither a folder nor a sound archive");
}

constexpr luaL_Reg fileMethods[] = {
    {"read", guarded<fileRead>},
    {"write", guarded<fileWrite>},
    {"close", guarded<fileClose>},
    {"discard", LuaFile::close},
    {},
};
constexpr luaL_Reg ioMethods[] = {
    {"open", guarded<ioOpen>},
    {"stat", guarded<ioStat>},
    {"mkdir", guarded<ioMakeFolder>},
    {"entries", guarded<ioEntries>},
    {"loadfile", guarded<ioLoad<false>>},
    {"loadpage", guarded<ioLoad<true>>},
    {"close", LuaIo::close},
    {},
};
constexpr luaL_Reg functions[] = {{"openio", openIo}, {"mkio", guarded<makeIo>}, {}};

} // namespace

void openIoLibrary(lua_State* lua)
{
    LuaFile::define(lua, fileMethods);
    LuaIo::define(lua, ioMethods);
    luaL_setfuncs(lua, functions, 0);
}

void registerIo(lua_State* lua, const std::string& name, std::shared_ptr<Io> io)
{
    if (!io)
        return;
    luaL_getsubtable(lua, LUA_REGISTRYINDEX, namedIosKey);
    LuaIo::push(lua, std::move(io), "");
    lua_setfield(lua, -2, name.c_str());
    lua_pop(lua, 1);
}

void loadScript(lua_State* lua, const std::shared_ptr<Io>& io, const std::string& name, bool isPage)
{
    const std::string chunkName = '@' + name;
    CompiledScripts& compiled = Interpreter::of(lua).compiledScripts();
    if (const std::string* code = io->isFixed() ? compiled.find(io, name, isPage) : nullptr) {
        // Our own dump of what was compiled from text: nothing from outside is ever loaded as byte code.
        if (luaL_loadbufferx(lua, code->data(), code->size(), chunkName.c_str(), "b") != LUA_OK)
            lua_error(lua);
        return;
    }
    const auto text = io->readAll(name);
    if (!text)
        luaL_error(lua, "cannot read %s", name.c_str());
    const std::string source = isPage ? translateServerPage(*text) : *text;
    if (luaL_loadbufferx(lua, source.data(), source.size(), chunkName.c_str(), "t") != LUA_OK)
        lua_error(lua);
    if (!io->isFixed())
        return;
    std::string code;
    const auto append = [](lua_State*, const void* bytes, size_t size, void* to) {
        static_cast<std::string*>(to)->append(static_cast<const char*>(bytes), size);
        return 0;
    };
    if (lua_dump(lua, append, &code) == 0)
        compiled.keep(io, name, isPage, std::move(code));
}

bool runPage(lua_State* lua, const std::shared_ptr<Io>& io, std::string_view name, int metatable)
{
    metatable = lua_absindex(lua, metatable);
    Interpreter& interpreter = Interpreter::of(lua);
    CompiledScripts& compiled = interpreter.compiledScripts();
    // What a fixed tree holds stays: a page that is kept is there.
    if (!io->isFixed() || !compiled.pushServed(lua, io, name)) {
        const auto entry = io->stat(name);
        if (!entry || entry->isFolder)
            return false;
        const std::string chunkName = '@' + std::string(name);
        const auto text = io->readAll(name);
        if (!text)
            luaL_error(lua, "cannot read %s", chunkName.c_str() + 1);
        const std::string source = std::string(servedPageHead) + translateServerPage(*text);
        // Not what is in use, which the collector may lower meanwhile by more than the page takes.
        const size_t givenBefore = interpreter.memoryGiven();
        if (luaL_loadbufferx(lua, source.data(), source.size(), chunkName.c_str(), "t") != LUA_OK)
            lua_error(lua);
        if (io->isFixed()) {
            lua_pushvalue(lua, -1);
            compiled.keepServed(lua, io, name, interpreter.memoryGiven() - givenBefore);
        }
    }
    lua_newtable(lua);
    lua_pushvalue(lua, metatable);
    lua_setmetatable(lua, -2);
    lua_call(lua, 1, 0);
    return true;
}

const std::string* CompiledScripts::find(const std::shared_ptr<Io>& io, const std::string& name, bool isPage) const
{
    const auto found = scripts_.find(Key(io.get(), name, isPage));
    return found != scripts_.end() && found->second.io.lock() == io ? &found->second.code : nullptr;
}

void CompiledScripts::keep(const std::shared_ptr<Io>& io, const std::string& name, bool isPage, std::string code)
{
    const Key key(io.get(), name, isPage);
    if (const auto earlier = scripts_.find(key); earlier != scripts_.end()) {
        bytes_ -= earlier->second.code.size();
        scripts_.erase(earlier);
    }
    if (scripts_.size() >= most || bytes_ + code.size() > mostBytes)
        forgetClosedTrees();
    if (scripts_.size() >= most || bytes_ + code.size() > mostBytes)
        return;
    bytes_ += code.size();
    scripts_.emplace(key, Compiled{io, std::move(code)});
}

bool CompiledScripts::pushServed(lua_State* lua, const std::shared_ptr<Io>& io, std::string_view name)
{
    const auto tree = served_.find(io.get());
    if (tree == served_.end() || tree->second.io.lock() != io)
        return false;
    const auto& pages = tree->second.pages;
    const auto& keys = tree->second.keys;
    const auto known = keys.find(name);
    const auto found = pages.find(known != keys.end() ? known->second : io->fileKey(name));
    if (found == pages.end())
        return false;
    if (known == keys.end())
        rememberKey(tree->second, name, found->first);
    lua_rawgeti(lua, LUA_REGISTRYINDEX, found->second.function);
    return true;
}

// A name that a page is often asked by finds it without the tree's work on it.
void CompiledScripts::rememberKey(ServedTree& tree, std::string_view name, const std::string& key)
{
    constexpr size_t mostNames = 1024;
    constexpr size_t longestName = 256;
    if (keyCount_ < mostNames && name.size() <= longestName && tree.keys.emplace(name, key).second)
        ++keyCount_;
}

void CompiledScripts::keepServed(lua_State* lua, const std::shared_ptr<Io>& io, std::string_view name, size_t bytes)
{
    const size_t mostServedBytes = Interpreter::of(lua).settings().memoryLimit / 8;
    const std::string key = io->fileKey(name);
    // A tree opened later may take the address of one that is closed.
    if (const auto tree = served_.find(io.get()); tree != served_.end() && tree->second.io.lock() != io)
        forgetServed(lua, tree);
    ServedTree& tree = served_[io.get()];
    tree.io = io;
    if (const auto earlier = tree.pages.find(key); earlier != tree.pages.end()) {
        servedBytes_ -= earlier->second.bytes;
        luaL_unref(lua, LUA_REGISTRYINDEX, earlier->second.function);
        tree.pages.erase(earlier);
    }
    if (servedBytes_ + bytes > mostServedBytes)
        forgetClosedServed(lua);
    if (key.empty() || servedBytes_ + bytes > mostServedBytes) {
        lua_pop(lua, 1);
        return;
    }
    const int function = luaL_ref(lua, LUA_REGISTRYINDEX);
    if (function == LUA_REFNIL)
        return;
    servedBytes_ += bytes;
    tree.pages.emplace(key, Served{function, bytes});
    rememberKey(tree, name, key);
}

void CompiledScripts::forgetClosedServed(lua_State* lua)
{
    for (auto tree = served_.begin(); tree != served_.end();)
        tree = tree->second.io.expired() ? forgetServed(lua, tree) : std::next(tree);
}

CompiledScripts::ServedTrees::iterator CompiledScripts::forgetServed(lua_State* lua, ServedTrees::iterator tree)
{
    for (const auto& [key, page] : tree->second.pages) {
        servedBytes_ -= page.bytes;
        luaL_unref(lua, LUA_REGISTRYINDEX, page.function);
    }
    keyCount_ -= tree->second.keys.size();
    return served_.erase(tree);
}

void CompiledScripts::forgetClosedTrees()
{
    std::erase_if(scripts_, [this](const auto& script) {
        const bool closed = script.second.io.expired();
        if (closed)
            bytes_ -= script.second.code.size();
        return closed;
    });
}

} // namespace qd::kit
