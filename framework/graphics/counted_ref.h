#pragma once
// A reference to an object shared by count: copies share it, and the release that brings the
// count to 0 deletes the object and the count. Counts change only by interlocked increment and
// decrement.
#include "foundation/locks.h"
#include "platform/types.h"

template <class T>
class CountedRef {
public:
    CountedRef() = default;
    // Takes the object with a count of 1.
    explicit CountedRef(T* object) : object_(object), count_(new LONG(1)) {}
    CountedRef(const CountedRef& other) : object_(other.object_), count_(other.count_) { take(); }
    CountedRef& operator=(const CountedRef& other) {
        // The new reference is taken first, so assigning a reference to itself keeps the object.
        T* object = other.object_;
        LONG* count = other.count_;
        other.take();
        release();
        object_ = object;
        count_ = count;
        return *this;
    }
    ~CountedRef() { release(); }

    T* get() const { return object_; }
    // The current count; 0 for a null reference.
    LONG use_count() const { return count_ == nullptr ? 0 : *count_; }
    friend bool operator==(const CountedRef& a, const CountedRef& b) { return a.object_ == b.object_; }

private:
    void take() const {
        if (count_ != nullptr) {
            atomic_increment(*count_);
        }
    }
    // A reference without a count is released without effect.
    void release() {
        if (count_ != nullptr && atomic_decrement(*count_) == 0) {
            delete object_;
            delete count_;
        }
        object_ = nullptr;
        count_ = nullptr;
    }

    T* object_ = nullptr;
    LONG* count_ = nullptr;
};
