#pragma once
// The process's table of kernel handles (files, searches, processes, mutexes, queues, modules):
// 32-bit handle values standing for shared objects of the stand-in.
#include <memory>
#include <string>

#include "platform/types.h"

class KernelObject {
public:
    virtual ~KernelObject() = default;
    // A host descriptor that becomes readable when the object may be signalled, or -1 when the
    // object can only be polled.
    virtual int wait_descriptor() const { return -1; }
    // Whether the descriptor signals by becoming writable rather than readable.
    virtual bool waits_for_writable() const { return false; }
    // WAIT_OBJECT_0 (or WAIT_ABANDONED) when signalled, taking the object where waiting takes it
    // (a mutex); WAIT_TIMEOUT when not signalled; WAIT_FAILED when the object cannot be waited on.
    virtual DWORD try_wait() { return 0xFFFFFFFFu; }
    // Whether try_wait would succeed now, without taking anything.
    virtual bool signalled() const { return false; }
    // Undoes a successful try_wait (taken is what it answered), for a wait on all objects that
    // could not take them all.
    virtual void give_back(DWORD /*taken*/) {}
};

HANDLE handle_add(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> handle_get(HANDLE handle);
// Takes the handle out of the table; false when it was not there.
bool handle_remove(HANDLE handle);

template <class T>
std::shared_ptr<T> handle_get_as(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(handle_get(handle));
}

// The device path of the program behind a process handle (or GetCurrentProcess()); empty when it
// is not a process handle or the program lies outside the device.
std::u16string process_module_path(HANDLE process);
