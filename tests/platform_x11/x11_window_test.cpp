// Windows on a real X server: what other processes see, input, WM_COPYDATA between processes,
// WM_CLOSE, message boxes, presenting and game input.
#include "platform/window/gapi.h"
#include "platform/window/window.h"
#include "platform/window/input_injection.h"
#include "platform/window/x11_connection.h"
#include "x11_test_env.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace x11_test;

namespace {

// Filled by input_proc while messages are dispatched and read through kinds(). own_window()
// empties it, so a test sees only what came after its latest window was ready.
std::vector<MSG>& received() {
    static std::vector<MSG> v;
    return v;
}

LRESULT input_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_CAPTURECHANGED:
    case WM_SETTINGCHANGE:
    case WM_CLOSE:
        received().push_back(MSG{hwnd, message, wparam, lparam, GetMessageTime(), {0, 0}});
        // Taking the capture on the press makes the release end with WM_CAPTURECHANGED, which the
        // click test waits for as the last message of a click.
        if (message == WM_LBUTTONDOWN)
            SetCapture(hwnd);
        if (message == WM_LBUTTONUP)
            ReleaseCapture();
        // Passing WM_CLOSE on to DefWindowProcW would destroy the window; answering 0 here keeps
        // it alive after a close request.
        if (message == WM_CLOSE)
            return 0;
        break;
    default: break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

HWND own_window(int width = 200, int height = 200) {
    // A class name can be registered only once in a process, so the static runs this for the first
    // window and later calls reuse the class.
    static bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = input_proc;
        wc.lpszClassName = u"InputTest";
        return RegisterClassW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    HWND w = CreateWindowExW(0, u"InputTest", u"input", WS_VISIBLE, 0, 0, width, height, 0, 0, 0, nullptr);
    EXPECT_NE(w, 0u);
    // Injected keys go to the window with the focus, so being mapped is not enough. The short pump
    // afterwards takes the messages that creation and focus still cause, before the log is
    // emptied.
    EXPECT_TRUE(pump_until([w] { return window_is_mapped(w) && GetFocus() == w; }));
    pump_for(50);
    received().clear();
    return w;
}

// Moves the pointer to a point of a window's client area (a window manager may have moved it).
bool point_at(HWND w, int x, int y) {
    POINT p{x, y};
    ClientToScreen(w, &p);
    return input_injection::move_pointer(p.x, p.y);
}

// Both ends of the range count and the order of arrival is kept; passing the same message twice
// asks for that message alone.
std::vector<UINT> kinds(UINT lo, UINT hi) {
    std::vector<UINT> out;
    for (const MSG& m : received())
        if (m.message >= lo && m.message <= hi)
            out.push_back(m.message);
    return out;
}

// The peer writes its "hwnd" line after CreateWindowExW has returned, so the window already exists
// when the number arrives. A peer that never reports gives 0, which callers must check before
// going on.
HWND peer_window(Peer& peer) {
    std::string h = peer.wait_for("hwnd");
    EXPECT_FALSE(h.empty()) << "peer did not start";
    return h.empty() ? 0 : static_cast<HWND>(std::stoul(h));
}

std::vector<HWND> enumerate() {
    std::vector<HWND> seen;
    // The callback has to be a plain function and cannot capture, so the vector travels through
    // the LPARAM. Returning TRUE asks for the next window.
    EnumWindows(
        [](HWND h, LPARAM p) {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    return seen;
}

// Writes each UTF-16 unit low byte first, to match the peer's dump of the raw bytes it received:
// u"x" gives "7800". An empty text gives "-", as the peer's hex() does.
std::string hex_of(const std::u16string& s) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (char16_t c : s) {
        unsigned char b[2] = {static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>(c >> 8)};
        for (unsigned char x : b) {
            out.push_back(digits[x >> 4]);
            out.push_back(digits[x & 15]);
        }
    }
    return out.empty() ? "-" : out;
}

}  // namespace

TEST(X11Windows, AnotherProcessSeesClassTitlePidAndOwner) {
    Peer peer({"window", "FacetorClass_Peer", "Peer \xC3\xBC title"});
    HWND h = peer_window(peer);
    ASSERT_NE(h, 0u);
    EXPECT_TRUE(IsWindow(h));
    WCHAR name[39] = {};
    // The answer counts characters without the terminator: "FacetorClass_Peer" has 17.
    EXPECT_EQ(GetClassNameW(h, name, 39), 17);
    EXPECT_EQ(std::u16string(name), u"FacetorClass_Peer");
    WCHAR title[260] = {};
    GetWindowTextW(h, title, 260);
    EXPECT_EQ(std::u16string(title), u"Peer \u00FC title");
    DWORD pid = 0;
    EXPECT_NE(GetWindowThreadProcessId(h, &pid), 0u);
    EXPECT_EQ(std::to_string(pid), peer.wait_for("pid"));
    EXPECT_EQ(GetParent(h), 0u);
    EXPECT_TRUE(pump_until([h] { return IsWindowVisible(h) != 0; }));
    EXPECT_TRUE(IsWindowEnabled(h));
    std::vector<HWND> all = enumerate();
    EXPECT_NE(std::find(all.begin(), all.end(), h), all.end());
    EXPECT_EQ(FindWindowW(u"FacetorClass_Peer", nullptr), h);

    // The negative lParam checks that the sign survives the trip between processes; the peer
    // prints it as "user 7 -3" and wait_for strips the key.
    EXPECT_TRUE(PostMessageW(h, WM_USER + 5, 7, -3));
    EXPECT_EQ(peer.wait_for("user"), "7 -3");
    EXPECT_FALSE(PostMessageW(h, WM_SETTEXT, 0, 1234)) << "system messages may carry pointers";

    EXPECT_TRUE(PostMessageW(h, WM_CLOSE, 0, 0));
    // "exit" is written after the peer's message loop has ended, so by then the "close" line is in
    // the file and can be checked without waiting.
    EXPECT_EQ(peer.wait_for("exit"), "-");
    EXPECT_TRUE(peer.has_line("close"));
    EXPECT_TRUE(pump_until([h] { return !IsWindow(h); }));
}

TEST(X11Windows, TopmostFirstAmongOwnWindows) {
    HWND a = own_window(50, 50);
    HWND b = own_window(60, 60);
    std::vector<HWND> all = enumerate();
    auto ia = std::find(all.begin(), all.end(), a), ib = std::find(all.begin(), all.end(), b);
    ASSERT_NE(ia, all.end());
    ASSERT_NE(ib, all.end());
    EXPECT_LT(ib - all.begin(), ia - all.begin()) << "the later, raised window comes first";
}

TEST(X11CopyData, PayloadsArriveIntactOrAreRefused) {
    Peer peer({"window", "CopyDataPeer", "copy"});
    HWND h = peer_window(peer);
    ASSERT_NE(h, 0u);
    struct Case {
        std::u16string text;
        DWORD bytes;  // sent
        ULONG_PTR dw_data;
        bool accepted;
    };
    // The first text has 13 units, hence 26 bytes. Five bytes are not a whole number of UTF-16
    // units, so that payload must be refused, while the empty one with a null pointer is valid.
    // The last case carries a nonzero dwData to show that it arrives too.
    std::vector<Case> cases{
        {u"hello \u00E4 world", 26, 0, true},
        {u"", 0, 0, true},
        {u"odd", 5, 0, false},
        {u"tag", 6, 7, true},
    };
    int arrived = 0;
    for (const Case& c : cases) {
        COPYDATASTRUCT cds{c.dw_data, c.bytes, c.text.empty() ? nullptr : const_cast<char16_t*>(c.text.data())};
        LRESULT r = SendMessageW(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
        // 1234 is what peer_proc returns for WM_COPYDATA, so seeing it here proves that the
        // receiver's answer came back; a refused send gives 0.
        EXPECT_EQ(r, c.accepted ? 1234 : 0) << narrow(c.text);
        if (!c.accepted)
            continue;
        ++arrived;
        // For the last case this is "copydata 7 0 740061006700": dwData, the wParam of 0, then the
        // bytes of "tag".
        std::string want = "copydata " + std::to_string(c.dw_data) + " 0 " + hex_of(c.text.substr(0, c.bytes / 2));
        EXPECT_TRUE(peer.has_line(want)) << want << " (the receiver handled it before the sender went on)";
    }
    int lines = 0;
    // The comparison is true only for a line that starts with "copydata" and adds 1 for it.
    for (const auto& l : peer.lines())
        lines += l.rfind("copydata", 0) == 0;
    EXPECT_EQ(lines, arrived) << "a refused payload never reaches the window procedure";
    PostMessageW(h, WM_CLOSE, 0, 0);
    peer.wait_for("exit");
}

TEST(X11CopyData, MoreThanThePropertyHoldsIsRefused) {
    Peer peer({"window", "ShortPayloadPeer", "short"});
    HWND h = peer_window(peer);
    ASSERT_NE(h, 0u);
    const char16_t text[] = u"abcd";
    // Starts as true so that the first check can only pass if the call has written false into it.
    bool accepted = true;
    // The four units of "abcd" take 8 bytes. Naming 64 for them must be refused, and the same text
    // with a matching 8 must pass, so exactly one "copydata" line is expected.
    ASSERT_TRUE(input_injection::send_copydata_claiming(h, text, 8, 64, 5000, accepted));
    EXPECT_FALSE(accepted);
    ASSERT_TRUE(input_injection::send_copydata_claiming(h, text, 8, 8, 5000, accepted));
    EXPECT_TRUE(accepted);
    int lines = 0;
    for (const auto& l : peer.lines())
        lines += l.rfind("copydata", 0) == 0;
    EXPECT_EQ(lines, 1);
    PostMessageW(h, WM_CLOSE, 0, 0);
    peer.wait_for("exit");
}

TEST(X11CopyData, HungReceiverCannotHoldTheSender) {
    Peer peer({"hung", "HungPeer"});
    HWND h = peer_window(peer);
    ASSERT_NE(h, 0u);
    const char16_t text[] = u"x";
    // Two bytes are the single unit "x"; the terminator is not sent.
    COPYDATASTRUCT cds{0, 2, const_cast<char16_t*>(text)};
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SendMessageW(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 0);
    // The peer sleeps for 12 seconds after making its window. A send that waited for it to end
    // would overrun this limit of 10, so passing means that the sender gave up by itself.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(X11Input, ClickArrivesAsDownMoveUpWithServerTimes) {
    HWND w = own_window();
    ASSERT_TRUE(point_at(w, 50, 60));
    ASSERT_TRUE(input_injection::button(true));
    // The pointer moves while the button is down, so press and release have different positions
    // and a WM_MOUSEMOVE must lie between the injections.
    ASSERT_TRUE(point_at(w, 70, 80));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(input_injection::button(false));
    // input_proc logs the release before it calls ReleaseCapture, so once WM_CAPTURECHANGED is in
    // the log, both button messages are there as well.
    ASSERT_TRUE(pump_until([] {
        auto k = kinds(WM_CAPTURECHANGED, WM_CAPTURECHANGED);
        return !k.empty();
    }));
    std::vector<MSG> mouse;
    for (const MSG& m : received())
        if (m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONUP)
            mouse.push_back(m);
    ASSERT_EQ(mouse.size(), 2u);
    EXPECT_EQ(mouse[0].message, WM_LBUTTONDOWN);
    // The lParam packs client coordinates, x in the low word and y in the high word: (50, 60) is
    // 60 * 65536 + 50 = 3932210.
    EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(mouse[0].lParam)), 50);
    EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(mouse[0].lParam)), 60);
    EXPECT_EQ(mouse[1].message, WM_LBUTTONUP);
    EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(mouse[1].lParam)), 70);
    EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(mouse[1].lParam)), 80);
    // The 20 ms slept between the injections are the lower bound. Times taken when the messages
    // are dispatched could lie closer together, because both events are read only after the sleep.
    EXPECT_GE(mouse[1].time - mouse[0].time, 20u) << "times are the server's event times";
    EXPECT_LT(mouse[1].time - mouse[0].time, 5000u);
    std::vector<UINT> order = kinds(WM_MOUSEFIRST, WM_CAPTURECHANGED);
    // The number of moves is not fixed, so they are taken out before the order is compared; the
    // check below asks for at least one.
    order.erase(std::remove(order.begin(), order.end(), WM_MOUSEMOVE), order.end());
    std::vector<UINT> want{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_CAPTURECHANGED};
    EXPECT_EQ(order, want);
    EXPECT_NE(
        std::find_if(received().begin(), received().end(), [](const MSG& m) { return m.message == WM_MOUSEMOVE; }),
        received().end());
    DestroyWindow(w);
}

