// The device's own programs under Xvfb: each phone program runs once and takes the command line
// of a later start, the browser shows a local page's text, the shell leaves neither a second
// browser nor a zombie behind, and scripts/run ends what its shell started and runs on a device
// of its own, laid out from the build's image once, which stays as the build made it.
#include "shell_program.h"

#include <X11/Xlib.h>

#include <filesystem>
#include <fstream>

#include "platform/kernel.h"
#include "platform/utf8.h"

namespace {

namespace fs = std::filesystem;

constexpr int BAND_BOTTOM = 60;  // the title band and the margin below it
constexpr int BROWSER_X = 180, BROWSER_Y = 384;  // the Browser icon of the default home page

// The field of /proc/<pid>/stat after the program's name: 0 the state, 1 the parent, 2 the group.
std::string stat_field(int pid, int field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(in, text);
    const std::size_t name_end = text.rfind(')');
    if (name_end == std::string::npos)
        return {};
    std::istringstream rest(text.substr(name_end + 1));
    std::string value;
    for (int i = 0; i <= field; ++i)
        rest >> value;
    return value;
}

std::vector<int> all_processes() {
    std::vector<int> pids;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            pids.push_back(std::stoi(name));
    }
    return pids;
}

// The running processes whose program lies below the host folder.
std::vector<int> processes_below(const fs::path& folder) {
    std::error_code error;
    const std::string prefix = fs::canonical(folder, error).string() + "/";
    std::vector<int> found;
    for (const int pid : all_processes()) {
        const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
        if (!error && exe.string().rfind(prefix, 0) == 0 && stat_field(pid, 0) != "Z")
            found.push_back(pid);
    }
    return found;
}

std::vector<int> zombie_children_of(int parent) {
    std::vector<int> found;
    for (const int pid : all_processes())
        if (stat_field(pid, 1) == std::to_string(parent) && stat_field(pid, 0) == "Z")
            found.push_back(pid);
    return found;
}

bool same_pixels(const std::vector<X11Session::Rgb>& a, const std::vector<X11Session::Rgb>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& p, const auto& q) {
               return p.r == q.r && p.g == q.g && p.b == q.b;
           });
}

// The window's rows from y on, once two reads 100 ms apart agree (it has drawn what it shows).
std::vector<X11Session::Rgb> settled_rows(X11Session& x, unsigned long window, int y) {
    std::vector<X11Session::Rgb> last;
    wait_until(
        [&] {
            int width = 0, height = 0;
            std::vector<X11Session::Rgb> now = x.read_pixels(window, width, height);
            now.erase(now.begin(), now.begin() + std::min<long>(static_cast<long>(now.size()), 1L * y * width));
            const bool same = !now.empty() && same_pixels(now, last);
            last = std::move(now);
            sleep_ms(100);
            return same;
        },
        5000);
    return last;
}

// The rows of the pixels (width a row) that hold the dark color of text.
int ink_rows(const std::vector<X11Session::Rgb>& pixels, int width) {
    int rows = 0;
    for (std::size_t row = 0; row + 1 <= pixels.size() / static_cast<std::size_t>(width); ++row)
        rows += std::any_of(pixels.begin() + static_cast<long>(row * width),
                            pixels.begin() + static_cast<long>((row + 1) * width),
                            [](const X11Session::Rgb& p) { return p.r + p.g + p.b < 3 * 128; });
    return rows;
}
// Rows of ink that one line of the programs' 16-pixel text reaches at least.
constexpr int BODY_LINE_INK = 11;

int count_lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// The phone programs started by the test itself, each from its device path.
class PhoneProgramsTest : public testing::Test {
protected:
    PhoneProgramsTest() : device_(TempDevice::Source::BuildDevice) {}

    void SetUp() override {
        if (!x_.ok())
            GTEST_SKIP() << "no X display";
    }
    void TearDown() override {
        for (const HANDLE process : processes_) {
            TerminateProcess(process, 0);
            WaitForSingleObject(process, 5000);
            CloseHandle(process);
        }
    }

