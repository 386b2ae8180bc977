// The page layout file: round trips, the reader's handling of damaged files, files that cannot
// be read (never written over), atomic replacement, and the default page.
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "foundation/archive.h"
#include "launcher/icon_page.h"
#include "launcher/page_layout.h"
#include "tests/launcher/launcher_fixture.h"

// Tests how the home page's icons are written to the layout file and read back. A PageLayout fills
// an IconPage from the file and later saves the page over it, and the two steps are linked: a fill
// that could not read an existing file makes later saves refuse, until another fill succeeds.
// Damaged contents are a different case, because what could be read is kept and the next save
// replaces the file. The tests compare pages and files byte by byte, and several also check that
// no temporary file stays in the folder.
extern char** environ;

namespace {

// A path on the test device; calls to the host system need it translated by host_path first.
constexpr char16_t PAGES[] = u"\\Temp\\pages.db";

// Keeps one home page alive through a form. page_ points into form_'s element tree, so it is valid
// only until the next reload or destroy.
class LayoutTest : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        ASSERT_TRUE(build_page());
    }
    void TearDown() override {
        // The form goes first, while the services and the registered element types that its icons
        // depend on still exist; the base class removes both.
        form_.destroy();
        LauncherTest::TearDown();
    }
    // A fresh home page, as every skin binding makes.
    bool build_page() {
        // Cleared before the reload, which replaces the old tree, so a failed reload cannot leave
        // a pointer to a destroyed page.
        page_ = nullptr;
        if (!form_.reload(properties_, u"Home"))
            return false;
        page_ = dynamic_cast<IconPage*>(form_.find_child(u"page"));
        form_.set_horizontal(0, 240);
        form_.set_vertical(0, 320);
        return page_ != nullptr;
    }
    // Icons on each page in page order, with empty pages as 0: one icon on page 0 and one on page
    // 3 give {1, 0, 0, 1}.
    std::vector<int> counts() const {
        std::vector<int> out;
        for (int p = 0; p < page_->page_count(); ++p)
            out.push_back(page_->icon_count(p));
        return out;
    }
    // The page's records, as the writer would put them.
    std::string body() const {
        // Serialises the page in memory, so a test can compare it with the file without relying on
        // PageLayout.
        MemoryWriter writer;
        EXPECT_TRUE(page_->save(writer));
        return writer.bytes;
    }
    void put(const std::string& bytes) { ASSERT_TRUE(device_.write_file(PAGES, bytes)); }
    std::string file() const { return device_.read_file(PAGES); }
    bool exists() const { return access(device_.host_path(PAGES).c_str(), F_OK) == 0; }
    // The names in the file's folder.
    std::vector<std::string> temp_folder() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(device_.host_path(u"\\Temp")))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }
    // What the home form does at a binding, after a pick and when it goes.
    void bind_pick_and_tear_down(PageLayout& layout) {
        // Plays a whole session on a file that cannot be read: the fill fails to read it, and then
        // each save must be refused, also after the page has changed and when it is repeated.
        layout.fill_page(*page_, properties_);
        EXPECT_FALSE(layout.save_pages(*page_));
        page_->insert_icon(0, page_->icon_count(0), make(u"camera"));
        EXPECT_FALSE(layout.save_pages(*page_));
        EXPECT_FALSE(layout.save_pages(*page_));
    }

    FormElement form_;
    IconPage* page_ = nullptr;
};

