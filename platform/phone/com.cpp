/*
 * Turns class ids into new objects and serves the process heap from the C library's allocator.
 * CoCreateInstance compares the class id with the two it knows and passes the interface id and out
 * pointer on to that class's creation function, whose result it returns. The heap functions accept
 * just the handle that GetProcessHeap gives and keep no list of blocks.
 */
#include "platform/phone/com.h"

#include <cstdlib>
#include <cstring>

#include "platform/phone/com_object.h"
#include "platform/phone/imaging.h"
#include "platform/phone/poom.h"

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

// The one process heap; its handle is only ever compared with itself.
constexpr HANDLE PROCESS_HEAP = 0x48454150;

}  // namespace

bool operator==(const GUID& a, const GUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // The answer pointer is already null here, so a refused call leaves no stale object behind.
    if (outer)
        return CLASS_E_NOAGGREGATION;
    if (clsid == CLSID_Application)
        return create_contacts_application(iid, object);
    if (clsid == CLSID_ImagingFactory)
        return create_imaging_factory(iid, object);
    return REGDB_E_CLASSNOTREG;
}

HANDLE GetProcessHeap() { return PROCESS_HEAP; }

LPVOID HeapAlloc(HANDLE heap, DWORD flags, std::size_t size) {
    if (heap != PROCESS_HEAP)
        return nullptr;
    // A block of 0 bytes is still a block of its own.
    return (flags & HEAP_ZERO_MEMORY) ? std::calloc(1, size ? size : 1) : std::malloc(size ? size : 1);
}

LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, std::size_t size) {
    if (heap != PROCESS_HEAP)
        return nullptr;
    if (!block)
        return HeapAlloc(heap, flags, size);
    // A size of 0 may make realloc free the block, so at least one byte is asked for and the
    // caller keeps a block to free.
    return std::realloc(block, size ? size : 1);
}

BOOL HeapFree(HANDLE heap, DWORD, LPVOID block) {
    if (heap != PROCESS_HEAP)
        return FALSE;
    std::free(block);
    return TRUE;
}
