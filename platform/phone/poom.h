#pragma once
// The contacts application of the phone, kept in <root>/.system/contacts.db: an ordered list of
// items, each with its object id, string properties by property id and the bytes of a picture.
// Programs reach it as the contacts application object (CoCreateInstance of
// CLSID_Application); the device console writes it through the contact_db_* calls below.
#include <string>
#include <utility>
#include <vector>

#include "platform/phone/com.h"

using CEOID = DWORD;
using CEPROPID = DWORD;

// Property ids carry their type in the low word.
constexpr WORD CEVT_LPWSTR = 0x001F;
constexpr WORD CEVT_STREAM = 0x0064;
constexpr WORD CEVT_RECID = 0x0066;
constexpr CEPROPID PIMPR_OID = 0x10000066;      // the item's object id (val.ulVal)
constexpr CEPROPID PIMPR_PICTURE = 0x00FF0064;  // the picture's bytes, read as a stream
constexpr WORD PROP_TYPE(CEPROPID id) { return static_cast<WORD>(id & 0xFFFF); }

// One property value of a GetProps answer; a property the item lacks has CEDB_PROPNOTFOUND in
// wFlags and no value.
constexpr WORD CEDB_PROPNOTFOUND = 0x0400;
union CEVALUNION {
    LPWSTR lpwstr;
    ULONG ulVal;
};
struct CEPROPVAL {
    CEPROPID propid;
    WORD wLenData;
    WORD wFlags;
    CEVALUNION val;
};

// GetProps flags: the answer buffer may be (re)allocated on the given heap.
constexpr ULONG CEDB_ALLOWREALLOC = 0x00000001;
constexpr DWORD OLF_READ = 0x00000001;  // OpenProperty access
constexpr int olFolderContacts = 10;

constexpr HRESULT E_INSUFFICIENT_BUFFER = static_cast<HRESULT>(0x8007007Au);
constexpr HRESULT E_ITEM_NOT_FOUND = static_cast<HRESULT>(0x80070490u);

extern const CLSID CLSID_Application;
extern const IID IID_IPOutlookApp;
extern const IID IID_IPOutlookApp2;
extern const IID IID_IPOlItems2;

// Every property answer is one heap block: count CEPROPVAL records, then the strings they
// point into. *buffer is reused when *size is large enough; with CEDB_ALLOWREALLOC it is
// reallocated (or allocated when null) on heap, else E_INSUFFICIENT_BUFFER. *size is the
// block's size in bytes.
class IItem : public IUnknown {
public:
    virtual HRESULT GetProps(const CEPROPID* ids, ULONG flags, WORD count, CEPROPVAL** buffer, ULONG* size,
                             HANDLE heap) = 0;
    // PIMPR_PICTURE only; E_ITEM_NOT_FOUND when the item has no picture.
    virtual HRESULT OpenProperty(CEPROPID id, DWORD access, IStream** stream) = 0;
};

// The items of a folder as they stood when the collection was taken; indexes count from 1.
class IPOutlookItemCollection : public IUnknown {
public:
    virtual HRESULT get_Count(int* count) = 0;
};

// The collection read by item index (IID_IPOlItems2); GetProps as IItem::GetProps. Every item
// answers with its properties as they stood when the collection was taken (all of them read at
// once), also when it has been changed or removed since.
class IPOlItems2 : public IUnknown {
public:
    virtual HRESULT GetProps(int index, const CEPROPID* ids, ULONG flags, WORD count, CEPROPVAL** buffer, ULONG* size,
                             HANDLE heap) = 0;
};

class IFolder : public IUnknown {
public:
    virtual HRESULT get_Items(IPOutlookItemCollection** items) = 0;
};

// Every call but Logon fails before the logon and, where it reads, while the device has no
// contacts database.
class IPOutlookApp : public IUnknown {
public:
    virtual HRESULT Logon(HWND window) = 0;
    virtual HRESULT Logoff() = 0;
};

class IPOutlookApp2 : public IPOutlookApp {
public:
    virtual HRESULT GetDefaultFolder(int folder, IFolder** result) = 0;
    virtual HRESULT GetItemFromOidEx(CEOID oid, DWORD flags, IItem** item) = 0;
};

// The device side (the device console). An item's properties are string properties (type
// CEVT_LPWSTR) other than the object id; each is given at most once.
using ContactProperty = std::pair<CEPROPID, std::u16string>;
struct ContactItemRecord {
    CEOID oid = 0;
    std::vector<ContactProperty> properties;  // in property-id order
    bool has_picture = false;
    std::vector<BYTE> picture;
};
// Creates the database when it is missing. False when the properties are not string properties
// or the database cannot be written.
bool contact_db_add(const std::vector<ContactProperty>& properties, const std::vector<BYTE>* picture, CEOID& oid);
// found says whether the item exists; false when the database cannot be read or written.
bool contact_db_read(CEOID oid, ContactItemRecord& record, bool& found);
bool contact_db_set_picture(CEOID oid, const std::vector<BYTE>* picture, bool& found);
bool contact_db_remove(CEOID oid, bool& found);
