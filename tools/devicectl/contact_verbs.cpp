// "devicectl contact ...": adds, lists, shows and removes the phone's contacts and sets their
// photos. Lists read through the shell services' own contacts source.
#include "tools/devicectl/contact_verbs.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/case_map.h"
#include "platform/phone/imaging.h"
#include "platform/phone/poom.h"
#include "platform/utf8.h"
#include "services/contacts.h"
#include "services/shell_services.h"
#include "tools/devicectl/phone_state_values.h"

namespace {

constexpr char USAGE[] =
    "usage: devicectl contact add [--first T] [--last T] [--company T] [--KIND T]... [--photo FILE]\n"
    "       devicectl contact list | show ID | photo ID FILE|none | remove ID\n"
    "KIND: mobile, businesstel, ... fileas (the field kinds in lower case)";

struct NamedProperty {
    std::string name;
    DWORD property;
};

// Names first, then every field kind by its name in lower case.
std::vector<NamedProperty> property_names() {
    std::vector<NamedProperty> names = {
        {"first", CONTACT_FIRST_NAME_PROPERTY},
        {"last", CONTACT_LAST_NAME_PROPERTY},
        {"company", CONTACT_COMPANY_PROPERTY},
    };
    for (std::int32_t kind = 0; kind < CONTACT_PROPERTY_KINDS; ++kind)
        names.push_back({to_utf8(fold_case(ContactField(kind, u"").kind_name())), contact_field_property(kind)});
    return names;
}

// The whole file, at most what the imaging library reads; false when it cannot be read.
bool read_photo(const std::string& path, std::vector<BYTE>& bytes, std::string& problem) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problem = "cannot read '" + path + "'";
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        problem = "cannot read '" + path + "'";
        return false;
    }
    if (bytes.size() > IMAGE_MAX_BYTES) {
        problem = "'" + path + "' is larger than " + std::to_string(IMAGE_MAX_BYTES) + " bytes";
        return false;
    }
    return true;
}

// The image's size as the imaging library reads it; false when it does not decode.
bool photo_size(const std::vector<BYTE>& bytes, ImageInfo& info) {
    IImagingFactory* factory = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                                reinterpret_cast<void**>(&factory))))
        return false;
    IImage* image = nullptr;
    const bool decoded = SUCCEEDED(factory->CreateImageFromBuffer(bytes.data(), static_cast<UINT>(bytes.size()),
                                                                  BufferDisposalFlagNone, &image)) &&
                         SUCCEEDED(image->GetImageInfo(&info));
    if (image)
        image->Release();
    factory->Release();
    return decoded;
}

void warn_unless_decodes(const std::string& path, const std::vector<BYTE>& bytes) {
    ImageInfo info{};
    if (!photo_size(bytes, info))
        std::cerr << "devicectl: warning: '" << path << "' is not a PNG or JPEG image of at most " << IMAGE_MAX_SIDE
                  << " pixels a side; stored as given, shown as no photo\n";
}

bool parse_id(const std::string& text, CEOID& oid) {
    unsigned long long value = 0;
    if (!parse_number(text, 1, 0x7FFFFFFF, value))
        return false;
    oid = static_cast<CEOID>(value);
    return true;
}

int run_add(const Arguments& arguments) {
    const std::vector<NamedProperty> names = property_names();
    std::vector<ContactProperty> properties;
    std::string photo_path;
    std::vector<BYTE> photo;
    bool has_photo = false;
    for (std::size_t i = 1; i < arguments.size(); i += 2) {
        if (arguments[i].rfind("--", 0) != 0 || i + 1 >= arguments.size())
            return fail(EXIT_USAGE, USAGE);
        const std::string option = arguments[i].substr(2);
        if (option == "photo") {
            if (has_photo)
                return fail(EXIT_USAGE, "--photo is given twice");
            std::string problem;
            photo_path = arguments[i + 1];
            if (!read_photo(photo_path, photo, problem))
                return fail(EXIT_FAILED, problem);
            has_photo = true;
            continue;
        }
        const NamedProperty* named = nullptr;
        for (const NamedProperty& candidate : names)
            if (candidate.name == option)
                named = &candidate;
        if (!named)
            return fail(EXIT_USAGE, "unknown field '" + arguments[i] + "'\n" + USAGE);
        for (const ContactProperty& property : properties)
            if (property.first == named->property)
                return fail(EXIT_USAGE, arguments[i] + " is given twice");
        properties.emplace_back(named->property, from_utf8(arguments[i + 1]));
    }
    if (has_photo)
        warn_unless_decodes(photo_path, photo);
    CEOID oid = 0;
    if (!contact_db_add(properties, has_photo ? &photo : nullptr, oid))
        return fail(EXIT_FAILED, "the contacts database cannot be written");
    std::cout << oid << '\n';
    return EXIT_OK;
}

