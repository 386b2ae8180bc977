#pragma once
// The component interfaces of the phone: class and interface ids, the counted base interface,
// byte streams, creation of the in-process classes this device has (the contacts application
// and the imaging factory), and the process heap that property buffers live on.
#include <cstddef>

#include "platform/types.h"

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using CLSID = GUID;
using IID = GUID;
using REFCLSID = const CLSID&;
using REFIID = const IID&;

bool operator==(const GUID& a, const GUID& b);

constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

extern const IID IID_IUnknown;
extern const IID IID_IStream;

class IUnknown {
public:
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

// A sequential byte source; Read answers S_FALSE when it gave fewer bytes than asked.
class IStream : public IUnknown {
public:
    virtual HRESULT Read(void* buffer, ULONG size, ULONG* read) = 0;
};

// The device's in-process classes: the contacts application and the imaging factory. Others
// answer REGDB_E_CLASSNOTREG; an outer object CLASS_E_NOAGGREGATION.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);

// The process heap: blocks of the C library's allocator.
constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008;
HANDLE GetProcessHeap();
LPVOID HeapAlloc(HANDLE heap, DWORD flags, std::size_t size);
// A null block is allocated afresh; on failure the old block stays valid and null is answered.
LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, std::size_t size);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);