TEST(X11Input, KeysMapToVirtualKeys) {
    HWND w = own_window();
    std::vector<UINT> keys{VK_F1,    VK_F2,   VK_F3,     VK_F4,   VK_F6,     VK_F7, VK_F8, VK_F9, VK_LEFT, VK_UP,
                           VK_RIGHT, VK_DOWN, VK_RETURN, VK_BACK, VK_ESCAPE, 'A',   'Z',   '0',   '9'};
    for (UINT vk : keys) {
        // Emptied for each key, so that the wait below cannot be satisfied by the previous key's
        // release and the count of two holds for this key alone.
        received().clear();
        ASSERT_TRUE(input_injection::key(vk, true)) << vk;
        ASSERT_TRUE(input_injection::key(vk, false)) << vk;
        ASSERT_TRUE(pump_until([] { return !kinds(WM_KEYUP, WM_KEYUP).empty(); })) << vk;
        std::vector<MSG> got;
        for (const MSG& m : received())
            if (m.message == WM_KEYDOWN || m.message == WM_KEYUP)
                got.push_back(m);
        ASSERT_EQ(got.size(), 2u) << vk;
        EXPECT_EQ(got[0].wParam, vk);
        // Bit 30 of a key message's lParam tells whether the key was already down before it.
        EXPECT_EQ(got[0].lParam & (1 << 30), 0) << "a first press";
        EXPECT_EQ(got[1].wParam, vk);
    }
    DestroyWindow(w);
}

