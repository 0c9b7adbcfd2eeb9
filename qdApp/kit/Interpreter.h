#pragma once

#include "kit/Server.h"
#include "platform/Threads.h"

struct lua_State;

namespace qd::kit {

class CompiledScripts;

struct InterpreterSettings {
    /// Where scripts and pages come from; they know it as "vm".
    std::shared_ptr<Io> content;
    /// Top-level names of the content, in lower case, that no URL reaches. Nor does any reach a Lua module or a name
    /// that begins with a dot.
    std::vector<std::string> hiddenNames;
    /// Asked for each request to a path that URLs reach, before any script runs; a response refuses the request.
    std::function<std::optional<Response>(const Request&)> refusal = [](const Request&) {
        return std::optional<Response>();
    };
    /// Stands in when the content has no certificate of its own.
    std::function<std::optional<Identity>()> deviceIdentity;
    std::function<void(std::string_view)> print;
    std::function<void(std::string_view)> trace;
    std::function<void(bool)> traceResponses;
    /// Of all that the scripts hold at once.
    size_t memoryLimit = 8 << 20;
};

/// The one Lua state of the web server. Any thread may run scripts in it: each gets a Lua thread of its own, and they
/// take turns under `dispatcherLock`, which a script gives up whenever it waits.
///
/// Scripts can come in an uploaded package, so they get nothing that acts on the host (`io`, `os`, native modules,
/// byte code), and limits on their memory and on the time of one turn.
class Interpreter {
public:
    /// Throws std::runtime_error when Lua cannot be started.
    Interpreter(Server& server, InterpreterSettings settings);
    /// No script may be running. Closes the scripts' listeners.
    ~Interpreter();

    /// Runs `body` in protected mode on an empty stack. Returns the text of its error, if it raised one.
    std::optional<std::string> call(const std::function<void(lua_State*)>& body);
    /// Runs a plain Lua file of the content, with the same result.
    std::optional<std::string> runScript(const std::string& name);
    /// Offers a further tree to `ba.openio`.
    void addIo(const std::string& name, std::shared_ptr<Io> io);

    /// Answers from the directories that the scripts have set up. A script error is traced and answered with 500.
    Response serve(const Request& request);

    static Interpreter& of(lua_State* lua);
    Server& server() const { return server_; }
    const InterpreterSettings& settings() const { return settings_; }
    // Under the dispatcher lock.
    CompiledScripts& compiledScripts() { return *compiled_; }
    size_t memoryUsed() const { return memoryUsed_; }
    /// All that Lua was given so far, less nothing that it freed: the difference of two readings holds at least what
    /// was made between them and is still there, whatever the collector freed meanwhile.
    size_t memoryGiven() const { return memoryGiven_; }

    /// Lets other scripts run for a scope, in which Lua must not be touched.
    class [[nodiscard]] Unlocked {
    public:
        explicit Unlocked(lua_State* lua);
        ~Unlocked();

    private:
        Interpreter& interpreter_;
        const unsigned depth_;
    };

private:
    static void* allocate(void* self, void* block, size_t oldSize, size_t newSize);
    static void limitTurn(lua_State* lua);
    /// `dispatcherLock_` with a hand-over that needs no sleep and wake-up: under contention the next thread spins
    /// until the lock is free, and the others spin behind it, each a few turns at most before it sleeps on the lock.
    /// A script that `isComingBack` from a wait of its own goes before them, while it spins for the lock and then for
    /// a few microseconds at most once the lock is free: what is left of its turn is mostly short (the result pushed,
    /// the page's return), and each waiter waits less for it than it would wait for them.
    void takeTurn(bool isComingBack = false);
    void takeTurnBack();
    void giveTurn();
    class [[nodiscard]] Turn {
    public:
        explicit Turn(Interpreter& interpreter) : interpreter_(interpreter) { interpreter_.takeTurn(); }
        ~Turn() { interpreter_.giveTurn(); }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        Interpreter& interpreter_;
    };
    bool isHidden(std::string_view path) const;
    /// A Lua thread for one call, anchored in the registry by `anchor`; a spare one when there is one.
    std::optional<std::string> takeThread(lua_State*& thread, int& anchor);

    Server& server_;
    const InterpreterSettings settings_;
    Mutex dispatcherLock_;
    std::atomic<bool> isTaken_ = false;    ///< a hint for the spinning: set while a thread holds `dispatcherLock_`
    std::atomic<bool> hasNext_ = false;    ///< a thread spins until `isTaken_` is clear; the others wait for this one
    std::atomic<unsigned> comingBack_ = 0; ///< scripts that spin to take their turn back, which the next lets go first
    size_t memoryUsed_ = 0;
    size_t memoryGiven_ = 0;
    bool isClosing_ = false;
    u64 turnStartedMs_ = 0;
    const std::unique_ptr<CompiledScripts> compiled_;
    std::vector<int> spareThreads_; ///< anchors of Lua threads that ended their last call without an error
    std::unique_ptr<lua_State, void (*)(lua_State*)> lua_;
};

} // namespace qd::kit
