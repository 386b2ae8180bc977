// The shell's start: the words a first start accepts, the boxes of a device without language or
// skin, the log of a start, and the words later starts hand over to the running shell.
#include <regex>

#include "framework/app/game_base.h"
#include "launcher/form_splash.h"
#include "launcher/view_controller.h"
#include "launcher/win_main.h"
#include "platform/window/window.h"
#include "tests/launcher/shell_fixture.h"

namespace {

// The second line of the box is UTF-8 spelled as byte escapes, so the search in the captured
// standard error compares byte for byte, whatever encoding the source is read in.
const std::string NO_LANGUAGES =
    "MessageBox \"Brisavel\": No languages, please reinstall\n"
    "\xD0\x9D\xD0\xB5 \xD0\xBD\xD0\xB0\xD0\xB9\xD0\xB4\xD0\xB5\xD0\xBD\xD1\x8B "
    "\xD1\x8F\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xBE\xD0\xB2\xD1\x8B\xD0\xB5 "
    "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD1\x8B, \xD0\xBD\xD1\x83\xD0\xB6\xD0\xBD\xD0\xB0 "
    "\xD0\xBF\xD0\xB5\xD1\x80\xD0\xB5\xD1\x83\xD1\x81\xD1\x82\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xBA\xD0\xB0\n";

// The program name in the first argument is left out, so a count of 1 gives the empty text. A
// blank inside an argument is kept: "run " stays "run ", which is_start_word then refuses.
TEST(JoinArguments, OneBlankBetweenArgumentsNoneForNoArguments) {
    const char* none[] = {"Brisavel.exe"};
    const char* one[] = {"Brisavel.exe", "run"};
    const char* spaced[] = {"Brisavel.exe", "run "};
    const char* two[] = {"Brisavel.exe", "run", "lock"};
    EXPECT_EQ(join_arguments(1, none), u"");
    EXPECT_EQ(join_arguments(2, one), u"run");
    EXPECT_EQ(join_arguments(2, spaced), u"run ");
    EXPECT_EQ(join_arguments(3, two), u"run lock");
    for (const char16_t* word : {u"run", u"lock", u"runsplash"})
        EXPECT_TRUE(is_start_word(word));
    // The match is exact in case and length. "lockup" and "lockoff" are refused here although a
    // running shell acts on them when they are forwarded.
    for (const char16_t* word : {u"Run", u"run ", u"lockup", u"lockoff", u"", u"RUNSPLASH"})
        EXPECT_FALSE(is_start_word(word));
}

// WinMain in this process, which has no Application of its own yet.
class WinMainTest : public testing::Test {
protected:
    WinMainTest() : device_(TempDevice::Source::BuildDevice) {}
    void SetUp() override {
        ASSERT_TRUE(registry_set_dword(ORVANE_KEY, u"Log", 1));
        // The switch is read when the log is called, so this empty write makes the value just set
        // take effect before the test's first real line.
        log() << "";
        remove_shipped_skins(device_);
    }
    void TearDown() override {
        registry_set_dword(ORVANE_KEY, u"Log", 0);
        // Without this call the log would still hold the switched-on state from the test when the
        // next one begins.
        log() << "";
    }
    // WinMain's result and what it wrote to the standard error.
    std::pair<int, std::string> start(const std::u16string& line) {
        // gtest allows one capture of the standard error at a time, so it is opened and closed
        // within each start, and a test can call this in a loop.
        testing::internal::CaptureStderr();
        const int result = WinMain(0, 0, line, 0);
        return {result, testing::internal::GetCapturedStderr()};
    }
    std::string log_text() const { return log_ascii(device_); }
    // The "WinMain <step>" lines, each right after the tick count at the start of its line, in
    // this order with other lines between.
    bool steps_in_order(const std::vector<int>& steps) const {
        const std::string text = log_text();
        // For steps 0 and 1 the pattern is a line start, digits, "WinMain 0", then as few whole
        // lines as possible, then digits and "WinMain 1". The filler takes whole lines only, so
        // each step must begin its own line. A step that is not listed also passes as filler: the
        // search proves order and presence, not absence.
        std::string pattern = "(^|\n)";
        for (int step : steps)
            pattern += "[0-9]+WinMain " + std::to_string(step) + "\n([^\n]*\n)*?";
        return std::regex_search(text, std::regex(pattern));
    }
    void install(const std::u16string& file, const std::u16string& below_app) {
        // The name is narrowed one char16_t to one char, so it has to be plain ASCII.
        const std::string bytes =
            host_file(std::string(ORV_SHELL_SKIN_DIR) + "/" + std::string(file.begin(), file.end()));
        ASSERT_TRUE(device_.write_file(expand_path(u"%app_path%") + below_app, bytes));
    }