TEST(X11Input, HeldKeyRepeatsWithBit30AndTypesCharacters) {
    HWND w = own_window();
    // Held past the server's auto-repeat delay.
    ASSERT_TRUE(input_injection::key('B', true));
    // Pumping rather than sleeping lets the repeats be dispatched while the key is still held.
    pump_for(1000);
    ASSERT_TRUE(input_injection::key('B', false));
    ASSERT_TRUE(pump_until([] { return !kinds(WM_KEYUP, WM_KEYUP).empty(); }));
    std::vector<MSG> downs, chars;
    for (const MSG& m : received()) {
        if (m.message == WM_KEYDOWN)
            downs.push_back(m);
        if (m.message == WM_CHAR)
            chars.push_back(m);
    }
    ASSERT_GE(downs.size(), 2u);
    EXPECT_EQ(downs[0].lParam & (1 << 30), 0);
    for (std::size_t i = 1; i < downs.size(); ++i)
        EXPECT_NE(downs[i].lParam & (1 << 30), 0) << "an auto-repeat";
    // X reports an auto-repeat as a release followed by a press. Only the real release at the end
    // may come through as WM_KEYUP.
    EXPECT_EQ(kinds(WM_KEYUP, WM_KEYUP).size(), 1u) << "no releases between the repeats";
    // pump_for passes each WM_KEYDOWN to TranslateMessage, repeats included, so every press of
    // this key yields one character.
    ASSERT_EQ(chars.size(), downs.size());
    // The key is injected as 'B' but no Shift is held, so the character is the small letter.
    EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>(u'b'));
    DestroyWindow(w);
}

TEST(X11Input, KeyReleasedInAnotherProcessIsNotHeldHere) {
    HWND own = own_window();
    Peer peer({"window", "KeyPeer", "keys"});
    HWND other = peer_window(peer);
    ASSERT_NE(other, 0u);
    // Waits for two views to agree: the display's foreground window, and the active window of this
    // process, which is 0 while another process has the foreground.
    auto bring = [](HWND target, HWND active_here) {
        SetForegroundWindow(target);
        return pump_until([=] { return GetForegroundWindow() == target && GetActiveWindow() == active_here; });
    };
    ASSERT_TRUE(bring(own, own));
    ASSERT_TRUE(input_injection::key('M', true));
    ASSERT_TRUE(pump_until([] { return !kinds(WM_KEYDOWN, WM_KEYDOWN).empty(); }));
    // The focus leaves while M is still down, so this process never sees the release. If it went
    // on counting the key as held, the next press would be taken for an auto-repeat.
    ASSERT_TRUE(bring(other, 0));
    ASSERT_TRUE(input_injection::key('M', false));  // the release goes to the other process
    pump_for(50);
    ASSERT_TRUE(bring(own, own));
    // Drops the first press, so that the search below finds the one made after coming back.
    received().clear();
    ASSERT_TRUE(input_injection::key('M', true));
    ASSERT_TRUE(input_injection::key('M', false));
    ASSERT_TRUE(pump_until([] { return !kinds(WM_KEYUP, WM_KEYUP).empty(); }));
    auto down =
        std::find_if(received().begin(), received().end(), [](const MSG& m) { return m.message == WM_KEYDOWN; });
    ASSERT_NE(down, received().end());
    EXPECT_EQ(down->lParam & (1 << 30), 0) << "a new press, not an auto-repeat";
    PostMessageW(other, WM_CLOSE, 0, 0);
    peer.wait_for("exit");
    DestroyWindow(own);
}

TEST(X11Input, GameInputGrabsTheKeyboardWhileOpen) {
    HWND w = own_window();
    // The probe is read before, during and after, so that neither a grab left over from earlier
    // nor one that outlives GXCloseInput goes unnoticed.
    EXPECT_FALSE(input_injection::keyboard_grabbed_elsewhere());
    ASSERT_NE(GXOpenInput(), 0);
    EXPECT_TRUE(input_injection::keyboard_grabbed_elsewhere());
    GXCloseInput();
    EXPECT_FALSE(input_injection::keyboard_grabbed_elsewhere());
    DestroyWindow(w);
}

