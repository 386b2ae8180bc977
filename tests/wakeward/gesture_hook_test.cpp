#include "wakeward/gesture_hook.h"

#include <filesystem>
#include <string>
#include <vector>

#include "platform/device_screen.h"
#include "platform/journal_hook/journal_hook.h"
#include "platform/kernel.h"
#include "platform/window/window.h"
#include "tests/wakeward/fake_coredll/fake_coredll.h"
#include "tests/wakeward/wakeward_fixture.h"

namespace {

// One step of a stroke: a stylus message at a point, or (message 0) a turn of the screen.
struct Step {
    UINT message;
    int x;
    int y;
};

// Zero is none of the messages that down, move and up build, so stroke can tell this step apart
// and never feeds it to the hook.
constexpr UINT ROTATE = 0;
Step down(int x, int y) { return {WM_LBUTTONDOWN, x, y}; }
Step move(int x, int y) { return {WM_MOUSEMOVE, x, y}; }
Step up(int x, int y) { return {WM_LBUTTONUP, x, y}; }

EVENTMSG event_at(UINT message, int x, int y) {
    EVENTMSG event{};
    event.message = message;
    // x goes into the low 16 bits and y into the high 16. The casts to WORD come first so that the
    // sign bits of a negative x do not spill into y: (-5, 7) becomes 0x0007FFFB.
    event.paramL = static_cast<UINT>(static_cast<WORD>(x)) | (static_cast<UINT>(static_cast<WORD>(y)) << 16);
    // Not zero, so that the comparison in EveryEventIsPassedOnUnchanged would notice a time that
    // got cleared on the way.
    event.time = 1000;
    return event;
}

class Gestures : public LockQueueTest {
protected:
    void screen(int width, int height, int orientation = 0) {
        ASSERT_TRUE(device_set_screen({width, height, 96, orientation}));
    }

    LRESULT feed(const Step& step) {
        EVENTMSG event = event_at(step.message, step.x, step.y);
        return GestureHook::hook_proc(HC_ACTION, 0, reinterpret_cast<LPARAM>(&event));
    }

    // A ROTATE step sets 320x240 with orientation 1 whatever the screen was before, so it is a
    // turn only for a stroke begun on 240x320.
    void stroke(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            if (step.message == ROTATE)
                screen(320, 240, 1);
            else
                feed(step);
        }
    }
};

// The codes must match the whole queue in order, while logged needs to occur only somewhere in the
// text the stroke added.
struct StrokeCase {
    const char* what;
    std::vector<Step> steps;
    std::vector<int> codes;
    const char* logged;  // some of the text the stroke logs
};

TEST_F(Gestures, StrokesOnAPortraitScreen) {
    // The logged numbers are the start, the top and the end, measured from the top with y counted
    // upwards. The coefficient is the a of y = a*x*x: the first arc starts 100 left of and 50
    // below its top, so -50 / 10000 = -0.005, and the flat one gives -20 / 10000 = -0.002. An end
    // straight below the top has x 0, which leaves no width to divide by, and 0.000000 is logged.
    // In the deep arc the start lies 200 below the top, more than half of 320.
    const std::vector<StrokeCase> cases = {
        {"an arc at -0.005",
         {down(20, 150), move(120, 100), move(220, 150), up(220, 150)},
         {MESSAGE_RUNTOUCH},
         "\nCoeff -0.005000 "},
        {"an arc too flat, its top at 130",
         {down(20, 150), move(120, 130), move(220, 150), up(220, 150)},
         {},
         "\nCoeff -0.002000 Coeff no-100 -20 0 0 100 -20\n"},
        {"a tap", {down(100, 100), up(100, 100)}, {}, "Touch WM_LBUTTONUP was 1\n"},
        {"an end straight below the top",
         {down(20, 150), move(120, 100), move(120, 140), up(120, 140)},
         {},
         "\nCoeff 0.000000 Coeff no-100 -50 0 0 0 -40\n"},
        {"the four legs of the close gesture",
         {down(200, 100), move(150, 250), move(50, 50), move(120, 20), move(220, 300), up(220, 300)},
         {MESSAGE_TOUCHCLOSE},
         "Touch close was 3 is 4\nTouch close was 4 is 4\n"},
        {"a move right in the first leg",
         {down(200, 100), move(210, 150), move(150, 250), move(50, 50), move(120, 20), move(220, 300), up(220, 300)},
         {},
         "Touch close was 1 is 0\n"},
        {"a turn of the screen in the middle of an arc",
         {down(20, 150), move(120, 100), {ROTATE, 0, 0}, move(220, 150), up(220, 150)},
         {},
         // the release ends no stroke: no arc test, no phase
         "Touch close was 1 is 0\nWM_LBUTTONUP 220 150\n"},
        {"an arc too deep: an end half a screen below the top",
         {down(20, 300), move(120, 100), move(220, 150), up(220, 150)},
         {},
         "Coeff no-100 -200 0 0 100 -50\n"},
    };
    for (const StrokeCase& c : cases) {
        // Set again for each case, because the case with the turn leaves the screen at 320x240.
        screen(240, 320);
        const GestureHook hook;
        EXPECT_FALSE(GestureHook::installed()) << "the device has no hook module";
        // The search starts here, past what earlier cases and the building of the hook have
        // logged. Without the mark, a line that several strokes log could match from an older
        // case.
        const std::size_t logged = log_text().size();
        stroke(c.steps);
        // Reading the codes also empties the queue, so the next case starts without leftovers.
        EXPECT_EQ(codes(), c.codes) << c.what;
        EXPECT_NE(log_text().find(c.logged, logged), std::string::npos) << c.what << "\n" << log_text().substr(logged);
    }
}