    HANDLE start(const std::u16string& program, const std::string& command_line) {
        std::u16string line = from_utf8(command_line);
        PROCESS_INFORMATION started{};
        if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                            &started))
            return 0;
        CloseHandle(started.hThread);
        processes_.push_back(started.hProcess);
        return started.hProcess;
    }
    // Starts the program and waits until its window shows; the window, or 0.
    unsigned long show(const std::u16string& program, const std::string& window_class, const std::string& line) {
        if (!start(program, line))
            return 0;
        const unsigned long window = x_.wait_for_window(window_class, START_MS);
        if (window != 0)
            wait_until([&] { return drawn(pixels(window)); }, START_MS);
        return window;
    }
    // Closes the program's window and waits for the program to end.
    void close(unsigned long window, HANDLE process) {
        x_.request_close(window);
        EXPECT_EQ(WaitForSingleObject(process, START_MS), WAIT_OBJECT_0);
    }
    std::vector<X11Session::Rgb> pixels(unsigned long window) {
        int width = 0, height = 0;
        return x_.read_pixels(window, width, height);
    }
    std::vector<X11Session::Rgb> rows_from(unsigned long window, int y) { return settled_rows(x_, window, y); }
    static bool equal(const std::vector<X11Session::Rgb>& a, const std::vector<X11Session::Rgb>& b) {
        return same_pixels(a, b);
    }
    // Whether window a lies above window b among the screen's top-level windows.
    bool above(unsigned long a, unsigned long b) {
        Display* display = XOpenDisplay(nullptr);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        int a_at = -1, b_at = -1;
        if (display && XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; ++i) {
                a_at = children[i] == a ? static_cast<int>(i) : a_at;
                b_at = children[i] == b ? static_cast<int>(i) : b_at;
            }
            XFree(children);
        }
        if (display)
            XCloseDisplay(display);
        return a_at > b_at && b_at >= 0;
    }

    TempDevice device_;
    ScreenTurn turn_;
    X11Session x_;
    Stylus stylus_;
    std::vector<HANDLE> processes_;
};