TEST(X11Windows, CloseRequestAndScreenChangeReachTheProcedure) {
    HWND w = own_window();
    broadcast_device_screen_change();
    ASSERT_TRUE(pump_until([] { return !kinds(WM_SETTINGCHANGE, WM_SETTINGCHANGE).empty(); }));
    auto it =
        std::find_if(received().begin(), received().end(), [](const MSG& m) { return m.message == WM_SETTINGCHANGE; });
    EXPECT_EQ(it->wParam, SETTINGCHANGE_RESET);
    Peer peer({"window", "CloserPeer", "closer"});
    ASSERT_NE(peer_window(peer), 0u);
    // The close protocol as a window manager uses it, from another client.
    ASSERT_TRUE(PostMessageW(w, WM_CLOSE, 0, 0));
    ASSERT_TRUE(pump_until([] { return !kinds(WM_CLOSE, WM_CLOSE).empty(); }));
    // input_proc answers WM_CLOSE with 0 and does not pass it on, so the request alone must not
    // destroy the window.
    EXPECT_TRUE(IsWindow(w)) << "the procedure decides";
    PostMessageW(peer_window(peer), WM_CLOSE, 0, 0);
    peer.wait_for("exit");
}

TEST(X11Windows, ForegroundIsTheDisplaysWhicheverProcessOwnsIt) {
    HWND own = own_window(80, 80);
    EXPECT_EQ(GetForegroundWindow(), own);
    Peer peer({"window", "ForegroundPeer", "foreground"});
    HWND other = peer_window(peer);
    ASSERT_NE(other, 0u);
    // GetForegroundWindow is checked as one answer for the whole display and GetActiveWindow as
    // this process's own. With the peer in front they are the peer's window and 0; with the own
    // window in front both name it.
    struct Case {
        HWND target;
        HWND active_here;  // this process's active window afterwards
    };
    // The third step repeats the first, so that giving the foreground away is also tried after it
    // has been won back from the peer.
    for (Case c : {Case{other, 0}, Case{own, own}, Case{other, 0}}) {
        EXPECT_TRUE(SetForegroundWindow(c.target)) << c.target;
        EXPECT_TRUE(pump_until([&] { return GetForegroundWindow() == c.target && GetActiveWindow() == c.active_here; }))
            << "foreground " << GetForegroundWindow() << " active " << GetActiveWindow() << ", wanted " << c.target;
    }
    PostMessageW(other, WM_CLOSE, 0, 0);
    peer.wait_for("exit");
    DestroyWindow(own);
}

TEST(X11Input, DisabledWindowTakesNoInput) {
    HWND w = own_window();
    auto click_and_key = [w] {
        point_at(w, 40, 40);
        input_injection::button(true);
        input_injection::button(false);
        input_injection::key('K', true);
        input_injection::key('K', false);
    };
    EnableWindow(w, FALSE);
    click_and_key();
    // There is no event to wait for when nothing should happen, so a fixed time is given for
    // wrongly delivered input to show up.
    pump_for(300);
    EXPECT_TRUE(kinds(WM_LBUTTONDOWN, WM_LBUTTONUP).empty());
    EXPECT_TRUE(kinds(WM_KEYDOWN, WM_KEYUP).empty());
    EnableWindow(w, TRUE);
    // The same input must arrive now, which shows that the silence before came from the disabled
    // state and not from failed injection.
    click_and_key();
    // The key release is the last thing injected, so the mouse messages are already logged when it
    // arrives.
    EXPECT_TRUE(pump_until([] { return !kinds(WM_KEYUP, WM_KEYUP).empty(); }));
    std::vector<UINT> want{WM_LBUTTONDOWN, WM_LBUTTONUP};
    EXPECT_EQ(kinds(WM_LBUTTONDOWN, WM_LBUTTONUP), want);
    DestroyWindow(w);
}

TEST(X11MessageBox, DialogIsFoundByEnumerationAndEndsWithEnter) {
    // This peer reports only its pid, since MessageBoxW makes the window and does not return until
    // the box ends. The dialog is therefore searched for by class and title, and the pid then
    // confirms its owner.
    Peer peer({"msgbox", "Brisavel"});
    std::string pid = peer.wait_for("pid");
    HWND dialog = 0;
    ASSERT_TRUE(pump_until(
        [&] {
            for (HWND h : enumerate()) {
                WCHAR cls[39] = {}, title[260] = {};
                GetClassNameW(h, cls, 39);
                GetWindowTextW(h, title, 260);
                if (std::u16string(cls) == u"Dialog" && std::u16string(title) == u"Brisavel")
                    dialog = h;
            }
            return dialog != 0 && IsWindowVisible(dialog);
        },
        10000));
    DWORD owner = 0;
    GetWindowThreadProcessId(dialog, &owner);
    EXPECT_EQ(std::to_string(owner), pid);
    EXPECT_TRUE(SetForegroundWindow(dialog));
    // Gives the focus change time to take effect, as the injected Enter goes to whichever window
    // has the focus.
    pump_for(100);
    input_injection::key(VK_RETURN, true);
    input_injection::key(VK_RETURN, false);
    // 1 is IDOK: Enter presses the only button, and the peer reports what MessageBoxW returned.
    EXPECT_EQ(peer.wait_for("result"), "1");
    EXPECT_TRUE(pump_until([dialog] { return !IsWindow(dialog); }));
}

