/*
 * Holds copies of blocks, up to a maximum, between the threads that add them and the writer that
 * drains them; the mutex guards the deque but is not held during a write.
 */
#include "qdCommon/FileQue.h"

namespace qd {

bool CFileQue::Add(ConstBytes block)
{
    // Copied before locking, to keep the lock short.
    CFileBuffer copy(block.begin(), block.end());
    {
        const MutexLock lock(mutex_);
        if (blocks_.size() >= maximum_)
            return false;
        blocks_.push_back(std::move(copy));
    }
    if (writer_)
        writer_->set();
    return true;
}

size_t CFileQue::GetCount() const
{
    const MutexLock lock(mutex_);
    return blocks_.size();
}

std::optional<CFileBuffer> CFileQue::RemoveHead()
{
    const MutexLock lock(mutex_);
    if (blocks_.empty())
        return std::nullopt;
    CFileBuffer head = std::move(blocks_.front());
    blocks_.pop_front();
    return head;
}

bool CFileQue::Drain(const std::function<bool(ConstBytes)>& write)
{
    // Appending to a deque moves none of its elements, so the head can be read without the lock.
    while (const CFileBuffer* head = Head()) {
        if (!write(*head))
            return false;
        // Still the block just written, since Add only appends and there is one writer.
        RemoveHead();
    }
    return true;
}

const CFileBuffer* CFileQue::Head() const
{
    const MutexLock lock(mutex_);
    return blocks_.empty() ? nullptr : &blocks_.front();
}

} // namespace qd
