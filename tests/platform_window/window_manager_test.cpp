// Classes, creation and destruction, window words, texts, visibility, activation and capture.
#include "platform/window/window.h"
#include "window_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// An answer of -1 to WM_CREATE makes CreateWindowExW fail; everything else takes the default path,
// so creation gets as far as that message.
LRESULT refusing_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CREATE)
        return -1;
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Holds a copy because the structure behind lParam is only there during the message. The pointers
// in it are copied, not what they point to.
CREATESTRUCTW seen_create{};
LRESULT create_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CREATE)
        seen_create = *reinterpret_cast<CREATESTRUCTW*>(lparam);
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Answers 0 if the class is refused, for example for a name already taken; extra is the number of
// bytes kept for each window of the class.
ATOM register_class(LPCWSTR name, WNDPROC proc, int extra = 0) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    wc.cbWndExtra = extra;
    return RegisterClassW(&wc);
}

}  // namespace

TEST(WindowClasses, RegistrationIsUniqueCaseInsensitiveAndHeldByWindows) {
    ASSERT_NE(register_class(u"Alpha", DefWindowProcW), 0);
    EXPECT_EQ(register_class(u"ALPHA", DefWindowProcW), 0) << "class names ignore case";
    HWND w = CreateWindowExW(0, u"alpha", u"t", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_NE(w, 0u);
    WCHAR name[39];
    EXPECT_EQ(GetClassNameW(w, name, 39), 5);
    // The name comes back as it was registered, not as the creating call spelled it.
    EXPECT_EQ(std::u16string(name), u"Alpha");
    EXPECT_FALSE(UnregisterClassW(u"Alpha", 0)) << "a class in use stays";
    EXPECT_TRUE(DestroyWindow(w));
    EXPECT_TRUE(UnregisterClassW(u"Alpha", 0));
    EXPECT_EQ(CreateWindowExW(0, u"Alpha", u"t", 0, 0, 0, 10, 10, 0, 0, 0, nullptr), 0u);
    WNDCLASSW no_proc{};
    no_proc.lpszClassName = u"NoProc";
    // A class without a window procedure is refused.
    EXPECT_EQ(RegisterClassW(&no_proc), 0);
}

// Class names fold case by the platform's one case fold, beyond ASCII too.
TEST(WindowClasses, NamesMatchWithoutCaseInEveryScript) {
    // Words in Latin, Greek and Cyrillic letters, with the case swapped in the second array.
    // Adding a fixed 32 as for ASCII would not be enough: the accented Greek letters 0x03AD and
    // 0x0388 lie 37 apart.
    const char16_t* registered[] = {u"\u00C4pfelKlasse", u"\u0394\u03AD\u03BB\u03C4\u03B1",
                                    u"\u041A\u043B\u0430\u0441\u0441"};
    const char16_t* asked[] = {u"\u00E4PFELklasse", u"\u03B4\u0388\u039B\u03A4\u0391",
                               u"\u043A\u041B\u0410\u0421\u0421"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(register_class(registered[i], DefWindowProcW), 0);
        EXPECT_EQ(register_class(asked[i], DefWindowProcW), 0) << i;
        HWND w = CreateWindowExW(0, asked[i], u"t", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
        EXPECT_NE(w, 0u) << i;
        EXPECT_EQ(FindWindowW(asked[i], nullptr), w) << i;
        DestroyWindow(w);
        // The class is removed by the other spelling too, so unregistering folds case just as
        // creating and finding do.
        EXPECT_TRUE(UnregisterClassW(asked[i], 0)) << i;
    }
}

TEST(WindowClasses, ClassNameIsTruncatedToTheBuffer) {
    register_class(u"FacetorClass_BrisavelWithAVeryLongSuffixBeyond", DefWindowProcW);
    HWND w =
        CreateWindowExW(0, u"FacetorClass_BrisavelWithAVeryLongSuffixBeyond", u"", 0, 0, 0, 1, 1, 0, 0, 0, nullptr);
    WCHAR name[39];
    // A buffer of 39 holds 38 characters and the closing zero, and the answer does not count the
    // zero.
    EXPECT_EQ(GetClassNameW(w, name, 39), 38);
    EXPECT_EQ(std::u16string(name), std::u16string(u"FacetorClass_BrisavelWithAVeryLongSuffixBeyond").substr(0, 38));
}

TEST(WindowLifetime, CreateSendsNcCreateAndCreateWithTheArguments) {
    register_class(u"Creating", create_proc);
    int param = 7;
    HWND w = CreateWindowExW(0, u"Creating", u"Title", WS_POPUP, 3, 4, 50, 60, 0, 0, 9, &param);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(seen_create.lpCreateParams, &param);
    EXPECT_EQ(seen_create.x, 3);
    EXPECT_EQ(seen_create.y, 4);
    EXPECT_EQ(seen_create.cx, 50);
    EXPECT_EQ(seen_create.cy, 60);
    // The 9 stands for no real module; it only has to arrive unchanged.
    EXPECT_EQ(seen_create.hInstance, 9u);
    EXPECT_EQ(std::u16string(seen_create.lpszName), u"Title");
    RECT r{};
    GetClientRect(w, &r);
    // The client area is as large as the whole window, so this popup loses nothing to a frame.
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(r.bottom, 60);
}

TEST(WindowLifetime, CreateAnsweringMinusOneGivesNoWindow) {
    register_class(u"Refusing", refusing_proc);
    EXPECT_EQ(CreateWindowExW(0, u"Refusing", u"", 0, 0, 0, 1, 1, 0, 0, 0, nullptr), 0u);
    // The window whose creation failed must not stay behind where a search could find it.
    EXPECT_EQ(FindWindowW(u"Refusing", nullptr), 0u);
}

TEST(WindowLifetime, DestroyReachesChildrenAfterTheParentsDestroy) {
    HWND parent = make_window();
    HWND child = make_window(WS_CHILD, parent);
    ASSERT_NE(child, 0u);
    EXPECT_EQ(GetParent(child), parent);
    Recorder::get().clear();
    EXPECT_TRUE(DestroyWindow(parent));
    std::vector<std::pair<HWND, UINT>> got;
    for (const Seen& s : Recorder::get().take())
        if (s.message == WM_DESTROY || s.message == WM_NCDESTROY)
            got.emplace_back(s.hwnd, s.message);
    // WM_DESTROY goes from the parent down, WM_NCDESTROY from the child up, so a parent gets its
    // last message after its children have got theirs.
    std::vector<std::pair<HWND, UINT>> want{
        {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
    EXPECT_EQ(got, want);
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(DestroyWindow(parent));
}

// 0x1234 is a handle that belongs to no window.
TEST(WindowLifetime, ChildNeedsAnExistingParent) { EXPECT_EQ(make_window(WS_CHILD, 0x1234), 0u); }

TEST(WindowWords, UserDataHoldsAPointerAndExtraBytesAreKept) {
    register_class(u"Extra", DefWindowProcW, 16);
    HWND w = CreateWindowExW(0, u"Extra", u"", 0, 0, 0, 1, 1, 0, 0, 0, nullptr);
    int object = 0;
    // The call answers the value held before, which is 0 for a new window.
    EXPECT_EQ(SetWindowLongPtrW(w, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&object)), 0);
    EXPECT_EQ(reinterpret_cast<int*>(GetWindowLongPtrW(w, GWL_USERDATA)), &object);
    // With 16 extra bytes, offset 8 is the last one where an 8 byte value fits, covering bytes 8
    // to 15. Offset 16 lies outside and reads as 0.
    SetWindowLongPtrW(w, 8, 42);
    EXPECT_EQ(GetWindowLongPtrW(w, 8), 42);
    EXPECT_EQ(GetWindowLongPtrW(w, 16), 0) << "beyond the extra bytes";
    // Writing the style word alone disables the window, so the enabled state follows the
    // WS_DISABLED bit and is not kept apart from it.
    SetWindowLongW(w, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_DISABLED));
    EXPECT_FALSE(IsWindowEnabled(w));
    EXPECT_TRUE(EnableWindow(w, TRUE)) << "answers that it was disabled";
    EXPECT_TRUE(IsWindowEnabled(w));
}

TEST(WindowText, SetAndGetWithTruncation) {
    HWND w = make_window(0, 0, u"first");
    WCHAR buf[260] = {};
    EXPECT_EQ(GetWindowTextW(w, buf, 260), 5);
    EXPECT_EQ(std::u16string(buf), u"first");
    EXPECT_TRUE(SetWindowTextW(w, u"Brisavel"));
    EXPECT_EQ(GetWindowTextLengthW(w), 8);
    WCHAR small[4];
    // Room for four gives three characters and the closing zero.
    EXPECT_EQ(GetWindowTextW(w, small, 4), 3);
    EXPECT_EQ(std::u16string(small), u"Bri");
    // The buffer still holds "first" from above, so the check after this shows that a failed call
    // empties it.
    EXPECT_EQ(GetWindowTextW(0x7777, buf, 260), 0);
    EXPECT_EQ(buf[0], 0);
}

TEST(WindowGeometry, MoveSendsSizeAndChildCoordinatesAddUp) {
    HWND top = make_window();
    HWND child = make_window(WS_CHILD | WS_VISIBLE, top);
    Recorder::get().clear();
    EXPECT_TRUE(MoveWindow(top, 10, 20, 200, 100, TRUE));
    std::vector<UINT> m = Recorder::get().messages();
    EXPECT_NE(std::find(m.begin(), m.end(), WM_SIZE), m.end());
    // The child's position counts from its parent: (5, 6) inside a window at (10, 20) is (15, 26)
    // on the screen, and the size of 30 by 40 puts the far corner at (45, 66).
    MoveWindow(child, 5, 6, 30, 40, FALSE);
    RECT r{};
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 15);
    EXPECT_EQ(r.top, 26);
    EXPECT_EQ(r.right, 45);
    EXPECT_EQ(r.bottom, 66);
    POINT p{0, 0};
    ClientToScreen(child, &p);
    EXPECT_EQ(p.x, 15);
    // Back from the screen into the parent: 15 less the parent's 10 is 5.
    ScreenToClient(top, &p);
    EXPECT_EQ(p.x, 5);
}

TEST(WindowVisibility, ShowHideMinimizeAndRestore) {
    struct Case {
        int command;
        bool visible;
        bool on_screen;
    };
    HWND w = make_window();
    EXPECT_FALSE(IsWindowVisible(w));
    // The rows act on one window in turn. Minimizing is where the two answers part: the window
    // still counts as visible but is not on the screen.
    for (Case c : {Case{SW_SHOW, true, true}, Case{SW_HIDE, false, false}, Case{SW_RESTORE, true, true},
                   Case{SW_MINIMIZE, true, false}, Case{SW_RESTORE, true, true}, Case{SW_SHOWNA, true, true}}) {
        ShowWindow(w, c.command);
        EXPECT_EQ(IsWindowVisible(w) != 0, c.visible) << "command " << c.command;
        EXPECT_EQ(window_is_mapped(w), c.on_screen) << "command " << c.command;
    }
    HWND child = make_window(WS_CHILD | WS_VISIBLE, w);
    ShowWindow(w, SW_HIDE);
    // The child keeps its own WS_VISIBLE style; the answer depends on its parent as well.
    EXPECT_FALSE(IsWindowVisible(child)) << "a child is hidden with its parent";
}

TEST(WindowActivation, ShowingActivatesAndTheOldWindowIsToldFirst) {
    HWND a = make_window(WS_VISIBLE);
    EXPECT_EQ(GetForegroundWindow(), a);
    HWND b = make_window();
    Recorder::get().clear();
    ShowWindow(b, SW_SHOW);
    std::vector<Seen> got;
    for (const Seen& s : Recorder::get().take())
        if (s.message == WM_ACTIVATE)
            got.push_back(s);
    // The recorder was cleared after the first window became active, so only the change from a to
    // b is counted.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].hwnd, a);
    EXPECT_EQ(LOWORD(got[0].wparam), WA_INACTIVE);
    EXPECT_EQ(got[1].hwnd, b);
    EXPECT_EQ(LOWORD(got[1].wparam), WA_ACTIVE);
    EXPECT_TRUE(SetForegroundWindow(a));
    EXPECT_EQ(GetForegroundWindow(), a);
    EXPECT_EQ(GetFocus(), a);
}

TEST(WindowCapture, CaptureChangesAreSentBeforeTheCallReturns) {
    HWND a = make_window();
    HWND b = make_window();
    EXPECT_EQ(SetCapture(a), 0u);
    Recorder::get().clear();
    EXPECT_EQ(SetCapture(b), a);
    std::vector<Seen> s = Recorder::get().take();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].hwnd, a);
    EXPECT_EQ(s[0].message, WM_CAPTURECHANGED);
    // lParam names the window that takes the capture over.
    EXPECT_EQ(static_cast<HWND>(s[0].lparam), b);
    EXPECT_TRUE(ReleaseCapture());
    // take() empties the recorder, so this sees only what the release sent.
    s = Recorder::get().take();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].hwnd, b);
    EXPECT_EQ(s[0].message, WM_CAPTURECHANGED);
    EXPECT_EQ(GetCapture(), 0u);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_TRUE(Recorder::get().take().empty()) << "no capture, no message";
}