namespace {
// Drives a message box of this process from a thread timer, which its modal loop dispatches:
// a click on the disabled owner, then a click on OK (or, should that miss, a close request).
struct BoxDriver {
    HWND owner = 0;
    HWND dialog = 0;
    // 0: the owner is still to be clicked; 1: OK is still to be clicked; 2: both clicks are made.
    int step = 0;
    // Counts every call of the timer, also those before the dialog is found.
    int ticks = 0;
    bool owner_disabled = false;
    bool closed_instead = false;
};
// A timer callback gets no user pointer, so drive_box finds its state here. It must be set before
// the timer starts, and the timer must be stopped before the driver's scope ends.
BoxDriver* driver = nullptr;

void click(int x, int y) {
    input_injection::move_pointer(x, y);
    input_injection::button(true);
    input_injection::button(false);
}

// Makes at most one click per tick and then returns, so that the modal loop can take the messages
// of one click before the next is made.
void drive_box(HWND, UINT, UINT_PTR, DWORD) {
    BoxDriver& d = *driver;
    ++d.ticks;
    if (!d.dialog)
        d.dialog = FindWindowW(u"Dialog", u"Clicky");
    // Before the box is on the screen there is nothing to click; the step stays as it is and a
    // later tick tries again.
    if (!d.dialog || !window_is_mapped(d.dialog))
        return;
    if (d.step == 0) {
        // Has to be read while the box is up, because the owner is enabled again once MessageBoxW
        // returns.
        d.owner_disabled = !IsWindowEnabled(d.owner);
        POINT p{50, 50};
        ClientToScreen(d.owner, &p);
        click(p.x, p.y);
        d.step = 1;
    } else if (d.step == 1) {
        RECT r{};
        GetWindowRect(d.dialog, &r);
        // With a dialog from 100 to 300 across and its bottom at 200, the click lands at (200,
        // 172).
        click((r.left + r.right) / 2, r.bottom - 12 - 16);  // the middle of the OK button
        d.step = 2;
    } else if (d.ticks > 200) {
        // Reached after 200 ticks of 30 ms, about six seconds. Without this way out a missed click
        // would leave MessageBoxW waiting and the test hanging; the flag makes the test fail
        // instead.
        d.closed_instead = true;
        PostMessageW(d.dialog, WM_CLOSE, 0, 0);
    }
}
}  // namespace

TEST(X11MessageBox, ClickOnOkEndsItWhileTheOwnerTakesNoInput) {
    HWND owner = own_window();
    BoxDriver d;
    d.owner = owner;
    driver = &d;
    UINT_PTR timer = SetTimer(0, 0, 30, drive_box);
    int result = MessageBoxW(owner, u"Click me", u"Clicky", MB_OK);
    KillTimer(0, timer);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(d.step, 2);
    EXPECT_FALSE(d.closed_instead) << "the click on OK ended it";
    EXPECT_TRUE(d.owner_disabled);
    EXPECT_TRUE(IsWindowEnabled(owner)) << "enabled again afterwards";
    // The log was emptied when the owner was made, so even the click aimed at the owner's client
    // area would be seen here.
    EXPECT_TRUE(kinds(WM_LBUTTONDOWN, WM_LBUTTONUP).empty()) << "the owner took no click meanwhile";
    EXPECT_FALSE(IsWindow(d.dialog));
    DestroyWindow(owner);
}

TEST(X11Present, PixelsRoundTripThroughTheWindow) {
    HWND w = own_window(64, 48);
    std::vector<std::uint16_t> image(64 * 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            image[static_cast<std::size_t>(y * 64 + x)] =
                static_cast<std::uint16_t>(((x & 31) << 11) | ((y & 63) << 5) | ((x + y) & 31));
    // The pitch is in bytes: 64 pixels of 2 bytes make 128. Neighbouring pixels of the image
    // differ (x 1, y 2 gives 2048 + 64 + 3 = 0x0843), so a shifted row or column would not compare
    // equal.
    window_present_565(w, image.data(), 64, 48, 128, 0, 0);
    std::vector<std::uint16_t> back(64 * 48, 0);
    ASSERT_TRUE(window_snapshot_565(w, back.data(), 64, 48));
    EXPECT_EQ(back, image);
    // A block at an offset, from a wider source pitch.
    std::vector<std::uint16_t> block(10 * 4, 0xF81F);
    // The source rows are 10 pixels or 20 bytes wide, of which 8 are shown. At offset (5, 6) the
    // block covers columns 5 to 12 and rows 6 to 9.
    window_present_565(w, block.data(), 8, 4, 20, 5, 6);
    ASSERT_TRUE(window_snapshot_565(w, back.data(), 64, 48));
    // The first two checks are opposite corners of the block. Row 10 and column 13 lie just
    // outside it and must still hold the first image.
    EXPECT_EQ(back[6 * 64 + 5], 0xF81F);
    EXPECT_EQ(back[9 * 64 + 12], 0xF81F);
    EXPECT_EQ(back[10 * 64 + 12], image[10 * 64 + 12]);
    EXPECT_EQ(back[6 * 64 + 13], image[6 * 64 + 13]);
    ShowWindow(w, SW_HIDE);
    EXPECT_TRUE(pump_until([w] { return !window_is_mapped(w); }));
    DestroyWindow(w);
}

namespace {
// Counts the EN_CHANGE notifications that the edit box sends to its parent, whose code is the high
// word of WM_COMMAND's wParam.
int edit_changes = 0;
LRESULT edit_parent_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND && HIWORD(wparam) == EN_CHANGE)
        ++edit_changes;
    return DefWindowProcW(hwnd, message, wparam, lparam);
}
}  // namespace

TEST(X11EditControl, TypedKeysEnterTheTextAndAreDrawn) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = edit_parent_proc;
    wc.lpszClassName = u"EditParent";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND top = CreateWindowExW(0, u"EditParent", u"edit", WS_VISIBLE, 0, 0, 200, 100, 0, 0, 0, nullptr);
    // For a child window the menu argument is the control's id, here 3.
    HWND edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 150, 24, top,
                                static_cast<HMENU>(3), 0, nullptr);
    ASSERT_NE(edit, 0u);
    ASSERT_TRUE(pump_until([top, edit] { return window_is_mapped(edit) && GetActiveWindow() == top; }));
    SetFocus(edit);
    std::vector<std::uint16_t> before(150 * 24), after(150 * 24);
    // Lets the focus change and the first painting finish, so that the later difference comes from
    // the text and not from these.
    pump_for(50);
    ASSERT_TRUE(window_snapshot_565(edit, before.data(), 150, 24));
    for (UINT vk : {UINT('H'), UINT('I')}) {
        input_injection::key(vk, true);
        input_injection::key(vk, false);
    }
    ASSERT_TRUE(pump_until([edit] { return GetWindowTextLengthW(edit) == 2; }));
    WCHAR text[8] = {};
    GetWindowTextW(edit, text, 8);
    EXPECT_EQ(std::u16string(text), u"hi");
    // One notification for each typed character.
    EXPECT_EQ(edit_changes, 2);
    // The text changes before the box is repainted, so the second picture has to wait for the
    // painting.
    pump_for(100);
    ASSERT_TRUE(window_snapshot_565(edit, after.data(), 150, 24));
    EXPECT_NE(before, after) << "the typed text is drawn";
    DestroyWindow(top);
}

