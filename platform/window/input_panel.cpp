#include "platform/window/input_panel.h"

#include "platform/gdi/display_kit.h"
#include "platform/gdi/gdi.h"
#include "platform/window/shell.h"
#include "platform/window/wm_state.h"

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <vector>

namespace wm {

namespace {

constexpr int ROWS = 5;
// The units of each row in layout() add up to exactly this, so the keys fill the full width.
constexpr int UNITS = 10;
constexpr int BUTTON_WIDTH = 48;
constexpr int BUTTON_HEIGHT = 28;
constexpr COLORREF PANEL_COLOR = RGB(48, 48, 48);
constexpr COLORREF KEY_COLOR = RGB(112, 112, 112);
constexpr COLORREF LABEL_COLOR = RGB(255, 255, 255);

PanelKey letter(const char16_t* label) {
    const char16_t c = label[0];
    // Virtual keys for letters are the upper-case codes and those for digits are the digit
    // characters themselves: "q" gives 'Q', "1" stays '1'.
    const auto vk = static_cast<WPARAM>(c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c);
    return PanelKey{label, vk, 0, 1};
}

// Built once and never changed afterwards, because panel_key_at hands out pointers into it.
const std::array<std::vector<PanelKey>, ROWS>& layout() {
    static const std::array<std::vector<PanelKey>, ROWS> rows = [] {
        std::array<std::vector<PanelKey>, ROWS> r;
        static const char16_t* const keys[4][10] = {
            {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"0"},
            {u"q", u"w", u"e", u"r", u"t", u"y", u"u", u"i", u"o", u"p"},
            {u"a", u"s", u"d", u"f", u"g", u"h", u"j", u"k", u"l", nullptr},
            {u"z", u"x", u"c", u"v", u"b", u"n", u"m", nullptr, nullptr, nullptr},
        };
        for (std::size_t i = 0; i < 4; ++i)
            for (const char16_t* label : keys[i])
                if (label)
                    r[i].push_back(letter(label));
        r[2].push_back(PanelKey{u"\u2190", VK_BACK, 0, 1});
        // With vk 0 the character itself is sent, so no virtual key has to be translated into it.
        r[3].push_back(PanelKey{u",", 0, u',', 1});
        r[3].push_back(PanelKey{u".", 0, u'.', 1});
        r[3].push_back(PanelKey{u"\u21B5", VK_RETURN, 0, 1});
        r[4].push_back(PanelKey{u"space", VK_SPACE, 0, UNITS});
        return r;
    }();
    return rows;
}

// The handles stay here while the windows are hidden, and also after they are destroyed with their
// owners, so exists() is asked before one is reused. askers is a set: a window that asks twice
// still withdraws with one call.
struct PanelState {
    HWND panel = 0;
    HWND button = 0;
    bool up = false;
    std::set<HWND> askers;
};

PanelState& panel_state() {
    static PanelState s;
    return s;
}

// This process's window, not yet on its way out.
bool exists(HWND hwnd) {
    // input_panel_up calls this while it already holds the lock, so the lock must allow the same
    // thread to take it again.
    auto l = lock();
    const Window* w = hwnd ? find_window(hwnd) : nullptr;
    return w != nullptr && !w->destroying;
}

int screen_width() { return GetSystemMetrics(SM_CXSCREEN); }
int screen_height() { return GetSystemMetrics(SM_CYSCREEN); }
int panel_height() { return screen_height() * 3 / 10; }

// The key rectangle of a key in the row, in the panel's client coordinates.
RECT key_rect(std::size_t row, int first_unit, int units) {
    const int width = screen_width();
    const int height = panel_height();
    // Multiplying before dividing makes neighbours share an edge whatever the rounding. At width
    // 245, unit 3 runs from 73 to 98 and unit 4 starts at 98.
    return RECT{width * first_unit / UNITS, height * static_cast<int>(row) / ROWS, width * (first_unit + units) / UNITS,
                height * static_cast<int>(row + 1) / ROWS};
}

// Draws everything on an off-screen surface and copies it over in one step, so no half-drawn state
// shows. draw gets the surface's DC with background and text colour already set.
template <class Draw>
void paint_with(HWND hwnd, COLORREF background, Draw draw) {
    PAINTSTRUCT ps{};
    // This pair only marks the window as painted. It comes first so that a failed surface does not
    // leave WM_PAINT pending and coming back endlessly.
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    RECT client{};
    GetClientRect(hwnd, &client);
    std::unique_ptr<Surface565> surface(create_gdi_surface(client.right, client.bottom));
    if (!surface)
        return;
    const HDC dc = surface->dc();
    const HBRUSH brush = CreateSolidBrush(background);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, LABEL_COLOR);
    draw(dc, client);
    const HDC window_dc = GetDC(hwnd);
    BitBlt(window_dc, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(hwnd, window_dc);
}

void draw_label(HDC dc, RECT r, const char16_t* label) {
    DrawTextW(dc, label, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void paint_panel(HWND hwnd) {
    paint_with(hwnd, PANEL_COLOR, [](HDC dc, const RECT&) {
        const HBRUSH key_brush = CreateSolidBrush(KEY_COLOR);
        const auto& rows = layout();
        for (std::size_t row = 0; row < rows.size(); ++row) {
            int unit = 0;
            for (const PanelKey& key : rows[row]) {
                RECT r = key_rect(row, unit, key.units);
                unit += key.units;
                // The inset leaves four pixels between neighbouring faces. A tap in that gap still
                // counts, since panel_key_at tests the whole cell.
                RECT face{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
                FillRect(dc, &face, key_brush);
                draw_label(dc, face, key.label);
            }
        }
        DeleteObject(key_brush);
    });
}

// The key's press goes to the focused window as a keyboard's would.
void type_key(const PanelKey& key) {
    // The panel is created with WS_EX_NOACTIVATE, so a tap on it leaves the focus where the user
    // was typing.
    const HWND target = GetFocus();
    if (!target)
        return;
    if (key.vk == 0) {
        PostMessageW(target, WM_CHAR, key.ch, 1);
        return;
    }
    // Posted rather than sent, so the press passes through the message loop, where
    // TranslateMessage can make the character from it.
    PostMessageW(target, WM_KEYDOWN, key.vk, 1);
    // Bits 30 and 31 say that the key was down and is now released; the low word is a repeat count
    // of 1.
    PostMessageW(target, WM_KEYUP, key.vk, static_cast<LPARAM>(0xC0000001u));
}

LRESULT panel_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT: paint_panel(hwnd); return 0;
    case WM_LBUTTONDOWN: {
        // The cast to SHORT keeps the sign: a low word of 0xFFFF is -1, not 65535.
        const auto x = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lparam)));
        const auto y = static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lparam)));
        if (const PanelKey* key = panel_key_at(x, y))
            type_key(*key);
        return 0;
    }
    default: return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

