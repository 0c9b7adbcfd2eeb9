#pragma once

#include "platform/Bytes.h"
#include "platform/Threads.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace qd {

/// An owned copy of one block of data.
using CFileBuffer = std::vector<u8>;

/// Carries records from threads that must not wait for the flash to the one thread that writes them.
class CFileQue {
public:
    static constexpr size_t defaultMaximum = 100;

    explicit CFileQue(size_t maximum = defaultMaximum) : maximum_(maximum) {}

    /// Appends a copy and sets the writer's event, if it has one. False when the queue is full: it is the new block
    /// that is dropped. Any thread.
    bool Add(ConstBytes block);
    /// The event that tells the writer of each new block. It must outlive the queue.
    void WakeOnAdd(Event& writer) { writer_ = &writer; }
    bool IsEmpty() const { return GetCount() == 0; }
    size_t GetCount() const;

    /// Takes the oldest block out. For the writer.
    std::optional<CFileBuffer> RemoveHead();
    /// Hands the blocks to `write`, oldest first and outside the queue's lock. A block leaves the queue only once it is
    /// written, so one for which `write` answers false is tried again by the next call. True when all were written.
    /// One writer at a time.
    bool Drain(const std::function<bool(ConstBytes)>& write);

private:
    const CFileBuffer* Head() const;

    mutable Mutex mutex_;
    std::deque<CFileBuffer> blocks_;
    size_t maximum_;
    Event* writer_ = nullptr;
};

} // namespace qd
