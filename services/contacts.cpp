#include "services/contacts.h"

#include <limits>
#include <memory>

#include "framework/graphics/pixel_ops.h"
#include "framework/graphics/render_surface.h"
#include "platform/gdi/display_kit.h"
#include "platform/phone/imaging.h"
#include "platform/phone/poom.h"
#include "services/shell_services.h"

namespace {

struct KindEntry {
    const char16_t* name;
    DWORD property;
};

// Indexed by ContactFieldKind, so the rows must stay in the order of the enum: KINDS[9] is
// "Email1" and FIELD_EMAIL1 is 9.
constexpr KindEntry KINDS[CONTACT_PROPERTY_KINDS] = {
    {u"Mobile", 0x0096001F},        {u"BusinessTel", 0x0097001F},    {u"Business2Tel", 0x0098001F},
    {u"HomeTel", 0x0099001F},       {u"Home2Tel", 0x009A001F},       {u"CarTel", 0x009E001F},
    {u"RadioTel", 0x009F001F},      {u"CompanyMainTel", 0x00A0001F}, {u"AssistantTel", 0x00A1001F},
    {u"Email1", 0x0090001F},        {u"Email2", 0x0091001F},         {u"Email3", 0x0092001F},
    {u"WebPage", 0x00A7001F},       {u"MiddleName", 0x0083001F},     {u"Suffix", 0x0085001F},
    {u"NickName", 0x0086001F},      {u"Department", 0x008B001F},     {u"JobTitle", 0x008C001F},
    {u"AssistantName", 0x008F001F}, {u"BusinessFax", 0x009B001F},    {u"HomeFax", 0x009C001F},
    {u"PagerNumber", 0x009D001F},   {u"FileAs", 0x0080001F},
};

// The 27 properties read for every contact: object id, names, company, then every field kind.
constexpr WORD NAME_PROPERTIES = 4;
constexpr WORD CONTACT_PROPERTY_COUNT = NAME_PROPERTIES + CONTACT_PROPERTY_KINDS;

// Built at compile time from KINDS, so the ids asked for and the kinds they mean cannot drift
// apart. Positions 0 to 3 are id, first name, last name and company; kind k follows at 4 + k.
struct ContactProps {
    CEPROPID ids[CONTACT_PROPERTY_COUNT];
    constexpr ContactProps()
        : ids{PIMPR_OID, CONTACT_FIRST_NAME_PROPERTY, CONTACT_LAST_NAME_PROPERTY, CONTACT_COMPANY_PROPERTY} {
        for (WORD i = 0; i < CONTACT_PROPERTY_KINDS; ++i)
            ids[NAME_PROPERTIES + i] = KINDS[i].property;
    }
};
constexpr ContactProps CONTACT_PROPS;

// Holds one interface reference and releases it.
template <class T>
class Held {
public:
    Held() = default;
    ~Held() {
        if (pointer_)
            pointer_->Release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    T* operator->() const { return pointer_; }
    T* get() const { return pointer_; }
    // Hands out the bare address for a COM call to fill. A reference already held would be
    // overwritten without a release, so use it only while empty.
    T** out() { return &pointer_; }
    void** out_void() { return reinterpret_cast<void**>(&pointer_); }
    explicit operator bool() const { return pointer_ != nullptr; }

private:
    T* pointer_ = nullptr;
};

// The entry to each read: false without a logged-on application or when it lacks the newer
// interface, so callers need no null test of their own.
bool ask_app2(const PoomSession& session, Held<IPOutlookApp2>& app2) {
    IPOutlookApp* application = session.application();
    return application && SUCCEEDED(application->QueryInterface(IID_IPOutlookApp2, app2.out_void())) && app2;
}

// The property buffer on the process heap, reused from read to read and freed with its scope.
class PropertyBuffer {
public:
    explicit PropertyBuffer(HANDLE heap) : heap_(heap) {}
    ~PropertyBuffer() {
        if (values_)
            HeapFree(heap_, 0, values_);
    }
    PropertyBuffer(const PropertyBuffer&) = delete;
    PropertyBuffer& operator=(const PropertyBuffer&) = delete;

