#pragma once
// One process-wide instance of a class T that derives from Singleton<T>; building a second one
// while the first lives is a fatal error.
#include "foundation/log.h"

template <class T>
class Singleton {
public:
    // Read only while the object exists.
    static T* instance() { return static_cast<T*>(instance_); }

protected:
    Singleton() {
        if (instance_)
            fatal_error(u"Singleton::Singleton()", u"Singleton is already instantiated");
        instance_ = this;
    }
    ~Singleton() { instance_ = nullptr; }
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

private:
    static inline Singleton* instance_ = nullptr;
};