LRESULT button_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT:
        paint_with(hwnd, KEY_COLOR, [](HDC dc, const RECT& client) { draw_label(dc, client, u"SIP"); });
        return 0;
    // For a popup GetParent returns the owner, so the panel is created for the window the button
    // serves and not for the button.
    case WM_LBUTTONDOWN: set_input_panel(!input_panel_up(), GetParent(hwnd)); return 0;
    default: return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

// Owned by the window it serves, so that it goes with that window.
HWND make_tool_window(LPCWSTR class_name, WNDPROC proc, const RECT& r, HWND owner) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = class_name;
    RegisterClassW(&wc);  // fails harmlessly once it is registered
    // Created without WS_VISIBLE; the callers place the window and then show it with SetWindowPos.
    return CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, class_name, u"", WS_POPUP, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, owner, 0, 0, nullptr);
}

RECT button_rect() {
    // The button sits on the panel's top edge, or in the screen corner when the panel is down. On
    // a 240 by 320 screen the panel is 96 high, so the button spans 196 to 224 with it up and 292
    // to 320 without.
    const int bottom = input_panel_up() ? input_panel_rect().top : screen_height();
    return RECT{screen_width() - BUTTON_WIDTH, bottom - BUTTON_HEIGHT, screen_width(), bottom};
}

void place_button() {
    PanelState& s = panel_state();
    // A window can go away without withdrawing its request, so dead handles are dropped before the
    // set decides anything.
    std::erase_if(s.askers, [](HWND h) { return !exists(h); });
    if (s.askers.empty()) {
        if (s.button)
            ShowWindow(s.button, SW_HIDE);
        return;
    }
    const RECT r = button_rect();
    // The button goes with its owner, here the asker with the lowest handle. If others are still
    // asking, the next call makes a new button for one of them.
    if (!exists(s.button))
        s.button = make_tool_window(u"SipButton", button_proc, r, *s.askers.begin());
    MoveWindow(s.button, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    SetWindowPos(s.button, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// Every top-level window of the process but the panel's own learns of the change.
void announce_change() {
    std::vector<HWND> windows;
    {
        auto l = lock();
        // Copied so that the lock is not held while the messages are posted.
        windows = state().z_order;
    }
    const PanelState& s = panel_state();
    for (HWND h : windows)
        if (h != s.panel && h != s.button)
            PostMessageW(h, WM_SETTINGCHANGE, SPI_SETSIPINFO, 0);
}

}  // namespace

const PanelKey* panel_key_at(int x, int y) {
    const auto& rows = layout();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        int unit = 0;
        for (const PanelKey& key : rows[row]) {
            const RECT r = key_rect(row, unit, key.units);
            unit += key.units;
            // Right and bottom edges are exclusive, so a point on a shared edge belongs to one key
            // only.
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                return &key;
        }
    }
    return nullptr;
}

bool input_panel_up() {
    auto l = lock();
    const PanelState& s = panel_state();
    // A panel that went with its owner is down.
    return s.up && exists(s.panel);
}

RECT input_panel_rect() { return RECT{0, screen_height() - panel_height(), screen_width(), screen_height()}; }

void set_input_panel(bool up, HWND owner) {
    PanelState& s = panel_state();
    // Compares with input_panel_up() and not with s.up, which stays true when the panel is
    // destroyed with its owner. Such a panel counts as down and can be raised again.
    if (input_panel_up() == up)
        return;
    {
        auto l = lock();
        s.up = up;
    }
    if (up) {
        const RECT r = input_panel_rect();
        // owner matters only when a panel is created; one that still exists keeps the owner it
        // has.
        if (!exists(s.panel))
            s.panel = make_tool_window(u"SipPanel", panel_proc, r, owner);
        // The screen size is read on each call, so a reused panel is fitted to the current one.
        MoveWindow(s.panel, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        SetWindowPos(s.panel, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    } else if (s.panel) {
        ShowWindow(s.panel, SW_HIDE);
    }
    // Has to follow the change above: button_rect asks input_panel_up(), which looks at both the
    // flag and the panel window.
    place_button();
    announce_change();
}

void want_input_panel_button(HWND window, bool wanted) {
    PanelState& s = panel_state();
    if (wanted)
        s.askers.insert(window);
    else
        s.askers.erase(window);
    // Runs after a withdrawal too, as the last one hides the button.
    place_button();
}

}  // namespace wm