TEST_F(Gestures, TheDownAndUpAreLoggedWithTheirPoints) {
    screen(240, 320);
    const GestureHook hook;
    // The -5 travels as 0xFFFB in the low half of paramL, so it comes back as -5 only if the hook
    // reads the halves as signed 16-bit numbers.
    stroke({down(-5, 7), up(30, 40)});
    EXPECT_NE(log_text().find("WM_LBUTTONDOWN -5 7\n"), std::string::npos);
    EXPECT_NE(log_text().find("WM_LBUTTONUP 30 40\n"), std::string::npos);
}

TEST_F(Gestures, AWideScreenArcGivesTheExactCoefficient) {
    // (s.x - e.x) * s.x * e.x is 1.6e10 here: more than 32 bits hold.
    screen(4096, 3072);
    const GestureHook hook;
    stroke({down(48, 1100), move(2048, 100), move(4048, 1100), up(4048, 1100)});
    // The start is 2000 left of and 1000 below the top: -1000 / (2000 * 2000) = -0.00025.
    EXPECT_NE(log_text().find("\nCoeff -0.000250 Coeff no-2000 -1000 0 0 2000 -1000\n"), std::string::npos)
        << log_text();
    // The coefficient is nearer to zero than the -0.002 that is already too flat on the portrait
    // screen, so no code is due.
    EXPECT_TRUE(codes().empty());
}

class HookChain : public Gestures {
protected:
    // The module has to be in the Windows folder before the test builds its GestureHook. Without
    // it installed() stays false, as the portrait test expects.
    void SetUp() override {
        Gestures::SetUp();
        std::filesystem::copy_file(FAKE_COREDLL_PATH, host("Windows/coredll.dll"));
    }

    // The entries are copied before the module is released: the pointer leads into the module's
    // own vector, which the next CallNextHookEx may move.
    std::vector<FakeHookCall> calls() const {
        const HMODULE module = LoadLibraryW(u"coredll.dll");
        const auto read = reinterpret_cast<FakeHookCallsProc>(GetProcAddressW(module, u"fake_hook_calls"));
        int count = 0;
        const FakeHookCall* first = read(&count);
        std::vector<FakeHookCall> found(first, first + count);
        FreeLibrary(module);
        return found;
    }
};

TEST_F(HookChain, EveryEventIsPassedOnUnchanged) {
    screen(240, 320);
    const GestureHook hook;
    ASSERT_TRUE(GestureHook::installed());
    // Nothing in the module clears its list, so the test counts from here.
    const std::size_t before = calls().size();
    // The points are those of the first portrait arc, with a key press in the middle. It must be
    // passed on like the rest and must not break the stroke, which the code at the end shows.
    const std::vector<EVENTMSG> events = {event_at(WM_LBUTTONDOWN, 20, 150), event_at(WM_MOUSEMOVE, 120, 100),
                                          event_at(WM_KEYDOWN, 1, 2), event_at(WM_MOUSEMOVE, 220, 150),
                                          event_at(WM_LBUTTONUP, 220, 150)};
    // The hook gets the address of this copy, so a change it made before passing an event on would
    // show against the untouched events.
    std::vector<EVENTMSG> sent = events;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const LPARAM address = reinterpret_cast<LPARAM>(&sent[i]);
        EXPECT_EQ(GestureHook::hook_proc(HC_ACTION, i, address), FAKE_NEXT_RESULT);
        const FakeHookCall call = calls().back();
        EXPECT_EQ(call.hook, FAKE_HOOK);
        EXPECT_EQ(call.code, HC_ACTION);
        EXPECT_EQ(call.wparam, i);
        EXPECT_EQ(call.lparam, address);
        EXPECT_EQ(call.event.message, events[i].message);
        EXPECT_EQ(call.event.paramL, events[i].paramL);
        EXPECT_EQ(call.event.time, events[i].time);
    }
    EXPECT_EQ(calls().size(), before + events.size());
    EXPECT_EQ(codes(), std::vector<int>{MESSAGE_RUNTOUCH}) << "the arc was seen on the way";
}

TEST_F(HookChain, ANegativeCodeIsPassedOnAtOnce) {
    screen(240, 320);
    const GestureHook hook;
    const std::size_t logged = log_text().size();
    EVENTMSG press = event_at(WM_LBUTTONDOWN, 20, 150);
    // By the rules of Windows hooks a negative code is handed on without processing. The press
    // would otherwise leave a WM_LBUTTONDOWN line in the log.
    EXPECT_EQ(GestureHook::hook_proc(-1, 3, reinterpret_cast<LPARAM>(&press)), FAKE_NEXT_RESULT);
    const FakeHookCall call = calls().back();
    EXPECT_EQ(call.code, -1);
    EXPECT_EQ(call.wparam, 3u);
    EXPECT_EQ(log_text().substr(logged), "") << "the event was not looked at";
}

TEST_F(HookChain, UnhookEndsTheHookOnce) {
    screen(240, 320);
    // Held until the end, so that the module and its counter stay loaded after the hook lets go of
    // them.
    const HMODULE module = LoadLibraryW(u"coredll.dll");
    const auto unhooks = reinterpret_cast<FakeHookUnhooksProc>(GetProcAddressW(module, u"fake_hook_unhooks"));
    const int before = unhooks();
    {
        const GestureHook hook;
        GestureHook::unhook();
        EXPECT_FALSE(GestureHook::installed());
    }
    EXPECT_EQ(unhooks(), before + 1) << "the destructor does not unhook again";
    FreeLibrary(module);
}

}  // namespace