    TempDevice device_;
};

// SetUp has removed the languages and skins, yet the box is about the word: the word is judged
// before missing files can end the start.
TEST_F(WinMainTest, WordsNotAcceptedShowThePleaseRunBox) {
    for (const char16_t* word : {u"Run", u"run ", u"lockup", u"lockoff", u""}) {
        const auto [result, errors] = start(word);
        EXPECT_EQ(result, 0);
        EXPECT_NE(errors.find("MessageBox \"Brisavel\": Please run links\n"), std::string::npos) << errors;
    }
    // The log gathers all five starts, and one run of these steps in order is enough to match.
    EXPECT_TRUE(steps_in_order({0, 1, 2, 3, 5})) << log_text();
}

TEST_F(WinMainTest, WithoutLanguageFilesTheTwoLineBoxEndsTheStart) {
    // With a skin in place, the missing language is the only thing that can end this start.
    install(u"shell.skin", u"\\skins\\bin\\shell.skin");
    const auto [result, errors] = start(u"run");
    EXPECT_EQ(result, 0);
    EXPECT_NE(errors.find(NO_LANGUAGES), std::string::npos) << errors;
    EXPECT_TRUE(steps_in_order({0, 1, 2, 3, 4})) << log_text();
}

TEST_F(WinMainTest, WithoutSkinsTheTranslatedBoxEndsTheStart) {
    // The language file has to be there, or the start would end at the language box of the test
    // before and not reach the skins.
    install(u"english.lng", u"\\english.lng");
    const auto [result, errors] = start(u"lock");
    EXPECT_EQ(result, 0);
    EXPECT_NE(errors.find("MessageBox \"Brisavel\": No skins found\n"), std::string::npos) << errors;
}

TEST_F(WinMainTest, OnlyASkinThatLacksANodeIsTheSameAsNone) {
    install(u"english.lng", u"\\english.lng");
    // The faulty skin is installed under the name default.skin, so the folder does hold a skin
    // file. The box must be the same as for an empty folder.
    install(u"lacking.skin", u"\\skins\\bin\\default.skin");
    const auto [result, errors] = start(u"run");
    EXPECT_EQ(result, 0);
    EXPECT_NE(errors.find("MessageBox \"Brisavel\": No skins found\n"), std::string::npos) << errors;
}

// Here the controller makes the home form, so form_ of the base stays empty and build, drag_knob
// and press_knob, which work on form_, are not for these tests.
class ViewControllerTest : public ShellTest {
protected:
    void start(const std::u16string& word) {
        controller_ = std::make_unique<ViewController>(word);
        ASSERT_NE(controller_->home_form(), nullptr);
    }
    FormMain& home() { return *controller_->home_form(); }
    void TearDown() override {
        // The controller is the Application's listener, so it goes while the Application still
        // exists. The base then closes whatever is left on the form stack and destroys the
        // Application.
        controller_.reset();
        ShellTest::TearDown();
    }
    void forward(const std::u16string& word) { controller_->on_other_instance_started(word); }
    // Counts over the whole log of the test, not since the last call, so a test with several
    // starts has to compare with an earlier count. The text may span lines.
    int count(const std::string& text) const {
        const std::string log = log_text();
        int n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }

