#pragma once

#include "platform/Bytes.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace qd {

/// What a device keeps of the options that it was commissioned with, for a start that does not give them: a line
/// "port_offset = N". Relative to the root.
constexpr std::string_view keptOptionsFile = "board/options.ini";
constexpr std::string_view keptPortOffsetName = "port_offset";
/// So that the highest port, 502 moved by it, is still a port.
constexpr int largestPortOffset = 65000;

struct BoardOptions {
    /// The speed of a board under test: time moves only while the thread that made the board waits.
    static constexpr u32 stepped = 0;

    std::string root = "device";
    std::string listenAddress = "127.0.0.1";
    int portOffset = 8000;
    std::map<std::string, std::string> serialLines; ///< "COM1" to a host device such as "/dev/ttyUSB0"
    u32 speed = 1;
    /// The device's clock at switch-on, seconds since 1970, in place of the one that the root kept. 0 keeps that one.
    u32 startClock = 0;
    /// Above speed 1: after this many seconds of board time board time stands still, and the board asks for the
    /// orderly shutdown as SIGTERM does. 0 runs on. With `startClock` it makes a replay that gives the same records.
    u32 stopAfterSeconds = 0;
    /// At speed 1: after a reply on a TCP connection whose requests come back to back, one connection at a time reads
    /// without waiting for this many microseconds, which saves the host's wake-up. 0, the usual, never spins.
    u32 spinAfterReplyUs = 0;
};

/// The flow computer's hardware and operating system, made of software. One exists at a time.
///
/// The board itself only owns things. Each facility has a narrow header of its own and a function that reaches it:
/// `fileSystem()`, `registry()` and so on.
class Board {
public:
    /// Creates the root's folders. Throws std::runtime_error, with one line for the user, when they are unusable.
    explicit Board(BoardOptions options);
    /// Destroys its parts, the newest first. Threads that no part owns must have ended.
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    const BoardOptions& options() const { return options_; }

    /// Host path of a file in the folder "board" of the root.
    std::string boardFile(std::string_view name) const;

    /// The board's one T, made at its first use and destroyed with the board. This is where everything lives that
    /// would otherwise be a global, so that a new board is a new device. Any thread; T's constructor may use other
    /// parts but must not wait.
    template <class T>
    T& part()
    {
        static const size_t index = newPartIndex();
        void* made = parts_[index].load(std::memory_order_acquire);
        if (!made)
            made = makePart(index, [] { return std::shared_ptr<void>(std::make_shared<T>()); });
        return *static_cast<T*>(made);
    }

private:
    static constexpr size_t maxParts = 128;
    struct Owner;

    static size_t newPartIndex();
    void* makePart(size_t index, std::shared_ptr<void> (*make)());

    BoardOptions options_;
    std::atomic<void*> parts_[maxParts] = {};
    std::unique_ptr<Owner> owner_;

    static inline Board* current_ = nullptr;
    friend Board& board();
};

/// The board that exists now.
inline Board& board()
{
    return *Board::current_;
}

} // namespace qd
