#pragma once

#include "platform/Bytes.h"
#include "qdCommon/WideString.h"

#include <algorithm>
#include <list>
#include <vector>

/// \file
/// The program's own containers, for interfaces that name them. They are not synchronised.

namespace qd {

class CObject {
public:
    virtual ~CObject() = default;
};

/// An array that grows by a chosen step. New elements are zero, null or empty.
template <class Element>
class CArray : public CObject {
public:
    static constexpr int keepStep = -1;

    int GetSize() const { return static_cast<int>(elements_.size()); }
    int GetAllocated() const { return static_cast<int>(elements_.capacity()); }
    const Element& GetAt(int index) const { return elements_.at(index); }
    Element& operator[](int index) { return elements_.at(index); }
    auto begin() const { return elements_.begin(); }
    auto end() const { return elements_.end(); }

    /// A step of 0 grows the allocation by an eighth, within 4 to 1024 elements. A size of 0 frees it.
    void SetSize(int size, int growBy = keepStep)
    {
        if (growBy != keepStep)
            growBy_ = growBy;
        if (size > GetAllocated() && GetAllocated() > 0) {
            const int step = growBy_ != 0 ? growBy_ : std::clamp(GetSize() / 8, 4, 1024);
            elements_.reserve(std::max(size, GetAllocated() + step));
        }
        elements_.resize(size);
        if (size == 0)
            FreeExtra();
    }

    void SetAtGrow(int index, Element value)
    {
        if (index >= GetSize())
            SetSize(index + 1);
        elements_.at(index) = std::move(value);
    }

    void RemoveAt(int index, int count = 1) { elements_.erase(begin() + index, begin() + index + count); }
    void FreeExtra() { elements_.shrink_to_fit(); }

protected:
    std::vector<Element> elements_;

private:
    int growBy_ = 0;
};

using CWordArray = CArray<u16>;
using CInt64Array = CArray<s64>;
using CDoubleArray = CArray<double>;
using CPtrArray = CArray<void*>;
using CStringArray = CArray<CWideString>;

/// Its order ignores letter case and keeps equal strings as they were.
class CStringSort : public CStringArray {
public:
    void Sort() { std::ranges::stable_sort(elements_, Precedes); }
    /// Empty when the array is.
    CWideString Smallest() const { return elements_.empty() ? CWideString() : std::ranges::min(elements_, Precedes); }

private:
    static bool Precedes(const CWideString& a, const CWideString& b) { return compareWideIgnoreCase(a, b) < 0; }
};

/// A list of objects that it does not own.
class CObList : public CObject {
public:
    using Position = std::list<CObject*>::const_iterator;

    int GetCount() const { return static_cast<int>(objects_.size()); }
    Position begin() const { return objects_.begin(); }
    Position end() const { return objects_.end(); }

    Position AddTail(CObject* object) { return objects_.insert(objects_.end(), object); }
    void RemoveAt(Position position) { objects_.erase(position); }
    void RemoveAll() { objects_.clear(); }

    /// Null when the list is empty.
    CObject* RemoveHead()
    {
        if (objects_.empty())
            return nullptr;
        CObject* head = objects_.front();
        objects_.pop_front();
        return head;
    }

private:
    std::list<CObject*> objects_;
};

} // namespace qd
