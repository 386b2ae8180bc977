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

#include "bench/made_up_contacts.h"
#include "bench/shell_objects.h"
#include "platform/device.h"
#include "tests/support/temp_device.h"

namespace {

// The rows the catalog is made of, as the contacts application reads them: every item and every
// property, each table read through once.
constexpr char ROWS_SQL[] = "SELECT oid, NULL, NULL FROM items UNION ALL SELECT oid, propid, value FROM properties";

// A device with count contacts; skips the benchmark when it cannot be made.
class ContactsDevice {
public:
    ContactsDevice(benchmark::State& state, int count) : ok_(fill_made_up_contacts(count)) {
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
        if (shell_.ok())
            for (int i = 0; i < 10; ++i)
                frame();
    }
    bool ok() const { return shell_.ok(); }
    void frame() {
        shell_.app().tick(1.0 / 60.0);
        shell_.app().render(shell_.screen());
    }
    // The menu's "Contacts" command, then the first frame; false when no form opened.
    bool open_contacts() {
        std::u16string caption;
        std::vector<MenuItem> rows;
        shell_.form().on_menu_command(nullptr, u"Contacts", caption, rows);
        shell_.app().render(shell_.screen());
        return shell_.app().form_stack().back().form != &shell_.form();
    }
    void close_contacts() { shell_.app().close_form(shell_.app().form_stack().back().form, false); }

private:
    ShellObjects shell_;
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
