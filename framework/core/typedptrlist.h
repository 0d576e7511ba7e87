#pragma once

#include <cstddef>
#include <deque>

namespace fw {

/// An ordered list of non-null pointers, as documents keep their objects:
/// append at the tail, remove the head, walk from the head. It owns nothing;
/// its owner deletes the objects.
template <class T>
class TypedPtrList {
public:
    using const_iterator = typename std::deque<T*>::const_iterator;

    void AddTail(T* p) { items_.push_back(p); }
    bool IsEmpty() const { return items_.empty(); }
    std::size_t GetCount() const { return items_.size(); }
    T* GetHead() const { return items_.front(); }
    T* GetTail() const { return items_.back(); }
    T* RemoveHead() {
        T* p = items_.front();
        items_.pop_front();
        return p;
    }
    void RemoveAll() { items_.clear(); }

    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

private:
    std::deque<T*> items_;
};

}  // namespace fw
