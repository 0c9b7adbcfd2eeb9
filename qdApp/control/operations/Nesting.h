#pragma once

#include "platform/Threads.h"

#include <algorithm>
#include <vector>

namespace qd::operations {

/// Marks something as being worked on by this thread, for a scope. Registers can be wired in a circle, and this is
/// where a thread finds out that it has come round.
class [[nodiscard]] Nesting {
public:
    explicit Nesting(const void* subject)
        : circular_(entered().size() >= deepest || std::ranges::count(entered(), subject) > 0)
    {
        entered().push_back(subject);
    }
    ~Nesting() { entered().pop_back(); }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

    /// The thread was at this subject already, or has gone as deep as its stack should.
    bool isCircular() const { return circular_; }

private:
    static constexpr size_t deepest = 256;
    struct Entered {
        std::vector<const void*> subjects;
    };
    static std::vector<const void*>& entered() { return perThread<Entered>().subjects; }

    bool circular_;
};

} // namespace qd::operations