int run_list() {
    std::vector<Contact> contacts;
    ContactsSource().load_all_contacts(contacts);
    for (const Contact& contact : contacts)
        if (contact.id != 0)
            std::cout << contact.id << '\t' << to_utf8(ShellServices::display_name(contact)) << '\n';
    return EXIT_OK;
}

int run_show(CEOID oid, const std::string& id) {
    ContactItemRecord record;
    bool found = false;
    if (!contact_db_read(oid, record, found))
        return fail(EXIT_FAILED, "the contacts database cannot be read");
    if (!found)
        return fail(EXIT_FAILED, "no contact " + id);
    std::cout << "id\t" << oid << '\n';
    // Names, then the fields in kind order.
    for (const NamedProperty& named : property_names())
        for (const ContactProperty& property : record.properties)
            if (property.first == named.property)
                std::cout << named.name << '\t' << to_utf8(property.second) << '\n';
    if (!record.has_picture) {
        std::cout << "photo\tnone\n";
        return EXIT_OK;
    }
    ImageInfo info{};
    std::cout << "photo\t" << record.picture.size() << " bytes";
    if (photo_size(record.picture, info))
        std::cout << ", " << info.Width << " x " << info.Height << '\n';
    else
        std::cout << ", does not decode\n";
    return EXIT_OK;
}

int run_photo(CEOID oid, const std::string& id, const std::string& path) {
    std::vector<BYTE> photo;
    const bool none = path == "none";
    std::string problem;
    if (!none && !read_photo(path, photo, problem))
        return fail(EXIT_FAILED, problem);
    if (!none)
        warn_unless_decodes(path, photo);
    bool found = false;
    if (!contact_db_set_picture(oid, none ? nullptr : &photo, found))
        return fail(EXIT_FAILED, "the contacts database cannot be written");
    return found ? EXIT_OK : fail(EXIT_FAILED, "no contact " + id);
}

int run_remove(CEOID oid, const std::string& id) {
    bool found = false;
    if (!contact_db_remove(oid, found))
        return fail(EXIT_FAILED, "the contacts database cannot be written");
    return found ? EXIT_OK : fail(EXIT_FAILED, "no contact " + id);
}

int run(const Arguments& arguments) {
    if (arguments.empty())
        return fail(EXIT_USAGE, USAGE);
    const std::string& action = arguments[0];
    if (action == "add")
        return run_add(arguments);
    if (action == "list" && arguments.size() == 1)
        return run_list();
    const std::size_t expected = action == "photo" ? 3 : 2;
    CEOID oid = 0;
    if ((action != "show" && action != "photo" && action != "remove") || arguments.size() != expected)
        return fail(EXIT_USAGE, USAGE);
    if (!parse_id(arguments[1], oid))
        return fail(EXIT_USAGE, "ID is a contact's id, a whole number from 1");
    if (action == "show")
        return run_show(oid, arguments[1]);
    if (action == "photo")
        return run_photo(oid, arguments[1], arguments[2]);
    return run_remove(oid, arguments[1]);
}

}  // namespace

const Verb CONTACT_VERB = {
    "contact",
    "  contact add [--first T] [--last T] [--company T] [--KIND T]... [--photo FILE]\n"
    "                                            prints the new id; KIND: mobile ... fileas\n"
    "  contact list | show ID | photo ID FILE|none | remove ID\n",
    run,
};
