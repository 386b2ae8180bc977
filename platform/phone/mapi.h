#pragma once
// The messaging interface: the device's message stores (accounts such as "SMS" and "Mail"),
// kept as a list in <root>/.system/stores.db. Without that database the interface cannot be
// initialised. The stores table lists one row per store in the list's order, each row holding
// PR_ENTRYID first and PR_DISPLAY_NAME second.
#include <string>
#include <vector>

#include "platform/types.h"

constexpr ULONG MAPI_UNICODE = 0x80000000u;
constexpr ULONG PT_BINARY = 0x0102;
constexpr ULONG PT_UNICODE = 0x001F;
constexpr ULONG PR_ENTRYID = 0x0FFF0102u;
constexpr ULONG PR_DISPLAY_NAME = 0x3001001Fu;
constexpr DWORD ERROR_NOT_FOUND = 1168;
constexpr HRESULT HRESULT_FROM_WIN32(DWORD error) {
    return error == 0 ? S_OK : static_cast<HRESULT>((error & 0xFFFFu) | 0x80070000u);
}
constexpr HRESULT MAPI_E_NOT_FOUND = static_cast<HRESULT>(0x8004010Fu);
constexpr HRESULT MAPI_E_NOT_INITIALIZED = static_cast<HRESULT>(0x80040605u);
constexpr HRESULT MAPI_E_LOGON_FAILED = static_cast<HRESULT>(0x80040111u);

struct SBinary {
    ULONG cb;
    LPBYTE lpb;
};

union PropValue {
    LONG l;
    LPWSTR lpszW;
    SBinary bin;
};

struct SPropValue {
    ULONG ulPropTag;
    ULONG dwAlignPad;
    PropValue Value;
};

struct SRow {
    ULONG ulAdrEntryPad;
    ULONG cValues;
    SPropValue* lpProps;
};

// cRows rows follow the count.
struct SRowSet {
    ULONG cRows;
    SRow aRow[1];
};

struct SPropTagArray {
    ULONG cValues;
    ULONG aulPropTag[1];
};

class IMAPITable {
public:
    // Up to row_count rows from the cursor on; an empty set past the last row.
    virtual HRESULT QueryRows(LONG row_count, ULONG flags, SRowSet** rows) = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IMAPITable() = default;
};

class IMsgStore {
public:
    // The asked properties in order; free the answer with MAPIFreeBuffer.
    virtual HRESULT GetProps(const SPropTagArray* tags, ULONG flags, ULONG* count, SPropValue** props) = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IMsgStore() = default;
};

class IMAPISession {
public:
    virtual HRESULT GetMsgStoresTable(ULONG flags, IMAPITable** table) = 0;
    virtual HRESULT OpenMsgStore(ULONG_PTR ui_param, ULONG entry_size, const BYTE* entry_id, const void* interface_id,
                                 ULONG flags, IMsgStore** store) = 0;
    virtual HRESULT Logoff(ULONG_PTR ui_param, ULONG flags, ULONG reserved) = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IMAPISession() = default;
};

// Counted per process; MAPI_E_NOT_INITIALIZED when the device has no store list.
HRESULT MAPIInitialize(LPVOID init);
void MAPIUninitialize();
HRESULT MAPILogonEx(ULONG_PTR ui_param, LPWSTR profile, LPWSTR password, ULONG flags, IMAPISession** session);
ULONG MAPIFreeBuffer(LPVOID buffer);
void FreeProws(SRowSet* rows);

// The device side of the list (the device console): names in order; adding a name already
// listed (compared without regard to case) keeps the list as it is. False when the list cannot
// be read or written.
bool message_store_names(std::vector<std::u16string>& names);
bool message_store_add(const std::u16string& name);
bool message_store_remove(const std::u16string& name, bool& removed);