TEST_F(PhoneProgramsTest, ASecondStartHandsItsLineToTheRunningCopyAndBringsItToTheFront) {
    const std::u16string browser = u"\\Windows\\iexplore.exe";
    const unsigned long window = show(browser, "iexplore", "first words");
    ASSERT_NE(window, 0u);
    const auto first = rows_from(window, BAND_BOTTOM);
    const unsigned long cover = show(u"\\Windows\\camera.exe", "camera", "over it");
    ASSERT_NE(cover, 0u);
    x_.raise(cover);
    ASSERT_TRUE(above(cover, window));

    const HANDLE second = start(browser, "second words");
    ASSERT_NE(second, 0u);
    ASSERT_EQ(WaitForSingleObject(second, START_MS), WAIT_OBJECT_0) << "the second start runs on";
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(second, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(x_.windows_of_class("iexplore").size(), 1u);
    EXPECT_TRUE(wait_until([&] { return above(window, cover); }, START_MS)) << "the running copy stays behind";
    const auto handed = rows_from(window, BAND_BOTTOM);
    EXPECT_FALSE(equal(first, handed)) << "the running copy still shows its first line";
    const std::string log = device_.read_file(u"\\Temp\\launches.log");
    EXPECT_EQ(count_lines(log), 3) << log;
    EXPECT_NE(log.find("\tsecond words\n"), std::string::npos) << log;

    // The line handed over shows as a fresh start shows it.
    close(window, processes_[0]);
    const unsigned long fresh = show(browser, "iexplore", "second words");
    ASSERT_NE(fresh, 0u);
    EXPECT_TRUE(equal(rows_from(fresh, BAND_BOTTOM), handed));
}

TEST_F(PhoneProgramsTest, TheBrowserShowsALocalPagesTextAndScrollsItWithTheStylus) {
    const std::u16string browser = u"\\Windows\\iexplore.exe";
    // A page's paragraph shows as the same words given as the command line.
    const unsigned long plain = show(browser, "iexplore", "Same words");
    ASSERT_NE(plain, 0u);
    const auto reference = rows_from(plain, BAND_BOTTOM);
    close(plain, processes_.back());
    ASSERT_TRUE(device_.write_file(u"\\My Documents\\same.htm",
                                   "<html><head><title>Not\xFF shown</title></head><body><p>Same\n<b>words</b>"
                                   "</p></body></html>"));
    const unsigned long page = show(browser, "iexplore", "\\My Documents\\same.htm");
    ASSERT_NE(page, 0u);
    EXPECT_TRUE(equal(rows_from(page, BAND_BOTTOM), reference)) << "the page is not shown as its text";

    // A paragraph wider than the window is wrapped into lines.
    std::string words;
    for (int i = 0; i < 60; ++i)
        words += "word ";
    ASSERT_TRUE(device_.write_file(u"\\My Documents\\wrap.htm", "<p>" + words + "</p>"));
    ASSERT_NE(start(browser, "\\My Documents\\wrap.htm"), 0u);
    std::vector<X11Session::Rgb> wrapped;
    ASSERT_TRUE(wait_until(
        [&] {
            wrapped = rows_from(page, BAND_BOTTOM);
            return !equal(wrapped, reference);
        },
        START_MS));
    EXPECT_GE(ink_rows(wrapped, SCREEN_WIDTH), 3 * BODY_LINE_INK) << "the paragraph is not wrapped";

    // A long page handed to the running browser scrolls under the stylus, below the band.
    std::string long_page = "<h1>Long</h1>";
    for (int i = 0; i < 60; ++i)
        long_page += "<p>Paragraph " + std::to_string(i) + " of the page.</p>";
    ASSERT_TRUE(device_.write_file(u"\\My Documents\\long.htm", long_page));
    ASSERT_NE(start(browser, "\\My Documents\\long.htm"), 0u);
    std::vector<X11Session::Rgb> top;
    ASSERT_TRUE(wait_until(
        [&] {
            top = rows_from(page, BAND_BOTTOM);
            return !equal(top, reference);
        },
        START_MS));
    const auto band = rows_from(page, 0);
    x_.raise(page);
    stylus_.move(page, 200, 280);
    stylus_.button(true);
    for (int y = 280; y >= 120; y -= 10) {
        stylus_.move(page, 200, y);
        sleep_ms(20);
    }
    stylus_.button(false);
    const auto scrolled = rows_from(page, BAND_BOTTOM);
    EXPECT_FALSE(equal(scrolled, top)) << "the page did not scroll";
    const auto scrolled_band = rows_from(page, 0);
    const std::size_t band_pixels = scrolled_band.size() - scrolled.size();
    EXPECT_TRUE(std::equal(band.begin(), band.begin() + static_cast<long>(band_pixels), scrolled_band.begin(),
                           [](const auto& p, const auto& q) { return p.r == q.r && p.g == q.g && p.b == q.b; }))
        << "the page scrolled over the band";
}

class ShellDeviceTest : public ShellProgramTest {
protected:
    ShellDeviceTest() : ShellProgramTest(Skins::Shipped) {}
};

TEST_F(ShellDeviceTest, ThreeTapsOnBrowserLeaveOneBrowserAndNoZombie) {
    start_shell();
    const int shell = x_.pid_of(window_);
    ASSERT_GT(shell, 0);
    const fs::path browser = device_.host_path(u"\\Windows\\iexplore.exe");
    for (std::size_t tapped = 1; tapped <= 3; ++tapped) {
        tap(BROWSER_X, BROWSER_Y);
        ASSERT_TRUE(wait_until([&] { return launches().size() >= tapped; }, START_MS)) << "tap " << tapped;
        ASSERT_NE(x_.wait_for_window("iexplore", START_MS), 0u);
        started_.push_back("iexplore");
        settle();
    }
    const std::vector<std::string> lines = launches();
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines)
        EXPECT_EQ(fold_lower(launched_program(line)), "iexplore") << line;
    const auto browsers = [&] {
        std::vector<int> found;
        for (const int pid : processes_below(device_.root()))
            if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe") == fs::canonical(browser))
                found.push_back(pid);
        return found;
    };
    EXPECT_TRUE(wait_until([&] { return browsers().size() == 1; }, START_MS))
        << browsers().size() << " browsers run";
    EXPECT_EQ(x_.windows_of_class("iexplore").size(), 1u);
    EXPECT_TRUE(wait_until([&] { return zombie_children_of(shell).empty(); }, START_MS))
        << zombie_children_of(shell).size() << " zombies under the shell";
}