// Fifteen icons on the first page and four on the second go through a save, a raw read and
// rewrite, and a fill of a new page; the bytes must be the same each time.
TEST_F(LayoutTest, FifteenAndFourIconsComeBackInTheirOrder) {
    const std::u16string kinds[] = {u"plus",       u"phone",   u"sms",     u"task",   u"email",
                                    u"battery",    u"profile", u"clock",   u"memory", u"calendar",
                                    u"activesync", u"camera",  u"ie",      u"link",   u"setting",
                                    u"contact",    u"link",    u"setting", u"clock"};
    // Every icon gets a shortcut, a settings key and a contact id, and its kind decides which one
    // is saved. The values vary with i, so two links or two settings that swapped places would
    // change the bytes. For example, the links at 13 and 16 save Pn.lnk and Pq.lnk.
    for (int i = 0; i < 19; ++i) {
        AppletInfo info;
        info.shortcut_path = u"\\Windows\\Start Menu\\Programs\\P" + std::u16string(1, u'a' + i) + u".lnk";
        // The remainder keeps the suffix to a single digit: the settings at 14 and 17 get 4 and 7.
        info.settings_key = u"cplmain.cpl," + std::u16string(1, u'0' + i % 10);
        info.contact.id = 100 + i;
        page_->insert_icon(i < 15 ? 0 : 1, i < 15 ? i : i - 15, make(kinds[i], info));
    }
    ASSERT_EQ(counts(), (std::vector<int>{15, 4}));
    const std::string written = body();
    PageLayout layout(PAGES);
    ASSERT_TRUE(layout.save_pages(*page_));
    EXPECT_EQ(file(), written);
    // The file opens with one count for all pages, 15 + 4 = 19; the page of an icon is stored in
    // its own record.
    EXPECT_EQ(file().substr(0, 4), le32(19));
    // The record reader and writer agree with the icons' own records.
    const std::string bytes = file();
    const LayoutRecords records =
        read_layout(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    EXPECT_TRUE(records.ok);
    MemoryWriter rewritten;
    EXPECT_TRUE(write_layout(rewritten, records.records));
    EXPECT_EQ(rewritten.bytes, written);

    // A new, empty page, so the icons counted below come from the file and not from the loop
    // above.
    ASSERT_TRUE(build_page());
    const PageFill fill = layout.fill_page(*page_, properties_);
    EXPECT_TRUE(fill.ok);
    // The fill reports whether the plus and task icons were among those it placed; both are in the
    // list above.
    EXPECT_TRUE(fill.plus_placed);
    EXPECT_TRUE(fill.task_placed);
    EXPECT_FALSE(fill.default_page);
    EXPECT_EQ(counts(), (std::vector<int>{15, 4}));
    EXPECT_EQ(body(), written);
    EXPECT_EQ(temp_folder(), std::vector<std::string>{"pages.db"});
}

TEST_F(LayoutTest, TheReaderTakesWhatItCanOfDamagedFiles) {
    // 18 bytes: 4 for the page, 1 for the length, 12 for six UTF-16 units and 1 for the empty
    // parameter. The truncated case below keeps 7 of them, which ends after the first letter of
    // the kind.
    const std::string cam = record(0, u"camera");
    // ok turns false when the data ends before the count or the counted records are complete. A
    // complete record that cannot be used, with an unknown kind, a page out of range or a contact
    // id without leading digits, is dropped and leaves ok true. The id "12a" is read as 12 and
    // saved again as "12". In the case with huge pages, 76 / 6 gives 12, so page 12 is the first
    // one refused.
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<int> counts;
        bool ok;
        bool plus;
        std::string body;  // what a save writes afterwards
    } cases[] = {
        {"count 0", le32(0), {}, true, false, le32(0)},
        {"short count", std::string("\x01\x00", 2), {}, false, false, le32(0)},
        {"contact 12a and abc",
         le32(2) + record(0, u"contact", u"12a") + record(0, u"contact", u"abc"),
         {1},
         true,
         false,
         le32(1) + record(0, u"contact", u"12")},
        {"page 3 on one page",
         le32(2) + cam + record(3, u"plus"),
         {1, 0, 0, 1},
         true,
         true,
         le32(2) + cam + record(3, u"plus")},
        {"a truncated record", le32(3) + cam + cam + cam.substr(0, 7), {2}, false, false, le32(2) + cam + cam},
        {"more records counted than held", le32(1000000) + cam, {1}, false, false, le32(1) + cam},
        {"negative and huge pages",
         le32(4) + record(-1, u"camera") + record(0x7FFFFFFF, u"camera") + record(12, u"camera") +
             cam,  // 76 bytes: pages 0 to 11
         {1},
         true,
         false,
         le32(1) + cam},
        {"unknown kinds and another case",
         le32(3) + record(0, u"Plus") + record(0, u"weather") + cam,
         {1},
         true,
         false,
         le32(1) + cam},
        {"a string longer than the file", le32(1) + le32(0) + "\xFC\xFF\xFF\xFF\x7F", {}, false, false, le32(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(build_page());
        put(c.bytes);
        PageLayout layout(PAGES);
        const PageFill fill = layout.fill_page(*page_, properties_);
        EXPECT_EQ(counts(), c.counts);
        EXPECT_EQ(fill.ok, c.ok);
        EXPECT_EQ(fill.plus_placed, c.plus);
        // A file with content never brings the default page, not even when its count is 0 or none
        // of its records survive; a user's empty page stays empty.
        EXPECT_FALSE(fill.default_page);
        // Damaged is not the same as unreadable: the bytes could be fetched, so saving stays
        // allowed.
        EXPECT_FALSE(layout.keeping_unreadable_file());
        // Damaged contents are replaced by what was read.
        EXPECT_TRUE(layout.save_pages(*page_));
        EXPECT_EQ(file(), c.body);
    }
}

TEST_F(LayoutTest, PageIndicesAreBoundedByTheFileSize) {
    // A file of n bytes names pages below max(10, n / 6): 70 records of 18 bytes allow page 210.
    std::string bytes = le32(70);
    for (int i = 0; i < 69; ++i)
        bytes += record(0, u"camera");
    bytes += record(150, u"plus");
    put(bytes);
    PageLayout layout(PAGES);
    layout.fill_page(*page_, properties_);
    // The file has 4 + 69 * 18 + 14 = 1260 bytes, which allows pages below 210. Page 150 is
    // accepted, and the empty pages before it are created too, 151 in all.
    EXPECT_EQ(page_->page_count(), 151);
    EXPECT_EQ(page_->icon_count(150), 1);
}

TEST_F(LayoutTest, MissingAndEmptyFilesGiveTheDefaultPage) {
    // Besides the device's own Start menu: two programs of the default page's list, and a browser
    // outside the system folder, which gets no icon.
    const std::u16string programs = u"\\Windows\\Start Menu\\Programs\\";
    ASSERT_TRUE(device_.write_file(programs + u"Calc.lnk", "19#\\Windows\\calc.exe"));
    ASSERT_TRUE(device_.write_file(programs + u"Tools\\Notes.lnk", "20#\\Windows\\notes.exe"));
    ASSERT_TRUE(device_.write_file(programs + u"Web.lnk", "27#\\Program Files\\iexplore.exe"));
    // The nine fixed icons come first and have no parameter; the programs found in the Start menu
    // follow them.
    const std::string fixed = record(0, u"plus") + record(0, u"phone") + record(0, u"sms") + record(0, u"task") +
                              record(0, u"email") + record(0, u"battery") + record(0, u"profile") +
                              record(0, u"clock") + record(0, u"memory");
    // In the catalog's key order: the device's Browser, Calendar and Tasks, and the two added.
    const std::string programs_found =
        record(0, u"ie", programs + u"Browser.lnk") + record(0, u"link", programs + u"Calc.lnk") +
        record(0, u"calendar", programs + u"Calendar.lnk") + record(0, u"link", programs + u"Tasks.lnk") +
        record(0, u"link", programs + u"Tools\\Notes.lnk");
    // The missing file has to be tried first, because the save at the end of that pass creates it;
    // the second pass then empties it.
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty" : "missing");
        ASSERT_TRUE(build_page());
        if (empty)
            put("");
        PageLayout layout(PAGES);
        const PageFill fill = layout.fill_page(*page_, properties_);
        EXPECT_TRUE(fill.ok && fill.default_page && fill.plus_placed && fill.task_placed);
        // Nine fixed icons and five programs make 14. Web.lnk adds none.
        EXPECT_EQ(body(), le32(14) + fixed + programs_found);
        EXPECT_EQ(counts(), (std::vector<int>{14}));
        EXPECT_TRUE(layout.save_pages(*page_));
        EXPECT_EQ(file(), body());
    }
}

TEST_F(LayoutTest, AFileOverTheLimitIsKeptWhole) {
    std::string big = le32(1) + record(0, u"camera");
    // The start is a valid layout with one record, so it is the size of 2 MiB alone that makes the
    // file unreadable.
    big.resize(2 << 20, '\x11');
    put(big);
    PageLayout layout(PAGES);
    // The icon picked in here must not reach the disk, or the user's large file would be replaced
    // by a layout of one icon.
    bind_pick_and_tear_down(layout);
    EXPECT_TRUE(layout.keeping_unreadable_file());
    EXPECT_EQ(file(), big);
    EXPECT_EQ(temp_folder(), std::vector<std::string>{"pages.db"});
    // Once a later binding reads the file, saves go on.
    put(le32(1) + record(0, u"camera"));
    ASSERT_TRUE(build_page());
    // The same PageLayout is used again: the refusal belongs to the last fill, and a successful
    // one lifts it.
    layout.fill_page(*page_, properties_);
    EXPECT_FALSE(layout.keeping_unreadable_file());
    EXPECT_TRUE(layout.save_pages(*page_));
}

TEST_F(LayoutTest, AFileAnotherProcessHoldsIsNeverWrittenOver) {
    const std::string kept = le32(1) + record(0, u"camera");
    put(kept);
    // Another process holds the file with a share mode that lets nobody read it.
    const std::string host = device_.host_path(PAGES);
    // The flock tool takes an exclusive lock on the file and holds it while sleep runs. The list
    // ends with a null pointer, as posix_spawnp requires.
    const char* argv[] = {"flock", "-x", host.c_str(), "sleep", "60", nullptr};
    pid_t holder = 0;
    ASSERT_EQ(posix_spawnp(&holder, "flock", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    ByteBuffer probe;
    // The lock is taken at some moment after the spawn, so this polls until a read is refused, at
    // most 500 times 10 ms, about 5 seconds. Filling the page earlier could read the file normally
    // and test nothing.
    for (int i = 0; i < 500 && read_whole_file(PAGES, probe) != FileRead::unreadable; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    PageLayout layout(PAGES);
    bind_pick_and_tear_down(layout);
    kill(holder, SIGKILL);
    // Collects the killed process, so it does not stay behind as a zombie of the test program.
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(counts(), (std::vector<int>{1}));  // only the picked icon: nothing was read
    EXPECT_EQ(file(), kept);
    EXPECT_EQ(temp_folder(), std::vector<std::string>{"pages.db"});
}

TEST_F(LayoutTest, AFileWithoutReadPermissionIsNeverWrittenOver) {
    const std::string kept = le32(1) + record(0, u"camera");
    put(kept);
    const std::string host = device_.host_path(PAGES);
    ASSERT_EQ(chmod(host.c_str(), 0), 0);
    // The shell runs as an unprivileged user; the test may run as root, whom no permission stops.
    const auto run = [&] {
        PageLayout layout(PAGES);
        bind_pick_and_tear_down(layout);
        return layout.keeping_unreadable_file() && !testing::Test::HasFailure();
    };
    if (getuid() == 0) {
        // Goes up from the device's root folder by cutting the last path part each time, and stops
        // when nothing is left before the first slash.
        for (std::string folder = device_.root(); folder.size() > 1; folder = folder.substr(0, folder.rfind('/')))
            chmod(folder.c_str(), 0755);  // the way to the file stays open
        // Anyone may create and rename files in this folder, so the system would not stop a
        // replacement of the old file; only the layout's own refusal keeps it.
        chmod(device_.host_path(u"\\Temp").c_str(), 0777);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group is changed first, because a process that has given up root may no longer
            // change it. If either call fails, run() is skipped and the child reports failure.
            const bool kept_file = setgid(65534) == 0 && setuid(65534) == 0 && run();
            // Leaves at once, without the fixture's teardown or the exit handlers copied from the
            // parent, which still uses the device's files.
            _exit(kept_file ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The exit status has a meaning only if the child ended by itself, so that is tested
        // first; a crash counts as a failure.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    } else {
        EXPECT_TRUE(run());
    }
    // Gives the read permission back, so the contents can be compared below.
    chmod(host.c_str(), 0644);
    EXPECT_EQ(file(), kept);
    EXPECT_EQ(temp_folder(), std::vector<std::string>{"pages.db"});
}

TEST_F(LayoutTest, AWriterFailingHalfWayLeavesTheOldFileWhole) {
    const std::string kept = le32(1) + record(0, u"camera");
    put(kept);
    PageLayout layout(PAGES);
    layout.fill_page(*page_, properties_);
    // Each clock record takes 16 bytes, so the new layout needs 4 + 18 + 40 * 16 = 662 bytes, well
    // over the limit set below.
    for (int i = 0; i < 40; ++i)
        page_->insert_icon(0, page_->icon_count(0), make(u"clock"));
    // Files may grow to 200 bytes only: the write of the new layout stops part way.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write returns an error that save_pages can handle.
    const auto old_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved_layout = layout.save_pages(*page_);
    // The limit and the handler are restored before the result is checked, so a failed expectation
    // is not reported under the 200-byte limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(saved_layout);
    // The old contents survive because the new layout does not go straight into this file; the
    // folder check below shows that the partial one was removed.
    EXPECT_EQ(file(), kept);
    EXPECT_EQ(temp_folder(), std::vector<std::string>{"pages.db"});
}

TEST_F(LayoutTest, SaveDropsACarriedIconFirst) {
    page_->insert_icon(0, 0, make(u"camera"));
    page_->insert_icon(0, 1, make(u"clock"));
    page_->life_cycle(1.0);
    // A press without a release, followed by 0.6 seconds of page time, makes the page pick the
    // icon up.
    page_->mouse_button({90, 40, 0, true, false});
    page_->life_cycle(0.6);
    page_->life_cycle(0.05);
    // Makes sure that an icon really is being carried; without one the save below would prove
    // nothing.
    ASSERT_NE(page_->dragged_icon(), nullptr);
    PageLayout layout(PAGES);
    ASSERT_TRUE(layout.save_pages(*page_));
    EXPECT_EQ(page_->dragged_icon(), nullptr);
    // Both icons are in the file in their old order, so the one being carried was neither lost nor
    // moved.
    EXPECT_EQ(file(), le32(2) + record(0, u"camera") + record(0, u"clock"));
}

TEST_F(LayoutTest, ASaveThatCannotOpenItsFileFails) {
    // The folder does not exist. No fill came before, so the false result comes from opening the
    // file and not from a refusal to overwrite.
    PageLayout layout(u"\\No Such Folder\\pages.db");
    EXPECT_FALSE(layout.save_pages(*page_));
}

TEST(DefaultPrograms, KindsFollowTheProgramsStem) {
    // The kind depends on more than the file name. The browser counts only at exactly
    // browser_path. The calendar's program also serves the Contacts shortcut, so shortcut_command
    // decides between "calendar" and "link". Programs outside the known list, such as
    // solitaire.exe, get an empty kind, which means no icon.
    DefaultPrograms programs;
    programs.browser_path = u"\\windows\\iexplore.exe";
    programs.calendar_path = u"\\windows\\poutlook.exe";
    programs.shortcut_command = [](const std::u16string& shortcut) {
        return shortcut == u"\\Windows\\Start Menu\\Calendar.lnk" ? u"calendar" : u"";
    };
    const struct {
        const char16_t* target;
        const char16_t* shortcut;
        const char16_t* kind;
    } cases[] = {
        {u"\\windows\\calc.exe", u"", u"link"},
        {u"\\windows\\notes.exe", u"", u"link"},
        {u"\\program files\\tools\\fexplore.exe", u"", u"link"},
        {u"\\windows\\iexplore.exe", u"", u"ie"},
        {u"\\program files\\iexplore.exe", u"", u""},  // a browser outside the system folder
        {u"\\windows\\poutlook.exe", u"\\Windows\\Start Menu\\Calendar.lnk", u"calendar"},
        {u"\\windows\\poutlook.exe", u"\\Windows\\Start Menu\\Contacts.lnk", u"link"},
        {u"\\windows\\solitaire.exe", u"", u""},
        {u"", u"", u""},
    };
    for (const auto& c : cases) {
        AppletInfo entry;
        entry.target_path = c.target;
        entry.shortcut_path = c.shortcut;
        EXPECT_EQ(default_program_kind(entry, programs), c.kind)
            << std::string(entry.target_path.begin(), entry.target_path.end());
    }
}

TEST_F(LayoutTest, DefaultProgramsAreAddedInTheCatalogsKeyOrder) {
    // The map sorts by key, so Calculator comes before Notes although Notes is added first; the
    // records below follow that order.
    std::map<std::u16string, AppletInfo> applications;
    const auto add = [&](const char16_t* key, const char16_t* target) {
        AppletInfo& entry = applications[key];
        entry.target_path = target;
        entry.shortcut_path = std::u16string(u"\\Windows\\Start Menu\\Programs\\") + key + u".lnk";
    };
    add(u"Notes", u"\\windows\\notes.exe");
    add(u"Calculator", u"\\windows\\calc.exe");
    // Has the browser's file name but not the path in browser_path, so it gets no icon and the
    // count stays at 2.
    add(u"Web", u"\\storage\\iexplore.exe");
    DefaultPrograms programs;
    programs.browser_path = u"\\windows\\iexplore.exe";
    add_default_programs(*page_, properties_, applications, programs);
    EXPECT_EQ(body(), le32(2) + record(0, u"link", u"\\Windows\\Start Menu\\Programs\\Calculator.lnk") +
                          record(0, u"link", u"\\Windows\\Start Menu\\Programs\\Notes.lnk"));
}

}  // namespace
