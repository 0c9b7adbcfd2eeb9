#include "kit/LuaLibraries.h"
#include "platform/LetterCase.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fmt/format.h>
#include <optional>

extern "C" int luaopen_mime_core(lua_State* lua);

namespace qd::kit {
namespace {

constexpr u64 longestTurnMs = 5000;
constexpr int instructionsBetweenChecks = 100'000;
constexpr char dispatchKey[] = "dispatch";
/// Threads kept for the next calls: as many as commonly run at once, each giving way to the others while it waits.
constexpr size_t mostSpareThreads = 8;

constexpr u8 prelude[] = {
#include QD_EMBEDDED_BYTES
};

constexpr luaL_Reg standardLibraries[] = {
    {"_G", luaopen_base},   {"coroutine", luaopen_coroutine}, {"table", luaopen_table},    {"string", luaopen_string},
    {"math", luaopen_math}, {"bit32", luaopen_bit32},         {"mime", luaopen_mime_core},
};

int print(lua_State* lua)
{
    std::string line;
    for (int argument = 1; argument <= lua_gettop(lua); ++argument) {
        line.append(argument > 1 ? "\t" : "").append(luaL_tolstring(lua, argument, nullptr));
        lua_pop(lua, 1);
    }
    Interpreter::of(lua).settings().print(line + '\n');
    return 0;
}

int sleep(lua_State* lua)
{
    const Milliseconds duration = luaL_checkunsigned(lua, 1);
    const Interpreter::Unlocked whileSleeping(lua);
    if (!sleepMs(duration))
        throw std::runtime_error("the server is stopping");
    return 0;
}

int traceResponses(lua_State* lua)
{
    Interpreter::of(lua).settings().traceResponses(lua_toboolean(lua, 1));
    return 0;
}

constexpr luaL_Reg functions[] = {{"sleep", guarded<sleep>}, {"traceresponses", traceResponses}, {}};

/// runpage(io, name, metatable of its globals), which the prelude alone is given, runs a page with globals of its
/// own, and is false when the tree holds no such file, or nil when the name is no server page's, in any letter case.
int runServedPage(lua_State* lua)
{
    luaL_checktype(lua, 3, LUA_TTABLE);
    const std::string_view name = checkText(lua, 2);
    if (!endsWithIgnoreCase(name, ".lsp"))
        return pushText(lua, std::nullopt);
    return pushBoolean(lua, runPage(lua, LuaIo::check(lua, 1), name, 3));
}

constexpr luaL_Reg preludeFunctions[] = {{"runpage", guarded<runServedPage>}, {}};

void openLibraries(lua_State* lua)
{
    for (const luaL_Reg& library : standardLibraries) {
        luaL_requiref(lua, library.name, library.func, true);
        lua_settop(lua, 0);
    }
    lua_register(lua, "print", guarded<print>);
    openHttpLibrary(lua);
    luaL_newlib(lua, functions);
    openIoLibrary(lua);
    openListenerLibrary(lua);
    lua_setglobal(lua, "ba");
    registerIo(lua, "vm", Interpreter::of(lua).settings().content);

    if (luaL_loadbuffer(lua, reinterpret_cast<const char*>(prelude), sizeof prelude, "@Prelude.lua") != LUA_OK)
        lua_error(lua);
    luaL_newlib(lua, preludeFunctions);
    lua_call(lua, 1, 1);
    lua_setfield(lua, LUA_REGISTRYINDEX, dispatchKey);
}

int runBody(lua_State* lua)
{
    const auto& body = *static_cast<const std::function<void(lua_State*)>*>(lua_touserdata(lua, 1));
    lua_settop(lua, 0);
    body(lua);
    return 0;
}

std::optional<std::string> callProtected(lua_State* lua, const std::function<void(lua_State*)>& body)
{
    lua_pushcfunction(lua, guarded<runBody>);
    lua_pushlightuserdata(lua, const_cast<void*>(static_cast<const void*>(&body)));
    if (lua_pcall(lua, 1, 0, 0) == LUA_OK)
        return std::nullopt;
    std::string error = lua_type(lua, -1) == LUA_TSTRING ? lua_tostring(lua, -1) : "error without a text";
    lua_pop(lua, 1);
    return error;
}

void relaxWhileSpinning()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

/// True once `isDone`, false when it has not become so within the time of a few turns.
template <class Done>
bool spinUntil(Done isDone)
{
    constexpr auto longestSpin = std::chrono::microseconds(50);
    constexpr int spinsBetweenLooks = 32;
    const auto until = std::chrono::steady_clock::now() + longestSpin;
    for (int spins = 1; !isDone(); ++spins) {
        relaxWhileSpinning();
        if (spins % spinsBetweenLooks == 0 && std::chrono::steady_clock::now() > until)
            return false;
    }
    return true;
}

/// For the thread next to take the lock: true once it is free and those coming back to it have had their chance. One
/// that runs takes it within a spin or two of its release; one that does not (the host runs something else in its
/// place, or it lost the lock to another and sleeps on it) goes first no longer than that, so that the lock is not
/// left free while the next could take it.
bool isFreeAfterThoseComingBack(const std::atomic<bool>& isTaken, const std::atomic<unsigned>& comingBack,
                                std::optional<std::chrono::steady_clock::time_point>& freeSince)
{
    constexpr auto longestStandAside = std::chrono::microseconds(2);
    if (isTaken.load(std::memory_order_relaxed)) {
        freeSince.reset();
        return false;
    }
    if (comingBack.load(std::memory_order_relaxed) == 0)
        return true;
    const auto now = std::chrono::steady_clock::now();
    if (!freeSince)
        freeSince = now;
    return now - *freeSince > longestStandAside;
}

} // namespace

Interpreter::Interpreter(Server& server, InterpreterSettings settings)
    : server_(server), settings_(std::move(settings)), compiled_(std::make_unique<CompiledScripts>()),
      lua_(lua_newstate(allocate, this), lua_close)
{
    if (!lua_)
        throw std::runtime_error("no memory for Lua");
    lua_sethook(
        lua_.get(), [](lua_State* lua, lua_Debug*) { limitTurn(lua); }, LUA_MASKCOUNT, instructionsBetweenChecks);
    if (const auto error = call(openLibraries))
        throw std::runtime_error(*error);
}

// The last finalisers run in what memory is left. Lua leaves the error of one that fails on the stack, unchecked, so
// many that fail for want of memory would write past its end: the limit ends here.
Interpreter::~Interpreter()
{
    isClosing_ = true;
}

Interpreter& Interpreter::of(lua_State* lua)
{
    void* self = nullptr;
    lua_getallocf(lua, &self);
    return *static_cast<Interpreter*>(self);
}

void* Interpreter::allocate(void* self, void* block, size_t oldSize, size_t newSize)
{
    auto& interpreter = *static_cast<Interpreter*>(self);
    size_t& used = interpreter.memoryUsed_;
    const size_t others = used - (block ? oldSize : 0);
    if (!interpreter.isClosing_ && newSize > interpreter.settings_.memoryLimit - others)
        return nullptr;
    if (newSize == 0) {
        std::free(block);
        used = others;
        return nullptr;
    }
    void* resized = std::realloc(block, newSize);
    if (resized) {
        used = others + newSize;
        interpreter.memoryGiven_ += newSize - std::min(newSize, block ? oldSize : 0);
    }
    return resized;
}

void Interpreter::limitTurn(lua_State* lua)
{
    if (realTimeMs() - of(lua).turnStartedMs_ > longestTurnMs)
        luaL_error(lua, "the script has run too long");
}

std::optional<std::string> Interpreter::call(const std::function<void(lua_State*)>& body)
{
    const Turn turn(*this);
    turnStartedMs_ = realTimeMs();
    lua_State* thread = nullptr;
    int anchor = LUA_NOREF;
    auto error = takeThread(thread, anchor);
    if (!error)
        error = callProtected(thread, body);
    if (!error && spareThreads_.size() < mostSpareThreads) {
        lua_settop(thread, 0);
        spareThreads_.push_back(anchor);
    } else {
        luaL_unref(lua_.get(), LUA_REGISTRYINDEX, anchor);
    }
    // A script that failed may have left files open and memory full.
    if (error)
        callProtected(lua_.get(), [](lua_State* lua) { lua_gc(lua, LUA_GCCOLLECT, 0); });
    return error;
}

std::optional<std::string> Interpreter::takeThread(lua_State*& thread, int& anchor)
{
    if (spareThreads_.empty()) {
        return callProtected(lua_.get(), [&](lua_State* lua) {
            thread = lua_newthread(lua);
            anchor = luaL_ref(lua, LUA_REGISTRYINDEX);
        });
    }
    anchor = spareThreads_.back();
    spareThreads_.pop_back();
    lua_rawgeti(lua_.get(), LUA_REGISTRYINDEX, anchor);
    thread = lua_tothread(lua_.get(), -1);
    lua_pop(lua_.get(), 1);
    return std::nullopt;
}

std::optional<std::string> Interpreter::runScript(const std::string& name)
{
    return call([&](lua_State* lua) {
        loadScript(lua, settings_.content, name, false);
        lua_call(lua, 0, 0);
    });
}

void Interpreter::addIo(const std::string& name, std::shared_ptr<Io> io)
{
    call([&](lua_State* lua) { registerIo(lua, name, io); });
}

bool Interpreter::isHidden(std::string_view path) const
{
    const std::string_view topName = path.substr(1, path.find('/', 1) - 1);
    return path.find("/.") != path.npos || endsWithIgnoreCase(path, ".lua") ||
           std::ranges::any_of(settings_.hiddenNames,
                               [&](const auto& name) { return equalsIgnoreCase(name, topName); });
}

Response Interpreter::serve(const Request& request)
{
    if (isHidden(request.path))
        return Response::error(Status::NotFound);
    if (auto refusal = settings_.refusal(request))
        return std::move(*refusal);
    if (request.method != "GET" && request.method != "HEAD" && request.method != "POST") {
        Response refusal = Response::error(Status::MethodNotAllowed);
        refusal.setHeader("Allow", "GET, HEAD, POST");
        return refusal;
    }
    Exchange exchange(request);
    bool found = false;
    const auto error = call([&](lua_State* lua) {
        lua_getfield(lua, LUA_REGISTRYINDEX, dispatchKey);
        lua_call(lua, pushText(lua, std::string_view(request.path).substr(1)), 1);
        found = lua_toboolean(lua, -1);
    });
    if (error) {
        settings_.trace(fmt::format("{} error: {}.\n", request.path, *error));
        return Response::error(Status::InternalError);
    }
    return found ? std::move(exchange.response) : Response::error(Status::NotFound);
}

void Interpreter::takeTurn(bool isComingBack)
{
    if (dispatcherLock_.depth() > 0 || !isTaken_.load(std::memory_order_relaxed) || !thisThread::maySpin()) {
        dispatcherLock_.lock();
        isTaken_.store(true, std::memory_order_relaxed);
        return;
    }
    // The spins only decide who asks the lock first; the lock alone decides who has it.
    if (isComingBack) {
        takeTurnBack();
        return;
    }
    const bool isNext = spinUntil([this] {
        return !hasNext_.load(std::memory_order_relaxed) && !hasNext_.exchange(true, std::memory_order_acquire);
    });
    std::optional<std::chrono::steady_clock::time_point> freeSince;
    if (isNext)
        spinUntil([&] { return isFreeAfterThoseComingBack(isTaken_, comingBack_, freeSince); });
    dispatcherLock_.lock();
    isTaken_.store(true, std::memory_order_relaxed);
    if (isNext)
        hasNext_.store(false, std::memory_order_release);
}

void Interpreter::takeTurnBack()
{
    // Counted while it spins and takes the lock, not while it sleeps on it: the next would wait for its wake-up.
    comingBack_.fetch_add(1, std::memory_order_relaxed);
    const bool isFree = spinUntil([this] { return !isTaken_.load(std::memory_order_relaxed); });
    if (!isFree)
        comingBack_.fetch_sub(1, std::memory_order_relaxed);
    dispatcherLock_.lock();
    isTaken_.store(true, std::memory_order_relaxed);
    if (isFree)
        comingBack_.fetch_sub(1, std::memory_order_relaxed);
}

void Interpreter::giveTurn()
{
    if (dispatcherLock_.depth() == 1)
        isTaken_.store(false, std::memory_order_relaxed);
    dispatcherLock_.unlock();
}

Interpreter::Unlocked::Unlocked(lua_State* lua) : interpreter_(of(lua)), depth_(interpreter_.dispatcherLock_.depth())
{
    for (unsigned i = 0; i < depth_; ++i)
        interpreter_.giveTurn();
}

Interpreter::Unlocked::~Unlocked()
{
    for (unsigned i = 0; i < depth_; ++i)
        interpreter_.takeTurn(i == 0);
    interpreter_.turnStartedMs_ = realTimeMs();
}

} // namespace qd::kit
