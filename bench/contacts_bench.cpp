// The contacts at scale, on throw-away copies of the built device with a contacts database of
// made-up contacts (names, a mobile number and an e-mail address each, a company and an office
// number for every third, every tenth a company alone, a 96 x 96 JPEG photo for every fourth):
// - BM_contacts_catalog/10000 builds the shell's contacts catalog from the database, as the
//   "Contacts" menu command does before every opening (the catalog of the previous build is
//   refreshed in place), beside BM_contacts_rows/10000, one plain SQLite read of the same rows
//   and columns: open the file (read-only, for one thread, as the platform opens it), one SELECT,
//   every text copied, close;
// - BM_contacts_open/N is the tap on "Contacts" in the home form's menu up to the first frame
//   drawn: the catalog built, the contact list filled, sorted and shown with its opening
//   transition, one frame rendered into the 480 x 640 back buffer; 10,000 contacts beside 100.
// pair: BM_contacts_catalog/10000 / BM_contacts_rows/10000
// pair: BM_contacts_open/10000 / BM_contacts_open/100
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/application.h"
#include "framework/elements/standard_elements.h"
#include "framework/graphics/render_surface.h"
#include "framework/skin/properties.h"
#include "framework/skin/screen_params.h"
#include "launcher/form_main.h"
#include "launcher/launcher_types.h"
#include "platform/device.h"
#include "platform/phone/poom.h"
#include "platform/utf8.h"
#include "services/contacts.h"
#include "services/shell_services.h"
#include "tests/services/photo_bytes.h"
#include "tests/support/temp_device.h"