    std::unique_ptr<ViewController> controller_;
};

TEST_F(ViewControllerTest, EachStartWordShowsItsScreen) {
    LockQueueReader reader;
    start(u"run");
    EXPECT_TRUE(on_stack(controller_->home_form()));
    EXPECT_FALSE(home().is_locked());
    EXPECT_EQ(app_->get_listener(), controller_.get());
    EXPECT_EQ(count("load time "), 2);
    EXPECT_EQ(count("view\n"), 1);
    // Assigning a new controller over the old one would build the new one first and have both
    // alive at once, so each start is preceded by a reset.
    controller_.reset();

    start(u"lock");
    EXPECT_TRUE(home().is_locked());
    // The queue is read here for the first time, so a single 16 also shows that the "run" start
    // and its teardown wrote no code.
    EXPECT_EQ(reader.codes(), (std::vector<int>{16}));
    controller_.reset();

    // The log already holds the load times of two starts, so the tutorial's start is measured as a
    // difference: it adds one line where "run" wrote two.
    const int load_times = count("load time ");
    start(u"runsplash");
    EXPECT_FALSE(on_stack(controller_->home_form())) << "the tutorial comes instead";
    EXPECT_TRUE(on_stack(&home().splash()));
    EXPECT_EQ(count("load time "), load_times + 1);
}

// One controller goes through the whole sequence and each step starts from the state the last one
// left, so the steps cannot be reordered freely.
TEST_F(ViewControllerTest, ForwardedWords) {
    LockQueueReader reader;
    start(u"run");
    const HWND shell = app_->window_host().main_window();

    // "lockoff" with the shell in front changes nothing.
    forward(u"lock");
    ASSERT_TRUE(home().is_locked());
    // What "lockoff" does depends on the window in front, so the foreground is set explicitly
    // before each of the two tries.
    SetForegroundWindow(shell);
    forward(u"lockoff");
    EXPECT_TRUE(home().is_locked());

    // "run" brings the window up and leaves the lock panel.
    forward(u"run");
    EXPECT_TRUE(home().is_locked());
    // The text spans two lines, so they must follow each other with no other line between.
    EXPECT_EQ(count("run on\nrun on view\n"), 1);

    // "lockup" puts a moved knob back at its rest.
    home().slider()->pointer_pressed = true;
    ButtonDragEvent drag;
    drag.dx = 50;
    home().on_drag(home().slider(), drag);
    // Makes sure the drag did move the knob; otherwise the check after "lockup" would hold without
    // any reset.
    ASSERT_NE(home().knob_x(), home().knob_start_x());
    forward(u"lockup");
    EXPECT_EQ(home().knob_x(), home().knob_start_x());
    EXPECT_TRUE(home().is_locked());
    home().slider()->pointer_pressed = false;

    // "lockoff" with another window in front takes the panel down.
    WNDCLASSW other_class{};
    // A plain window of this same process plays the other program; all that matters is that it is
    // not the shell's main window.
    other_class.lpfnWndProc = DefWindowProcW;
    other_class.lpszClassName = u"OtherProgram";
    RegisterClassW(&other_class);
    const HWND other = CreateWindowExW(0, u"OtherProgram", u"Other", WS_VISIBLE, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_NE(other, 0u);
    SetForegroundWindow(other);
    // Drops the codes written by the earlier steps, so that the next read holds only what
    // "lockoff" writes.
    reader.codes();
    forward(u"lockoff");
    EXPECT_FALSE(home().is_locked());
    EXPECT_EQ(reader.codes(), (std::vector<int>{17}));
    DestroyWindow(other);

    // The empty text only logs and clears the requests.
    forward(u"lock");
    forward(u"");
    EXPECT_EQ(controller_->command_line(), u"");
    EXPECT_FALSE(controller_->lock_requested());
    EXPECT_FALSE(controller_->splash_requested());
    // The line break right after the colon picks out the call with the empty text, one of the
    // seven forwarded here.
    EXPECT_EQ(count("on_other_instance_started1:\n"), 1);
}

TEST_F(ViewControllerTest, LockBeforeAnyLoadLoadsWithTheLockPanelUp) {
    std::filesystem::remove(device_.host_path(expand_path(u"%app_path%") + u"\\english.lng"));
    // The failed load reports on the standard error; the capture is thrown away to keep that out
    // of the test's output. The helper start() cannot be used, as it demands a home form.
    testing::internal::CaptureStderr();
    controller_ = std::make_unique<ViewController>(u"run");
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(controller_->home_form(), nullptr);
    install(u"english.lng", u"\\english.lng");
    forward(u"lock");
    ASSERT_NE(controller_->home_form(), nullptr);
    EXPECT_TRUE(home().is_locked());
    // A quit request left in this thread's queue would be found by a later test in the same
    // process that reads messages.
    MSG quit{};
    PeekMessageW(&quit, 0, WM_QUIT, WM_QUIT, PM_REMOVE);  // the failed load asked to quit
}

}  // namespace