TEST(X11Windows, MinimizeLeavesTheScreenButNotTheTaskList) {
    HWND w = own_window(80, 80);
    ShowWindow(w, SW_MINIMIZE);
    EXPECT_TRUE(pump_until([w] { return !window_is_mapped(w); }));
    // IsWindowVisible tells whether the window is meant to be shown, which minimizing does not
    // change; window_is_mapped tells whether it is on the display at the moment.
    EXPECT_TRUE(IsWindowVisible(w));
    ShowWindow(w, SW_RESTORE);
    EXPECT_TRUE(pump_until([w] { return window_is_mapped(w) && GetForegroundWindow() == w; }));
    DestroyWindow(w);
}

TEST(X11Windows, AMinimisedWindowStaysDownWhenTheActiveOneGoes) {
    HWND down = own_window(60, 60);
    ShowWindow(down, SW_MINIMIZE);
    ASSERT_TRUE(pump_until([down] { return !window_is_mapped(down); }));
    HWND active = own_window(70, 70);
    for (int away : {SW_HIDE, SW_MINIMIZE}) {
        // On the second round this brings back the window that the first round hid, so that each
        // way of going starts from an active window.
        ShowWindow(active, SW_SHOW);
        ASSERT_TRUE(pump_until([active] { return window_is_mapped(active) && GetActiveWindow() == active; })) << away;
        ShowWindow(active, away);
        // The test is that nothing happens to the other window, so it gets a fixed time in which
        // it could wrongly come up.
        pump_for(200);
        EXPECT_FALSE(window_is_mapped(down)) << "not brought back by " << away;
        EXPECT_NE(GetActiveWindow(), down) << away;
    }
    DestroyWindow(active);
    pump_for(100);
    EXPECT_FALSE(window_is_mapped(down)) << "nor by the destruction";
    // The call succeeds for a minimised window and makes it this process's active one, but it
    // neither maps it nor gives it the display's focus; only SW_RESTORE below does.
    EXPECT_TRUE(SetForegroundWindow(down));
    pump_for(200);
    EXPECT_FALSE(window_is_mapped(down)) << "activated where it is";
    EXPECT_NE(GetForegroundWindow(), down) << "not mapped and focused on the display";
    EXPECT_EQ(GetActiveWindow(), down);
    ShowWindow(down, SW_RESTORE);
    EXPECT_TRUE(pump_until([down] { return window_is_mapped(down) && GetForegroundWindow() == down; }));
    DestroyWindow(down);
}

TEST(X11Windows, ShownAgainBeforeTheServerReportsTheHideStaysOnTheScreen) {
    struct Case {
        int away;
        int back;
    };
    for (Case c : {Case{SW_MINIMIZE, SW_RESTORE}, Case{SW_HIDE, SW_SHOW}, Case{SW_MINIMIZE, SW_SHOWNORMAL}}) {
        HWND w = own_window(80, 80);
        // No messages are taken between the two calls, so the server's report of the first is
        // still unread when the second is made. Acting on that late report must not take the
        // window down again.
        ShowWindow(w, c.away);
        ShowWindow(w, c.back);
        EXPECT_TRUE(pump_until([w] { return window_is_mapped(w) && GetForegroundWindow() == w; })) << c.away;
        // The condition above may hold before the late reports have been read, so the window is
        // looked at once more after they had time to arrive.
        pump_for(200);
        EXPECT_TRUE(window_is_mapped(w)) << c.away << " then " << c.back;
        DestroyWindow(w);
    }
}

namespace {

// Ends the test program when a call under test never returns (a deadlock), so that the failure
// shows at once instead of when the test command's time runs out.
class Watchdog {
public:
    explicit Watchdog(int seconds)
        : thread_([this, seconds] {
              std::unique_lock l(mutex_);
              // The condition is tested before waiting and after each wake-up, so a spurious
              // wake-up or a destructor that ran first does no harm. The result is false only if
              // the time ran out with done_ still unset.
              if (!done_cv_.wait_for(l, std::chrono::seconds(seconds), [this] { return done_; })) {
                  std::fprintf(stderr, "watchdog: the call under test did not return in %d s\n", seconds);
                  // Leaves without running destructors or exit handlers, which might block on the
                  // very call that is stuck.
                  std::_Exit(1);
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard l(mutex_);
            // Set under the mutex, so that the change cannot slip in between the thread's test of
            // done_ and its wait, where the notification would be lost.
            done_ = true;
        }
        done_cv_.notify_one();
        // The lock's scope has to end before this: the thread needs the mutex to wake up, and
        // joining while holding it would never return.
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    // Must stay the last member: members are built in the order of declaration, and the thread
    // uses the mutex, the condition variable and the flag as soon as it starts.
    std::thread thread_;
};

// Set by the test before it sends, because forwarding_proc reads it from inside the wait; the
// answer of the inner send is kept below for the test to check.
HWND nested_target = 0;
LRESULT nested_answer = 0;

// Takes WM_COPYDATA by sending the same bytes on to another process first.
LRESULT forwarding_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_COPYDATA)
        return DefWindowProcW(hwnd, message, wparam, lparam);
    // Only the structure is copied. The bytes stay where lpData points, which holds because the
    // inner send ends before this procedure returns.
    COPYDATASTRUCT on = *reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    nested_answer = SendMessageW(nested_target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&on));
    // Differs from the 1234 of peer_proc, so the number that the relay reports shows which
    // procedure answered it.
    return 77;
}

// Lines such as "relayed 77" do not start with the word and are not counted.
int copydata_lines(Peer& peer) {
    int n = 0;
    for (const auto& l : peer.lines())
        n += l.rfind("copydata", 0) == 0;
    return n;
}