namespace {

constexpr int W = 480;
constexpr int H = 640;

// The rows the catalog is made of, as the contacts application reads them: every item and every
// property, each table read through once.
constexpr char ROWS_SQL[] = "SELECT oid, NULL, NULL FROM items UNION ALL SELECT oid, propid, value FROM properties";

const char16_t* const FIRST[] = {u"Anna",   u"bob",   u"Clara", u"Dmitri", u"Eva",  u"Farid", u"Greta",
                                 u"Hugo",   u"Ines",  u"jonas", u"Karin",  u"Lars", u"Maja",  u"Nils",
                                 u"Olga",   u"Pavel", u"Quinn", u"Rosa",   u"Sven", u"Tove",  u"Ulla",
                                 u"Viktor", u"Wilma", u"Xaver", u"Yusuf",  u"Zoe",  u"alice", u"Émile"};
const char16_t* const LAST[] = {u"Andersson",  u"Berg",    u"Carlsson", u"Dahl",      u"Ek",       u"Falk",
                                u"Gustavsson", u"Holm",    u"Isaksson", u"Johansson", u"Karlsson", u"Lind",
                                u"Martinsson", u"Nilsson", u"Olsson",   u"Persson",   u"Quist",    u"Row",
                                u"Svensson",   u"Thorn",   u"Urban",    u"Vik",       u"Wall",     u"Öberg"};

std::u16string digits(int value, int width) {
    std::string text = std::to_string(value);
    text.insert(0, text.size() < static_cast<std::size_t>(width) ? width - text.size() : 0, '0');
    return {text.begin(), text.end()};
}

std::vector<ContactProperty> contact_properties(int i) {
    constexpr int FIRSTS = sizeof FIRST / sizeof FIRST[0];
    constexpr int LASTS = sizeof LAST / sizeof LAST[0];
    const std::uint32_t mixed = static_cast<std::uint32_t>(i) * 2654435761u;  // names in no order
    const std::u16string first = FIRST[(mixed >> 8) % FIRSTS];
    const std::u16string last = LAST[(mixed >> 16) % LASTS];
    const std::u16string company = u"Company " + digits(i % 500, 3) + u" Ltd";
    if (i % 10 == 9)
        return {{CONTACT_COMPANY_PROPERTY, company},
                {contact_field_property(FIELD_BUSINESS_TEL), u"+46 8 " + digits(i, 6)}};
    std::vector<ContactProperty> properties{
        {CONTACT_FIRST_NAME_PROPERTY, first},
        {CONTACT_LAST_NAME_PROPERTY, last},
        {contact_field_property(FIELD_MOBILE), u"+46 70 " + digits(i, 7)},
        {contact_field_property(FIELD_EMAIL1), first + u"." + last + digits(i, 5) + u"@example.org"}};
    if (i % 3 == 0) {
        properties.emplace_back(CONTACT_COMPANY_PROPERTY, company);
        properties.emplace_back(contact_field_property(FIELD_BUSINESS_TEL), u"+46 8 " + digits(i, 6));
    }
    return properties;
}

// One camera thumbnail for every contact with a photo.
const std::string& photo_file() {
    static const std::string file = jpeg_bytes(96, 96, [](int x, int y) {
        return Rgb{static_cast<std::uint8_t>(x * 2), static_cast<std::uint8_t>(y * 2), 90};
    });
    return file;
}

bool has_photo(int i) { return i % 4 == 1; }

// Runs a prepared insert and makes it ready for the next.
bool run(sqlite3_stmt* statement) {
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
    return done;
}

// The first contact through the contacts application (which makes the database), the others
// written straight into its tables in one transaction.
bool fill_contacts(int count) {
    CEOID oid = 0;
    if (count <= 0 || !contact_db_add(contact_properties(0), nullptr, oid))
        return count == 0;
    sqlite3* db = nullptr;
    sqlite3_stmt* item = nullptr;
    sqlite3_stmt* property = nullptr;
    bool ok = sqlite3_open((device_system_dir() + "/contacts.db").c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "INSERT INTO items (picture) VALUES (?1)", -1, &item, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "INSERT INTO properties (oid, propid, value) VALUES (?1, ?2, ?3)", -1, &property,
                                 nullptr) == SQLITE_OK;
    for (int i = 1; ok && i < count; ++i) {
        if (has_photo(i))
            sqlite3_bind_blob(item, 1, photo_file().data(), static_cast<int>(photo_file().size()), SQLITE_STATIC);
        else
            sqlite3_bind_null(item, 1);
        ok = run(item);
        const sqlite3_int64 row = sqlite3_last_insert_rowid(db);
        for (const ContactProperty& p : contact_properties(i)) {
            const std::string value = to_utf8(p.second);
            sqlite3_bind_int64(property, 1, row);
            sqlite3_bind_int64(property, 2, p.first);
            sqlite3_bind_text(property, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
            ok = ok && run(property);
        }
    }
    sqlite3_finalize(item);
    sqlite3_finalize(property);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// A device with count contacts; skips the benchmark when it cannot be made.
class ContactsDevice {
public:
    ContactsDevice(benchmark::State& state, int count) : ok_(fill_contacts(count)) {
        if (!ok_)
            state.SkipWithError("the contacts database cannot be written");
    }
    bool ok() const { return ok_; }

private:
    TempDevice device_{TempDevice::Source::BuildDevice};
    bool ok_;
};

void BM_contacts_catalog(benchmark::State& state) {
    setenv("ORVANE_HEADLESS", "1", 0);
    ContactsDevice device(state, static_cast<int>(state.range(0)));
    if (!device.ok())
        return;
    ShellServices services(0);
    for (auto _ : state) {
        services.build_contacts_catalog();
        benchmark::DoNotOptimize(services.contacts().size());
    }
    if (services.contacts().size() != static_cast<std::size_t>(state.range(0)))
        state.SkipWithError("the catalog misses contacts");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

struct Row {
    sqlite3_int64 oid;
    sqlite3_int64 propid;
    std::string value;
};

void BM_contacts_rows(benchmark::State& state) {
    ContactsDevice device(state, static_cast<int>(state.range(0)));
    if (!device.ok())
        return;
    const std::string path = device_system_dir() + "/contacts.db";
    for (auto _ : state) {
        std::vector<Row> rows;
        sqlite3* db = nullptr;
        sqlite3_stmt* select = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, ROWS_SQL, -1, &select, nullptr) == SQLITE_OK)
            while (sqlite3_step(select) == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 2));
                rows.push_back(
                    {sqlite3_column_int64(select, 0), sqlite3_column_int64(select, 1),
                     std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(select, 2)))});
            }
        sqlite3_finalize(select);
        sqlite3_close(db);
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The shell's objects on the device: the home form shown, as the menu leaves it.
class Shell {
public:
    Shell() {
        set_standard_creators();
        app_ = std::make_unique<Application>(u"Brisavel");
        register_launcher_types();
        services_ = std::make_unique<ShellServices>(0);
        ok_ = properties_.load_skin(u"%app_path%/skins/bin/default.skin", query_screen_params()) &&
              properties_.load(u"%app_path%/english.lng");
        if (!ok_)
            return;
        form_ = std::make_unique<FormMain>(properties_);
        app_->show_form(form_.get(), false, false);
        for (int i = 0; i < 10; ++i)
            frame();
    }
    ~Shell() {
        while (app_ && !app_->forms_empty())
            app_->close_form(app_->form_stack().back().form, false);
        form_.reset();
        services_.reset();
        unregister_launcher_types();
    }
    bool ok() const { return ok_; }
    void frame() {
        app_->tick(1.0 / 60.0);
        app_->render(screen_);
    }
    // The menu's "Contacts" command, then the first frame; false when no form opened.
    bool open_contacts() {
        std::u16string caption;
        std::vector<MenuItem> rows;
        form_->on_menu_command(nullptr, u"Contacts", caption, rows);
        app_->render(screen_);
        return app_->form_stack().back().form != form_.get();
    }
    void close_contacts() { app_->close_form(app_->form_stack().back().form, false); }

private:
    std::unique_ptr<Application> app_;
    std::unique_ptr<ShellServices> services_;
    Properties properties_;
    std::unique_ptr<FormMain> form_;
    RenderSurface screen_{Point{W, H}};
    bool ok_ = false;
};

void BM_contacts_open(benchmark::State& state) {
    setenv("ORVANE_HEADLESS", "1", 0);
    ContactsDevice device(state, static_cast<int>(state.range(0)));
    if (!device.ok())
        return;
    Shell shell;
    if (!shell.ok()) {
        state.SkipWithError("the default skin is not in the built device");
        return;
    }
    for (auto _ : state) {
        if (!shell.open_contacts()) {
            state.SkipWithError("the contact list did not open");
            break;
        }
        state.PauseTiming();
        shell.close_contacts();
        shell.frame();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_contacts_catalog)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_contacts_rows)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_contacts_open)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);