    // GetProps may reallocate the buffer, so it gets the addresses of both pointer and size and
    // updates them; pointers taken from get() before a read may be stale after it.
    CEPROPVAL** values() { return &values_; }
    ULONG* size() { return &size_; }
    // True when the last read filled the buffer.
    bool filled() const { return values_ != nullptr && size_ >= CONTACT_PROPERTY_COUNT * sizeof(CEPROPVAL); }
    const CEPROPVAL* get() const { return values_; }

private:
    HANDLE heap_;
    CEPROPVAL* values_ = nullptr;
    ULONG size_ = 0;
};

bool found(const CEPROPVAL& value) { return !(value.wFlags & CEDB_PROPNOTFOUND); }

// The text of a string value, empty when not found; its length from wLenData where that holds it.
std::u16string_view text_of(const CEPROPVAL& value) {
    if (!found(value) || !value.val.lpwstr)
        return {};
    if (value.wLenData >= sizeof(char16_t) && value.wLenData < 0xFFFF)
        return {value.val.lpwstr, value.wLenData / sizeof(char16_t) - 1};
    return value.val.lpwstr;
}

// The object id of the ContactProps values, 0 when not found.
std::int32_t id_of(const CEPROPVAL* values) {
    return found(values[0]) ? static_cast<std::int32_t>(values[0].val.ulVal) : 0;
}

// Fills the contact from the ContactProps values, written over in place (a contact read before
// keeps its strings' room); missing names and company become empty.
void fill_contact(const CEPROPVAL* values, Contact& contact) {
    if (found(values[0]))
        contact.id = id_of(values);
    contact.first_name.assign(text_of(values[1]));
    contact.last_name.assign(text_of(values[2]));
    contact.company.assign(text_of(values[3]));
    std::size_t count = 0;
    for (std::int32_t kind = 0; kind <= LAST_FIELD_KIND; ++kind)
        count += found(values[NAME_PROPERTIES + kind]) ? 1 : 0;
    contact.fields.resize(count);
    auto field = contact.fields.begin();
    for (std::int32_t kind = 0; kind <= LAST_FIELD_KIND; ++kind) {
        const CEPROPVAL& value = values[NAME_PROPERTIES + kind];
        if (!found(value))
            continue;
        field->set_kind(kind);
        field->value.assign(text_of(value));
        ++field;
    }
}

// Puts the contacts of a full load into a vector, one for every item of the folder.
class VectorReceiver : public ContactsReceiver {
public:
    explicit VectorReceiver(std::vector<Contact>& contacts) : contacts_(contacts) {}
    void begin(std::size_t count) override { contacts_.assign(count, Contact()); }
    Contact* place(std::size_t index, std::int32_t) override { return &contacts_[index]; }
    void filled(Contact&) override {}

private:
    std::vector<Contact>& contacts_;
};

// A conversion that truncates, refused when the value does not fit.
bool truncate_to_int(double value, std::int32_t& out) {
    // Truncation goes toward zero, so anything strictly between min - 1 and max + 1 fits. The test
    // is written as a negation so that NaN, which fails both comparisons, is refused too; casting
    // such values would be undefined.
    if (!(value > std::numeric_limits<std::int32_t>::min() - 1.0 &&
          value < std::numeric_limits<std::int32_t>::max() + 1.0))
        return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

// The image's thumbnail of the placement's size drawn into a box of bw x bh; null on failure.
std::unique_ptr<Surface565> draw_photo(IImage& image, const PhotoPlacement& place, std::int32_t bw, std::int32_t bh) {
    Held<IImage> thumbnail;
    if (FAILED(image.GetThumbnail(static_cast<UINT>(place.width), static_cast<UINT>(place.height), thumbnail.out())))
        return nullptr;
    const std::unique_ptr<Surface565> dib(create_gdi_surface(place.width, place.height));
    std::unique_ptr<Surface565> box(dib ? create_memory_surface(bw, bh) : nullptr);
    const RECT whole{0, 0, place.width, place.height};
    if (!box || FAILED(thumbnail->Draw(dib->dc(), &whole, nullptr)))
        return nullptr;
    RenderSurface target = RenderSurface::wrap(box.get());
    const bool covers = place.x <= 0 && place.y <= 0 && place.x + place.width >= bw && place.y + place.height >= bh;
    if (!covers)
        target.fill({0, 0}, {bw, bh}, SolidFillOp(KEY_565));
    RenderSurface::wrap(dib.get()).draw_to(target, {place.x, place.y}, CopyOp());
    return box;
}

}  // namespace

DWORD contact_field_property(std::int32_t kind) {
    return kind >= 0 && kind < CONTACT_PROPERTY_KINDS ? KINDS[kind].property : 0;
}

ContactField::ContactField(std::int32_t field_kind, std::u16string field_value) : value(std::move(field_value)) {
    set_kind(field_kind);
}

// Kind and category are set together; writing kind directly would leave the category behind.
void ContactField::set_kind(std::int32_t field_kind) {
    kind = field_kind;
    category = category_of(field_kind);
}

std::u16string ContactField::kind_name() const {
    return kind >= 0 && kind < CONTACT_PROPERTY_KINDS ? KINDS[kind].name : u"Unknown";
}

// Relies on the telephone kinds (0 to 8) and the e-mail kinds (9 to 11) being consecutive in the
// enum. Fax and pager numbers fall under CATEGORY_OTHER.
std::int32_t ContactField::category_of(std::int32_t kind) {
    if (kind >= FIELD_MOBILE && kind <= FIELD_ASSISTANT_TEL)
        return CATEGORY_TELEPHONE;
    if (kind >= FIELD_EMAIL1 && kind <= FIELD_EMAIL3)
        return CATEGORY_EMAIL;
    return kind == FIELD_WEB_PAGE ? CATEGORY_WEB_PAGE : CATEGORY_OTHER;
}

bool fit_photo(std::int32_t iw, std::int32_t ih, std::int32_t bw, std::int32_t bh, PhotoPlacement& placement) {
    // An image without width or height has no ratio.
    if (iw <= 0 || ih <= 0)
        return false;
    PhotoPlacement place;
    // An image smaller on both sides keeps its size and is centred: 20 x 10 in 48 x 48 lands at
    // (14, 19). One that equals the box on either side is scaled instead.
    if (iw < bw && ih < bh) {
        place = {(bw - iw) / 2, (bh - ih) / 2, iw, ih};
    } else {
        const double ratio = static_cast<double>(iw) / ih;
        const double inverse = static_cast<double>(ih) / iw;
        // The trial size only decides which side is matched to the box below; the placement is
        // computed afresh from the ratio.
        std::int32_t trial_width = iw, trial_height = ih;
        bool fits = true;
        if (iw < bw) {
            trial_width = bw;
            fits = truncate_to_int(bw / ratio, trial_height);
        } else if (ih < bh) {
            fits = truncate_to_int(bh / inverse, trial_width);
            trial_height = bh;
            place.y = (bh - ih) / 2;
        }
        if (!fits)
            return false;
        if (trial_width > trial_height) {
            // Scaled to the box height, the image fills it from the top.
            place.height = bh;
            place.y = 0;
            // A wide image overhangs left and right equally: 200 x 100 in 50 x 50 has ratio 2, so
            // it becomes 100 x 50 at x = -25.
            fits = truncate_to_int(bh * ratio, place.width);
            place.x = (bw - place.width) / 2;
        } else {
            // A tall or square image takes the box width, and its height follows: 100 x 200 in 50
            // x 50 becomes 50 x 100, running past the bottom edge.
            place.width = bw;
            fits = truncate_to_int(bw * inverse, place.height);
        }
        if (!fits)
            return false;
    }
    // With a box height of 0 a wide image comes out 0 x 0 and is refused here. The caller's
    // placement is written only after this last test.
    if (place.width <= 0 || place.height <= 0)
        return false;
    placement = place;
    return true;
}

Picture photo_from_image(IImage& image, std::int32_t width, std::int32_t height) {
    ImageInfo info{};
    PhotoPlacement place;
    if (FAILED(image.GetImageInfo(&info)) ||
        !fit_photo(static_cast<std::int32_t>(info.Width), static_cast<std::int32_t>(info.Height), width, height, place))
        return Picture();
    return picture_from_surface(draw_photo(image, place, width, height));
}

PoomSession::PoomSession(HANDLE heap) : heap_(heap) {
    IUnknown* unknown = nullptr;
    if (FAILED(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(&unknown))) ||
        !unknown)
        return;
    unknown->QueryInterface(IID_IPOutlookApp, reinterpret_cast<void**>(&application_));
    // The application interface holds a reference of its own, so the first one can go whether or
    // not the query succeeded.
    unknown->Release();
    if (application_)
        application_->Logon(0);
}

PoomSession::~PoomSession() {
    if (!application_)
        return;
    // Logging off needs the live interface, so it comes before the release.
    application_->Logoff();
    application_->Release();
}

// The same heap goes to GetProps for allocating and to PropertyBuffer for freeing; the two must
// match.
ContactsSource::ContactsSource() : session_(GetProcessHeap()) {}

bool ContactsSource::read_contact(Contact& contact) const {
    Held<IPOutlookApp2> app2;
    Held<IItem> item;
    if (!ask_app2(session_, app2) || FAILED(app2->GetItemFromOidEx(static_cast<CEOID>(contact.id), 0, item.out())) ||
        !item)
        return false;
    PropertyBuffer buffer(session_.heap());
    if (FAILED(item->GetProps(CONTACT_PROPS.ids, CEDB_ALLOWREALLOC, CONTACT_PROPERTY_COUNT, buffer.values(),
                              buffer.size(), session_.heap())) ||
        !buffer.filled())
        return false;
    // Reached only with a complete buffer, so a failed read leaves the contact untouched. The
    // photo is not read here and stays as it was.
    fill_contact(buffer.get(), contact);
    return true;
}

void ContactsSource::load_all_contacts(std::vector<Contact>& contacts) const {
    VectorReceiver receiver(contacts);
    load_all_contacts(receiver);
}

void ContactsSource::load_all_contacts(ContactsReceiver& receiver) const {
    Held<IPOutlookApp2> app2;
    Held<IFolder> folder;
    Held<IPOutlookItemCollection> items;
    Held<IPOlItems2> by_index;
    int count = 0;
    if (!ask_app2(session_, app2) || FAILED(app2->GetDefaultFolder(olFolderContacts, folder.out())) || !folder ||
        FAILED(folder->get_Items(items.out())) || !items || FAILED(items->get_Count(&count)) || count < 0 ||
        FAILED(items->QueryInterface(IID_IPOlItems2, by_index.out_void())) || !by_index)
        return;
    receiver.begin(static_cast<std::size_t>(count));
    PropertyBuffer buffer(session_.heap());
    for (int i = 0; i < count; ++i) {
        if (FAILED(by_index->GetProps(i + 1, CONTACT_PROPS.ids, CEDB_ALLOWREALLOC, CONTACT_PROPERTY_COUNT,
                                      buffer.values(), buffer.size(), session_.heap())) ||
            !buffer.filled())
            continue;
        Contact* contact = receiver.place(static_cast<std::size_t>(i), id_of(buffer.get()));
        if (!contact)
            continue;
        fill_contact(buffer.get(), *contact);
        receiver.filled(*contact);
    }
}

void ContactsSource::load_photo(Contact& contact, std::int32_t width, std::int32_t height) const {
    // Cleared first, so that each early return leaves no photo of an earlier load behind.
    contact.photo = Picture();
    Held<IPOutlookApp2> app2;
    Held<IItem> item;
    Held<IStream> stream;
    Held<IImagingFactory> factory;
    Held<IImage> image;
    if (!ask_app2(session_, app2) || FAILED(app2->GetItemFromOidEx(static_cast<CEOID>(contact.id), 0, item.out())) ||
        !item || FAILED(item->OpenProperty(PIMPR_PICTURE, OLF_READ, stream.out())) || !stream ||
        FAILED(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                                factory.out_void())) ||
        !factory || FAILED(factory->CreateImageFromStream(stream.get(), image.out())) || !image)
        return;
    contact.photo = photo_from_image(*image.get(), width, height);
}

void write_display_name(const Contact& contact, std::u16string& name) {
    if (contact.first_name.empty() && contact.last_name.empty()) {
        name.assign(contact.company);
        return;
    }
    const bool both = !contact.first_name.empty() && !contact.last_name.empty();
    name.reserve(contact.first_name.size() + contact.last_name.size() + 1);
    name.assign(contact.first_name);
    if (both)
        name += u' ';
    name += contact.last_name;
}

std::u16string ShellServices::display_name(const Contact& contact) {
    std::u16string name;
    write_display_name(contact, name);
    return name;
}
