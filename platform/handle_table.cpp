/*
 * Maps handle values to shared objects, with one mutex guarding both the map and the counter.
 * Lookups hand out shared ownership, so an object in use survives the removal of its handle.
 */
#include "platform/handle_table.h"

#include <mutex>
#include <unordered_map>

namespace {

// Handle values start well above the small pseudo handles and step by 4, as on the phone.
constexpr HANDLE FIRST_HANDLE = 0x00001000;

std::mutex g_mutex;
std::unordered_map<HANDLE, std::shared_ptr<KernelObject>> g_objects;
HANDLE g_next = FIRST_HANDLE;

}  // namespace

HANDLE handle_add(std::shared_ptr<KernelObject> object) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // The first handle given is 0x1004. After wrapping at the upper bound, values still in the
    // table are skipped.
    do {
        g_next += 4;
        if (g_next < FIRST_HANDLE || g_next >= 0x7FFF0000u)
            g_next = FIRST_HANDLE + 4;
    } while (g_objects.count(g_next) != 0);
    g_objects.emplace(g_next, std::move(object));
    return g_next;
}

std::shared_ptr<KernelObject> handle_get(HANDLE handle) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto found = g_objects.find(handle);
    return found == g_objects.end() ? nullptr : found->second;
}

bool handle_remove(HANDLE handle) {
    // Declared before the lock so that it is destroyed after the unlock; a destructor that used
    // the table would otherwise deadlock.
    std::shared_ptr<KernelObject> removed;  // destroyed outside the lock
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto found = g_objects.find(handle);
    if (found == g_objects.end())
        return false;
    removed = std::move(found->second);
    g_objects.erase(found);
    return true;
}