TEST(WindowCapture, DisablingTheCapturingWindowEndsTheCaptureFirst) {
    HWND a = make_window();
    HWND b = make_window();
    SetCapture(a);
    Recorder::get().clear();
    EXPECT_FALSE(EnableWindow(b, FALSE)) << "b was enabled";
    EXPECT_EQ(GetCapture(), a) << "only the capturing window gives it up";
    // Disabling b sends it WM_CANCELMODE although it holds no capture, and the capture of a is
    // left alone.
    std::vector<UINT> want{WM_CANCELMODE, WM_ENABLE};
    EXPECT_EQ(Recorder::get().messages(), want);
    EXPECT_FALSE(EnableWindow(a, FALSE));
    // The capture is gone before WM_ENABLE arrives, so a handler of that message no longer finds
    // it in place.
    want = {WM_CANCELMODE, WM_CAPTURECHANGED, WM_ENABLE};
    EXPECT_EQ(Recorder::get().messages(), want) << "the press it saw still ends";
    EXPECT_EQ(GetCapture(), 0u);
    EXPECT_FALSE(IsWindowEnabled(a));
    EXPECT_TRUE(EnableWindow(a, FALSE)) << "already disabled";
    // A call that changes nothing sends nothing.
    EXPECT_TRUE(Recorder::get().take().empty());
    EXPECT_TRUE(EnableWindow(a, TRUE));
    want = {WM_ENABLE};
    EXPECT_EQ(Recorder::get().messages(), want);
    EXPECT_TRUE(IsWindowEnabled(a));
}