// A hidden top-level window of its own class; 0 when the class or window cannot be made.
HWND hidden_window(WNDPROC proc, const char16_t* class_name) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = class_name;
    // Registering a name a second time fails, so each test that calls this needs a class name of
    // its own.
    if (!RegisterClassW(&wc))
        return 0;
    return CreateWindowExW(0, class_name, class_name, 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
}

// Signal 0 is not delivered; it only asks whether the process exists. An ended process still
// counts as existing until it has been reaped.
bool process_gone(const std::string& pid) { return ::kill(static_cast<pid_t>(std::stoi(pid)), 0) != 0; }

Display* outside = nullptr;  // another client of the display

// On a message sent from another thread: another client posts to this window, then this
// process makes a round trip of its own, which reads that post off the connection.
LRESULT round_trip_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_USER + 1)
        return DefWindowProcW(hwnd, message, wparam, lparam);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = hwnd;
    // The event is laid out as a post: the type names it as one and the first data value is the
    // message number, here WM_USER + 2.
    ev.xclient.message_type = XInternAtom(outside, "_ORVANE_POST", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = WM_USER + 2;
    // With an empty event mask the server sends the event to the client that created the window,
    // which is this process's main connection.
    XSendEvent(outside, hwnd, False, NoEventMask, &ev);
    // Waits until the server has handled the event, so that it is on its way before the request
    // below is answered.
    XSync(outside, False);
    auto l = wm::lock();
    ::Window focus = 0;
    int revert = 0;
    // The focus itself is not used. What counts is that the call waits for a reply, and while
    // doing so Xlib moves the events that came before it from the connection into its own queue.
    XGetInputFocus(static_cast<Display*>(wm::x11::display()), &focus, &revert);
    return 0;
}

}  // namespace

// A post that a procedure's round trip read off the connection waits in Xlib's queue, where the
// descriptor no longer shows it: the next wait for messages takes it at once, not when some
// later event or timer comes.
TEST(X11Queue, EventsReadByAProceduresRoundTripAreTakenAtOnce) {
    outside = XOpenDisplay(nullptr);
    ASSERT_NE(outside, nullptr);
    HWND h = hidden_window(round_trip_proc, u"RoundTripTest");
    ASSERT_NE(h, 0u);
    pump_for(50);
    SetTimer(h, 1, 3000, nullptr);  // bounds the wait when the post is left behind
    // The send comes from another thread so that this one is inside GetMessageW when
    // round_trip_proc runs, and goes back to waiting after it.
    std::thread sender([h] { SendMessageW(h, WM_USER + 1, 0, 0); });
    MSG msg{};
    // Ends with whichever comes first, the post or the timer, and leaves it undispatched in msg
    // for the check below.
    while (GetMessageW(&msg, h, 0, 0) > 0 && msg.message != WM_USER + 2 && msg.message != WM_TIMER)
        DispatchMessageW(&msg);
    sender.join();
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));
    // Posted messages are handed out before timer messages, so a post picked up late could still
    // win the loop. A timer message already due would show that three seconds had passed.
    EXPECT_FALSE(PeekMessageW(&msg, h, WM_TIMER, WM_TIMER, PM_NOREMOVE)) << "the post waited for the timer";
    KillTimer(h, 1);
    DestroyWindow(h);
    XCloseDisplay(outside);
}

// This process sends to a relay, whose procedure sends back to a window here while the first
// send waits; that window's procedure sends to a third process from inside the wait.
TEST(X11CopyData, AProcedureMaySendToAnotherProcessWhileItsSenderWaits) {
    Peer target({"window", "NestTarget", "target"});
    Peer relay({"relay", "NestRelay"});
    nested_target = peer_window(target);
    HWND relay_window = peer_window(relay);
    ASSERT_NE(nested_target, 0u);
    ASSERT_NE(relay_window, 0u);
    HWND origin = hidden_window(forwarding_proc, u"NestOrigin");
    ASSERT_NE(origin, 0u);
    const std::u16string text = u"nested";
    COPYDATASTRUCT cds{0, static_cast<DWORD>(text.size() * 2), const_cast<char16_t*>(text.data())};
    LRESULT answer = 0;
    {
        // Covers only the send: if the nested sends block one another, the program ends after 30
        // seconds.
        Watchdog watchdog(30);
        // The relay sends on to the window named by the wParam, so passing the origin leads the
        // chain back here: relay, origin, target. The target answers 1234 to the origin, the
        // origin 77 to the relay, and the relay 1234 to this call.
        answer = SendMessageW(relay_window, WM_COPYDATA, origin, reinterpret_cast<LPARAM>(&cds));
    }
    EXPECT_EQ(answer, 1234);
    EXPECT_EQ(nested_answer, 1234);
    EXPECT_TRUE(relay.has_line("relayed 77"));
    // The bytes passed through two other windows and must still be the same; both zeros come from
    // forwarding_proc's wParam and the unchanged dwData.
    EXPECT_TRUE(target.has_line("copydata 0 0 " + hex_of(text)));
    DestroyWindow(origin);
    PostMessageW(relay_window, WM_CLOSE, 0, 0);
    PostMessageW(nested_target, WM_CLOSE, 0, 0);
    relay.wait_for("exit");
    target.wait_for("exit");
}

