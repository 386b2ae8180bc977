#pragma once
// The phone's contacts: the records the screens show and the reader over the phone's contacts
// database. Contacts are read on demand; nothing is kept here between calls.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/graphics/picture.h"
#include "platform/types.h"

class IImage;
class IPOutlookApp;

enum ContactFieldKind : std::int32_t {
    FIELD_MOBILE = 0,
    FIELD_BUSINESS_TEL = 1,
    FIELD_BUSINESS2_TEL = 2,
    FIELD_HOME_TEL = 3,
    FIELD_HOME2_TEL = 4,
    FIELD_CAR_TEL = 5,
    FIELD_RADIO_TEL = 6,
    FIELD_COMPANY_MAIN_TEL = 7,
    FIELD_ASSISTANT_TEL = 8,
    FIELD_EMAIL1 = 9,
    FIELD_EMAIL2 = 10,
    FIELD_EMAIL3 = 11,
    FIELD_WEB_PAGE = 12,
    FIELD_MIDDLE_NAME = 13,
    FIELD_SUFFIX = 14,
    FIELD_NICK_NAME = 15,
    FIELD_DEPARTMENT = 16,
    FIELD_JOB_TITLE = 17,
    FIELD_ASSISTANT_NAME = 18,
    FIELD_BUSINESS_FAX = 19,
    FIELD_HOME_FAX = 20,
    FIELD_PAGER_NUMBER = 21,
    FIELD_FILE_AS = 22,
    FIELD_UNKNOWN = 23,
};

enum ContactFieldCategory : std::int32_t {
    CATEGORY_TELEPHONE = 0,
    CATEGORY_EMAIL = 1,
    CATEGORY_WEB_PAGE = 2,
    CATEGORY_OTHER = 4,
};

// The kinds that have a database property: FIELD_MOBILE to FIELD_FILE_AS.
constexpr std::int32_t CONTACT_PROPERTY_KINDS = 23;
// Fields are made from the kinds up to this one (FIELD_ASSISTANT_NAME); the faxes, the pager and
// "file as" are read and not used.
constexpr std::int32_t LAST_FIELD_KIND = FIELD_ASSISTANT_NAME;

// The database property of a kind (FIELD_MOBILE to FIELD_FILE_AS), 0 for any other.
DWORD contact_field_property(std::int32_t kind);

// The first name, last name and company properties.
constexpr DWORD CONTACT_FIRST_NAME_PROPERTY = 0x0082001F;
constexpr DWORD CONTACT_LAST_NAME_PROPERTY = 0x0084001F;
constexpr DWORD CONTACT_COMPANY_PROPERTY = 0x008A001F;

struct ContactField {
    ContactField() = default;
    ContactField(std::int32_t field_kind, std::u16string field_value);

    // Sets the kind and the category that goes with it.
    void set_kind(std::int32_t field_kind);
    // "Mobile" ... "FileAs", "Unknown" for any kind outside the table.
    std::u16string kind_name() const;
    static std::int32_t category_of(std::int32_t kind);

    std::int32_t category = CATEGORY_OTHER;
    std::int32_t kind = FIELD_UNKNOWN;
    std::u16string value;
};

struct Contact {
    std::int32_t id = 0;  // the database's object id; 0 for an empty contact
    std::u16string first_name;
    std::u16string last_name;
    std::u16string company;
    Picture photo;                     // empty until load_photo
    std::vector<ContactField> fields;  // in kind order
};

// The drawn size and place of an image of iw x ih fitted into a box of bw x bh; false when
// nothing can be drawn (an image or a result without width or height).
struct PhotoPlacement {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};
bool fit_photo(std::int32_t iw, std::int32_t ih, std::int32_t bw, std::int32_t bh, PhotoPlacement& placement);

// The image fitted into a box of width x height as a contact's photo; the empty picture when it
// cannot be drawn.
Picture photo_from_image(IImage& image, std::int32_t width, std::int32_t height);

// The logged-on connection to the contacts database; without it every read fails quietly.
class PoomSession {
public:
    explicit PoomSession(HANDLE heap);
    ~PoomSession();
    PoomSession(const PoomSession&) = delete;
    PoomSession& operator=(const PoomSession&) = delete;

    HANDLE heap() const { return heap_; }
    // Null when the database could not be reached.
    IPOutlookApp* application() const { return application_; }

private:
    HANDLE heap_;
    IPOutlookApp* application_ = nullptr;
};

// Where a full load of the contacts puts them, one by one in the folder's order.
class ContactsReceiver {
public:
    // The folder holds count items; called once, before the first place.
    virtual void begin(std::size_t count) = 0;
    // The record that item index (counting from 0) is read into, its id the object id the
    // database gave it (0 for none); null leaves the contact out. Names, company and fields of
    // the record are written over in place, keeping its strings' room; the rest is left.
    virtual Contact* place(std::size_t index, std::int32_t id) = 0;
    // The record given by place has been filled.
    virtual void filled(Contact& contact) = 0;

protected:
    ~ContactsReceiver() = default;
};

// The display name written into name: first name, a blank only when both names are there, last
// name; the company when both are empty.
void write_display_name(const Contact& contact, std::u16string& name);

class ContactsSource {
public:
    ContactsSource();

    // Reads the contact whose id is set; false (the contact left as it was) when the item or its
    // properties cannot be had.
    bool read_contact(Contact& contact) const;
    // Every contact of the default contacts folder; one that cannot be read stays an empty
    // contact (id 0). Nothing is added when the folder cannot be read.
    void load_all_contacts(std::vector<Contact>& contacts) const;
    // The same, handed to the receiver; contacts that cannot be read are not handed. Nothing is
    // handed, nor begin called, when the folder cannot be read.
    void load_all_contacts(ContactsReceiver& receiver) const;
    // The photo fitted into a box of width x height, with the transparent key where the image
    // leaves the box uncovered; the empty picture when the contact has none.
    void load_photo(Contact& contact, std::int32_t width, std::int32_t height) const;

private:
    PoomSession session_;
};