// scripts/run against a build folder of the test's own: its device image copied from this build's.
class RunScriptTest : public testing::Test {
protected:
    void SetUp() override {
        if (!x_.ok())
            GTEST_SKIP() << "no X display";
        std::string pattern = (fs::temp_directory_path() / "run_script.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        build_ = pattern;
        fs::copy(fs::path(ORV_BINARY_DIR) / "device", image(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        fs::create_directories(build_ / "tools" / "devicectl");
        fs::create_symlink(DEVICECTL_PATH, build_ / "tools" / "devicectl" / "devicectl");
    }
    void TearDown() override {
        if (run_.valid())
            run_.wait();
        if (!build_.empty())
            fs::remove_all(build_);
    }

    fs::path image() const { return build_ / "device"; }
    fs::path device() const { return build_ / "my-device"; }

    // Starts scripts/run on the default device of the test's build folder.
    void start_run() {
        const std::string command = "env -u ORVANE_DEVICE_ROOT ORV_BUILD_DIR=" + shell_word(build_.string()) +
                                    " timeout -s KILL 120 " + shell_word(std::string(ORV_SOURCE_DIR) + "/scripts/run") +
                                    " >>" + shell_word((build_ / "log").string()) + " 2>&1";
        run_ = std::async(std::launch::async, [command] {
            const int status = std::system(command.c_str());
            return status < 0 ? -1 : (status >> 8) & 0xFF;
        });
    }
    // The window of the shell of the test's device, once it has drawn and settled; 0 when none came.
    unsigned long shell_window() {
        unsigned long window = 0;
        wait_until(
            [&] {
                const std::vector<int> ours = processes_below(device());
                for (unsigned long w : x_.windows_of_class(SHELL_CLASS))
                    if (std::find(ours.begin(), ours.end(), x_.pid_of(w)) != ours.end())
                        window = w;
                return window != 0;
            },
            START_MS);
        if (window) {
            wait_until([&] { return drawn(settled_rows(x_, window, 0)); }, START_MS);
            settled_rows(x_, window, 0);
        }
        return window;
    }
    // Closes the shell and waits for the script's end; its exit code, or -1.
    int end_run(unsigned long window) {
        x_.request_close(window);
        if (run_.wait_for(std::chrono::milliseconds(4 * START_MS)) != std::future_status::ready)
            return -1;
        return run_.get();
    }
    std::string log() const { return host_file((build_ / "log").string()); }

    ScreenTurn turn_;
    X11Session x_;
    Stylus stylus_;
    fs::path build_;
    std::future<int> run_;
};

TEST_F(RunScriptTest, EndsWhatItsShellStartedAndRunsOnADeviceOfItsOwnLaidOutFromTheImageOnce) {
    const std::string registry = host_file((image() / ".system" / "registry.db").string());
    start_run();
    unsigned long window = shell_window();
    ASSERT_NE(window, 0u) << log();
    x_.raise(window);
    stylus_.move(window, BROWSER_X, BROWSER_Y);
    stylus_.button(true);
    sleep_ms(60);
    stylus_.button(false);
    ASSERT_NE(x_.wait_for_window("iexplore", START_MS), 0u) << "the Browser icon started nothing\n" << log();
    EXPECT_EQ(end_run(window), 0) << log();
    EXPECT_TRUE(wait_until([&] { return processes_below(build_).empty(); }, START_MS))
        << processes_below(build_).size() << " of the device's programs run on";
    EXPECT_TRUE(x_.windows_of_class("iexplore").empty());
    EXPECT_EQ(count_lines(host_file((device() / "Temp" / "launches.log").string())), 1);
    EXPECT_FALSE(fs::exists(image() / "Temp" / "launches.log")) << "the run changed the image";
    EXPECT_TRUE(host_file((image() / ".system" / "registry.db").string()) == registry) << "the run changed the registry";

    // A second run keeps what the first left on the device, and brings what the build added.
    {
        std::ofstream(device() / "My Documents" / "mine.txt") << "kept";
        std::ofstream(image() / "Windows" / "added.txt") << "new";
    }
    start_run();
    window = shell_window();
    ASSERT_NE(window, 0u) << log();
    EXPECT_EQ(end_run(window), 0) << log();
    EXPECT_EQ(host_file((device() / "My Documents" / "mine.txt").string()), "kept");
    EXPECT_EQ(count_lines(host_file((device() / "Temp" / "launches.log").string())), 1);
    EXPECT_EQ(host_file((device() / "Windows" / "added.txt").string()), "new");
}

}  // namespace