// X hands a client slot that was given up to the next client, with the same window ids: the
// announcement of a sender that gave up and ended must not be matched with the payload of the
// next sender that got its IPC window's id.
TEST(X11CopyData, AStaleAnnouncementIsNotMatchedWithALaterSendersPayload) {
    // Sleeps for 5 seconds after making its window. The first sender's limit of 1000 ms runs out
    // within that time, while the second's 15000 ms outlasts it.
    Peer receiver({"sleepy", "StalePeer", "5"});
    ASSERT_NE(peer_window(receiver), 0u);
    Peer first({"send", "StalePeer", "abcd", "1000"});
    // The first number is the return value of SendMessageTimeoutW, the second the receiver's
    // answer.
    EXPECT_EQ(first.wait_for("sent", 10000), "0 0") << "the receiver sleeps: the first send is not answered";
    const std::string first_pid = first.wait_for("pid");
    // The first sender has to be gone before the second starts, or its client slot would not be
    // free to be handed on.
    ASSERT_TRUE(pump_until([&] { return process_gone(first_pid); }));
    pump_for(200);  // the server takes the ended client's slot back
    Peer second({"send", "StalePeer", "lockoff", "15000"});
    EXPECT_EQ(second.wait_for("sent", 20000), "1 1234");
    EXPECT_EQ(receiver.wait_for("awake", 1000), "-");
    // The first text is 8 bytes long and the second 14. Reading the second payload with the first
    // announcement's length would give four units, "lock", so that exact line must be missing.
    EXPECT_FALSE(receiver.has_line("copydata 0 0 " + hex_of(u"lock"))) << "a stale announcement took another's bytes";
    EXPECT_TRUE(receiver.has_line("copydata 0 0 " + hex_of(u"lockoff")));
    // One line in all: the text of the sender that gave up must not arrive late either.
    EXPECT_EQ(copydata_lines(receiver), 1);
    PostMessageW(FindWindowW(u"StalePeer", nullptr), WM_CLOSE, 0, 0);
    receiver.wait_for("exit");
}

TEST(X11CopyData, ASendEndsWhenItsReceiverGoes) {
    Peer peer({"hung", "GoingPeer"});
    HWND h = peer_window(peer);
    ASSERT_NE(h, 0u);
    const std::string pid = peer.wait_for("pid");
    ASSERT_FALSE(pid.empty());
    std::thread killer([pid] {
        // SIGKILL lets the peer clean up nothing. Its window goes because the server closes the
        // connection of a client that ended.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ::kill(static_cast<pid_t>(std::stoi(pid)), SIGKILL);
    });
    const char16_t text[] = u"x";
    COPYDATASTRUCT cds{0, 2, const_cast<char16_t*>(text)};
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SendMessageW(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 0);
    // The kill comes after half a second, while the send should be waiting. The peer would sleep
    // for 12 seconds, so returning within 3 means that the loss of the window was noticed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << "waited for a window that is gone";
    killer.join();
}

TEST(X11CopyData, SendsReportWhetherTheWindowTookTheMessage) {
    Peer peer({"window", "TimeoutPeer", "took"});
    HWND h = peer_window(peer);
    ASSERT_NE(h, 0u);
    const std::u16string text = u"took";
    COPYDATASTRUCT cds{0, static_cast<DWORD>(text.size() * 2), const_cast<char16_t*>(text.data())};
    DWORD_PTR result = 0;
    // The return value says whether the window took the message and result what its procedure
    // answered, so an answer of 0 could be told from a failed send.
    EXPECT_NE(SendMessageTimeoutW(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 5000, &result), 0);
    EXPECT_EQ(result, 1234u);
    // One unit more than the limit: half the byte limit plus one, which makes the size given below
    // two bytes too large.
    std::u16string too_long(COPYDATA_MAX_BYTES / 2 + 1, u'x');
    COPYDATASTRUCT big{0, COPYDATA_MAX_BYTES + 2, too_long.data()};
    EXPECT_EQ(SendMessageTimeoutW(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&big), SMTO_NORMAL, 5000, &result), 0);
    EXPECT_EQ(copydata_lines(peer), 1) << "a payload over the limit never reaches the window";
    PostMessageW(h, WM_CLOSE, 0, 0);
    peer.wait_for("exit");
    // The peer has left its message loop by now, so the payload that was accepted before must fail
    // for want of a window.
    EXPECT_EQ(SendMessageTimeoutW(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 5000, &result), 0);
}

// Titles of other clients' windows are bytes of any client's making: they decode by the checked
// decoder, so that an overlong form, an encoded surrogate or a truncated sequence never turns into
// a character of its own.
TEST(X11Windows, OtherClientsTitlesDecodeOnlyWellFormedUtf8) {
    // A connection of its own makes the window belong to another client as far as the display is
    // concerned, and lets the test write raw bytes as its title.
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    char name[] = "RawTitle";
    XClassHint hint{name, name};
    XSetClassHint(d, w, &hint);
    struct Case {
        std::string bytes;
        std::u16string decoded;  // empty: "a", then only U+FFFD, then "z"
    };
    // The closing z is not a hexadecimal digit and so ends the escape before it. The a and z
    // around each sequence show whether a malformed one swallows its neighbours.
    const Case cases[] = {
        {"a\xC3\xA9z", u"a\u00E9z"},
        {"a\xF0\x9F\x98\x80z", u"a\U0001F600z"},
        {"a\xC0\xAFz", u""},          // overlong '/'
        {"a\xE0\x80\xAFz", u""},      // overlong '/' in three bytes
        {"a\xED\xA0\x80z", u""},      // an encoded surrogate
        {"a\xF4\x90\x80\x80z", u""},  // above U+10FFFF
        {"a\xE2\x82z", u""},          // truncated
        {"a\x80z", u""},              // a lone continuation byte
    };
    for (const Case& c : cases) {
        XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(c.bytes.data()),
                        static_cast<int>(c.bytes.size()));
        // The title is read over a different connection, so the change must have reached the
        // server first.
        XSync(d, False);
        WCHAR title[64] = {};
        const int n = GetWindowTextW(static_cast<HWND>(w), title, 64);
        const std::u16string got(title, static_cast<std::size_t>(std::max(n, 0)));
        if (!c.decoded.empty()) {
            EXPECT_EQ(got, c.decoded) << c.bytes;
            continue;
        }
        // An a, at least one replacement character and a z. How many replacements a malformed
        // sequence gives is left open; the loop below only demands that nothing else stands
        // between the two letters.
        ASSERT_GE(got.size(), 3u) << c.bytes;
        EXPECT_EQ(got.front(), u'a');
        EXPECT_EQ(got.back(), u'z');
        for (std::size_t i = 1; i + 1 < got.size(); ++i)
            EXPECT_EQ(got[i], u'\uFFFD') << c.bytes << " at " << i;
    }
    XDestroyWindow(d, w);
    XCloseDisplay(d);
}
