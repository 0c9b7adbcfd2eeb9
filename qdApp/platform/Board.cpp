/*
 * Makes the board's parts on demand and takes them down in the reverse of the order in which they
 * were finished. `part` reads a slot without a lock and turns to `makePart` while the slot is
 * null; `Owner` holds the references that keep the parts alive, in the order that the destructor
 * unwinds.
 */
#include "platform/Board.h"

#include "platform/FileSystem.h"
#include "platform/Power.h"
#include "platform/Scheduler.h"

#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace qd {

struct Board::Owner {
    // Recursive, because a part's constructor may ask for another part and so enter `makePart`
    // again on the same thread.
    std::recursive_mutex mutex;
    std::vector<std::pair<size_t, std::shared_ptr<void>>> parts;
};

Board::Board(BoardOptions options) : options_(std::move(options)), owner_(std::make_unique<Owner>())
{
    if (current_)
        throw std::logic_error("there is a board already");
    for (const char* name : {"fs", "board"}) {
        const auto folder = std::filesystem::path(options_.root) / name;
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        // A folder that exists already is no error above, even when this user cannot write to it.
        if (!error && access(folder.c_str(), R_OK | W_OK | X_OK) != 0)
            error.assign(errno, std::generic_category());
        if (error)
            throw std::runtime_error("cannot use " + folder.string() + ": " + error.message());
    }
    options_.root = std::filesystem::canonical(options_.root);
    current_ = this;
    part<Scheduler>();  // first, so that it outlives every part that waits
    part<FileSystem>(); // and this every part that has a file open
    part<Power>();      // before any file is opened: a clean boot loses the battery-backed folders
}

Board::~Board()
{
    for (;;) {
        std::unique_lock lock(owner_->mutex);
        if (owner_->parts.empty())
            break;
        // Taken off under the lock but destroyed outside it, with its slot still set, so a thread
        // that the part waits for can still reach parts. The list is looked at afresh each time,
        // as a destructor may make another part.
        auto [index, newest] = std::move(owner_->parts.back());
        owner_->parts.pop_back();
        lock.unlock();
        newest.reset();
        parts_[index] = nullptr;
    }
    current_ = nullptr;
}

std::string Board::boardFile(std::string_view name) const
{
    return (options_.root + "/board/").append(name);
}

size_t Board::newPartIndex()
{
    static std::atomic<size_t> next = 0;
    const size_t index = next++;
    // Indexes belong to types, not boards: a later board uses the same ones, 0 to 127.
    if (index >= maxParts)
        throw std::length_error("too many kinds of board parts");
    return index;
}

void* Board::makePart(size_t index, std::shared_ptr<void> (*make)())
{
    const std::scoped_lock lock(owner_->mutex);
    // Another thread may have made it since `part` saw null. When A's constructor uses B, B is
    // listed first, so A is destroyed before it.
    if (!parts_[index]) {
        auto made = make();
        parts_[index] = made.get();
        owner_->parts.emplace_back(index, std::move(made));
    }
    return parts_[index];
}

} // namespace qd