TEST(WindowActivation, SetActiveWindowAnswersTheWindowActiveBefore) {
    HWND a = make_window(WS_VISIBLE);
    HWND b = make_window(WS_VISIBLE);
    HWND child = make_window(WS_CHILD | WS_VISIBLE, b);
    HWND elsewhere = 0;
    std::mutex m;
    std::condition_variable cv;
    bool made = false, done = false;
    // This window belongs to another thread. It must exist while the whole table runs, so the
    // thread waits for done before destroying it.
    std::thread other([&] {
        HWND w = make_window();
        std::unique_lock<std::mutex> l(m);
        elsewhere = w;
        made = true;
        cv.notify_all();
        cv.wait(l, [&] { return done; });
        DestroyWindow(w);
    });
    {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [&] { return made; });
    }
    // Fixes the starting point, as the first row expects b to have been active.
    SetForegroundWindow(b);
    struct Case {
        HWND target;
        HWND answer;  // the window active before
        HWND active;  // the window active after
    };
    // Each row starts from the active window the one before left. The child makes its top-level
    // window b active, so a is the answer. An unknown handle and a window of another thread both
    // answer 0 and leave b active.
    for (Case c : {Case{a, b, a}, Case{child, a, b}, Case{0x1234, 0, b}, Case{elsewhere, 0, b}}) {
        Recorder::get().clear();
        EXPECT_EQ(SetActiveWindow(c.target), c.answer) << c.target;
        EXPECT_EQ(GetActiveWindow(), c.active) << c.target;
        std::vector<Seen> activations;
        for (const Seen& s : Recorder::get().take())
            if (s.message == WM_ACTIVATE)
                activations.push_back(s);
        if (c.answer == 0) {
            EXPECT_TRUE(activations.empty()) << c.target;
            continue;
        }
        ASSERT_EQ(activations.size(), 2u) << c.target;
        EXPECT_EQ(activations[0].hwnd, c.answer);
        EXPECT_EQ(LOWORD(activations[0].wparam), WA_INACTIVE);
        EXPECT_EQ(activations[1].hwnd, c.active);
        EXPECT_EQ(LOWORD(activations[1].wparam), WA_ACTIVE);
    }
    {
        // Set under the mutex, so the change cannot fall between the other thread's test of done
        // and its going to sleep, where the wake-up would be lost.
        std::lock_guard<std::mutex> l(m);
        done = true;
    }
    cv.notify_all();
    other.join();
}

TEST(WindowEnumeration, TopLevelWindowsOnlyTopmostFirst) {
    HWND a = make_window(WS_VISIBLE, 0, u"one");
    HWND b = make_window(WS_VISIBLE, 0, u"two");
    HWND child = make_window(WS_CHILD, a);
    std::vector<HWND> seen;
    // The lambda captures nothing, so it converts to a plain function pointer; the vector travels
    // through the LPARAM.
    EnumWindows(
        [](HWND h, LPARAM p) {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    // Windows left by other tests may be listed too, so only the first two places are compared.
    // The window shown last comes first.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], b);
    EXPECT_EQ(seen[1], a);
    EXPECT_EQ(std::find(seen.begin(), seen.end(), child), seen.end());
    EXPECT_EQ(FindWindowW(recording_class(), u"one"), a);
    // A null class name matches windows of any class.
    EXPECT_EQ(FindWindowW(nullptr, u"none such"), 0u);
    DWORD pid = 0;
    EXPECT_NE(GetWindowThreadProcessId(a, &pid), 0u);
    EXPECT_EQ(pid, this_process_id());
}
