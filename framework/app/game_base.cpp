#include "framework/app/game_base.h"

#include <cstring>
#include <string>

#include "foundation/locks.h"
#include "foundation/log.h"
#include "foundation/registry.h"
#include "framework/app/application.h"
#include "framework/app/application_listener.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel.h"

namespace {

constexpr char16_t ORVANE_KEY[] = u"HKEY_CURRENT_USER\\Software\\Orvane";
constexpr WORD CLASS_ICON_RESOURCE = 116;
constexpr UINT TOOLBAR_RESOURCE = 117;
constexpr UINT TOOLBAR_RESOURCE_NEW = 1117;
// SHMBOF_NODEFAULT | SHMBOF_NOTIFY as mask and as bits.
constexpr LPARAM OVERRIDE_SOFT_KEY = 0x30003;

// Zero when the version cannot be read, which on_create treats like a version below 5.
DWORD windows_major_version() {
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    return GetVersionExW(&version) ? version.dwMajorVersion : 0;
}

std::string ticks_text() { return std::to_string(tick_count()); }

void log_start_step(int step) { log() << ticks_text() << " GameBase " << step << "\n"; }

// A message parameter as the phone's 32-bit LONG logs it (key-up flags make it negative).
std::string param_text(LPARAM lparam) { return std::to_string(static_cast<std::int32_t>(lparam)); }

// The cast to SHORT keeps the sign: a low word of 0xFFFB is -5. Negative positions occur while the
// mouse is captured and leaves the window at the left or top.
std::int32_t signed_x(LPARAM lparam) { return static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lparam))); }
std::int32_t signed_y(LPARAM lparam) { return static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lparam))); }

}  // namespace

GameBase::GameBase(WindowOwner& window_owner, const std::u16string& application_name)
    : ApplicationCore(GetModuleHandleW(nullptr), application_name), owner_(window_owner) {
    last_tick_ = tick_count();
    registry_get_dword(ORVANE_KEY, u"SIPPreference", sip_preference_);
    window_proc_target_ = this;
    menu_bar_info_ = SHMENUBARINFO{};
    log_start_step(0);
    log_start_step(1);

    WNDCLASSW window_class{};
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = &GameBase::static_window_proc;
    window_class.hInstance = instance_handle();
    window_class.hIcon = LoadIconW(instance_handle(), MAKEINTRESOURCEW(CLASS_ICON_RESOURCE));
    window_class.hCursor = LoadCursorW(0, IDC_ARROW);
    window_class.lpszClassName = window_class_name().c_str();
    log_start_step(2);
    if (!RegisterClassW(&window_class)) {
        // Without a window no later start could ever find this one: let them in and end here.
        log() << "GameBase: window class not registered\n";
        Application::show_running_instance_close_bracket();
        return;
    }
    log_start_step(3);
    screen_ = query_screen_params();
    log_start_step(4);
    window_ = CreateWindowExW(0, window_class_name().c_str(), application_name.c_str(), WS_VISIBLE | WS_CLIPCHILDREN, 0,
                              0, screen_.screen_width, screen_.screen_height, 0, 0, instance_handle(), nullptr);
    log_start_step(5);
    Application::show_running_instance_close_bracket();
    if (!window_) {
        log() << "GameBase: main window not created\n";
        return;
    }
    SetTimer(window_, FRAME_TIMER_ID, FRAME_TIMER_MS, nullptr);
}

GameBase::~GameBase() {
    if (window_)
        KillTimer(window_, FRAME_TIMER_ID);
    window_proc_target_ = nullptr;
    destroy_edit_windows();
    pending_command_lines_.clear();
    gdi_buffer_.reset();
    destroy_display();
    // The window normally went through WM_CLOSE already; a host that ends without that (an
    // aborted start) takes it along, so that the class can be registered again in this process.
    if (!window_)
        return;
    if (IsWindow(window_))
        DestroyWindow(window_);
    UnregisterClassW(window_class_name().c_str(), instance_handle());
}

LRESULT GameBase::static_window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (!window_proc_target_)
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    return window_proc_target_->window_proc(hwnd, msg, wparam, lparam);
}

LRESULT GameBase::window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    ApplicationListener* listener = owner_.get_listener();
    switch (msg) {
    case WM_CREATE:
        if (!window_)
            window_ = hwnd;  // the creation call has not returned yet
        on_create();
        break;
    case WM_DESTROY:
        // The edit box went with the window: an element that lets the focus go later finds none.
        focused_edit_ = nullptr;
        edit_window_ = 0;
        sip_window_ = 0;
        PostQuitMessage(0);
        break;
    case WM_CLOSE:
        // The return below skips DefWindowProcW, which would destroy the window even after the
        // listener refused.
        if (!listener || listener->query_close())
            DestroyWindow(hwnd);
        return 0;
    case WM_ACTIVATE:
        // The low word is the activation state, zero when the window loses activation. Coming back
        // also ends a pause, so run_loop can step frames again.
        if (LOWORD(wparam) != 0) {
            layout_window();
            inactive_ = false;
            paused_ = false;
            if (listener)
                listener->on_activated();
        } else {
            inactive_ = true;
            if (listener)
                listener->on_deactivated();
        }
        break;
    case WM_SETTINGCHANGE:
        // The input panel and the work area change the client area without changing the screen, so
        // they take the same path as a new resolution.
        if (wparam == SETTINGCHANGE_RESET || wparam == SPI_SETWORKAREA || wparam == SPI_SETSIPINFO)
            ResolutionChanged();
        break;
    case WM_COPYDATA: on_copy_data(reinterpret_cast<const COPYDATASTRUCT*>(lparam)); break;
    case WM_HANDOVER_COMMAND_LINE: deliver_command_line(); break;
    case WM_HELP:
        if (listener)
            listener->on_help();
        break;
    case WM_KEYDOWN: on_key_message("WM_KEYDOWN = ", wparam, lparam, true); break;
    case WM_KEYUP: on_key_message("WM_KEYUP = ", wparam, lparam, false); break;
    case WM_HOTKEY: on_hot_key(wparam, lparam); break;
    case WM_CHAR: on_char(wparam, lparam); break;
    case WM_LBUTTONDOWN:
        // Marks the press as not yet released. WM_CAPTURECHANGED reads this mark to tell a release
        // from a lost capture.
        last_up_x_ = NO_RELEASE_POINT;
        last_up_y_ = NO_RELEASE_POINT;
        // With the capture held, moves and the release arrive even when the pointer has left the
        // window.
        SetCapture(window_);
        paused_ = false;
        owner_.mouse_button(pointer_at(signed_x(lparam), signed_y(lparam), true, false));
        break;
    case WM_MOUSEMOVE:
        paused_ = false;
        owner_.mouse_move(pointer_at(signed_x(lparam), signed_y(lparam), false, false));
        break;
    case WM_LBUTTONUP:
        // The release is not reported here: the point is stored first, because ReleaseCapture
        // sends WM_CAPTURECHANGED before it returns, and that case reports it.
        last_up_x_ = signed_x(lparam);
        last_up_y_ = signed_y(lparam);
        ReleaseCapture();
        break;
    case WM_CAPTURECHANGED: {
        // The stylus-up reaches the forms only here, from the WM_CAPTURECHANGED that ReleaseCapture
        // sends above, so a button's click is delivered from inside that call; a capture lost
        // without a release arrives the same way, as a cancelled release.
        paused_ = false;
        // Both values still at the mark mean that the capture went elsewhere without a button
        // release, so the press ends as cancelled.
        const bool cancelled = last_up_x_ == NO_RELEASE_POINT && last_up_y_ == NO_RELEASE_POINT;
        owner_.mouse_button(pointer_at(last_up_x_, last_up_y_, false, cancelled));
        break;
    }
    case WM_CTLCOLOREDIT:
        // The native edit box colors itself from its element; other controls keep the default.
        if (edit_window_ && static_cast<HWND>(lparam) == edit_window_ && focused_edit_)
            return color_edit(static_cast<HDC>(wparam));
        break;
    case WM_COMMAND:
        // The test of focused_edit_ also drops changes made by the host: follow_edit_element
        // clears it while it moves the box and sets its text.
        if (HIWORD(wparam) == EN_CHANGE && edit_window_ && static_cast<HWND>(lparam) == edit_window_ && focused_edit_)
            focused_edit_->take_edit_text(edit_text());
        break;
    case WM_TIMER: timer_step(); break;
    case WM_PAINT: paint(); break;
    default: break;
    }
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

// Runs inside CreateWindowExW, so it relies on window_ having been taken from the message.
void GameBase::on_create() {
    const UINT toolbar = is_smartphone() || windows_major_version() >= 5 ? TOOLBAR_RESOURCE_NEW : TOOLBAR_RESOURCE;
    menu_bar_info_ = SHMENUBARINFO{};
    menu_bar_info_.cbSize = 36;
    menu_bar_info_.hwndParent = window_;
    menu_bar_info_.dwFlags = SHCMBF_EMPTYBAR;
    menu_bar_info_.nToolBarId = toolbar;
    menu_bar_info_.hInstRes = instance_handle();
    if (SHCreateMenuBar(&menu_bar_info_)) {
        SendMessageW(menu_bar_info_.hwndMB, SHCMBM_OVERRIDEKEY, VK_F1, OVERRIDE_SOFT_KEY);
        SendMessageW(menu_bar_info_.hwndMB, SHCMBM_OVERRIDEKEY, VK_F2, OVERRIDE_SOFT_KEY);
        RECT bar{};
        // The height is measured, not assumed; client_rect and layout_window reckon with it, so
        // the layout comes after this.
        GetWindowRect(menu_bar_info_.hwndMB, &bar);
        menu_bar_height_ = bar.bottom - bar.top;
    }
    layout_window();
}

void GameBase::on_copy_data(const COPYDATASTRUCT* data) {
    // Another process's data: refuse what cannot be a whole UTF-16 text.
    if (!data || data->dwData != 0)
        return;
    // The size counts bytes: 6 bytes make 3 units, while 5 are refused. Zero bytes are allowed and
    // give an empty line, even with a null pointer.
    if (data->cbData % sizeof(char16_t) != 0 || (data->cbData != 0 && !data->lpData)) {
        log() << "WM_COPYDATA refused: cbData=" << std::to_string(data->cbData) << "\n";
        return;
    }
    std::u16string line(data->cbData / sizeof(char16_t), u'\0');
    // The data belongs to the sender and is valid only during this message, so it is copied. The
    // length comes from cbData, so no terminating zero is needed.
    if (!line.empty())
        std::memcpy(line.data(), data->lpData, data->cbData);
    if (line == COMMAND_LINE_EMPTY)
        line.clear();
    pending_command_lines_.push_back(std::move(line));
    // Posted, not called: the sender waits in its SendMessage until this handler returns and
    // should not wait for the listener too.
    PostMessageW(window_, WM_HANDOVER_COMMAND_LINE, 0, 0);
}

void GameBase::deliver_command_line() {
    if (pending_command_lines_.empty())
        return;
    // The line leaves the queue before the listener runs, so a message loop inside the listener
    // cannot deliver it twice.
    std::u16string line = std::move(pending_command_lines_.back());
    pending_command_lines_.pop_back();
    if (ApplicationListener* listener = owner_.get_listener())
        listener->on_other_instance_started(line);
}

void GameBase::on_key_message(const char* name, WPARAM wparam, LPARAM lparam, bool down) {
    paused_ = false;
    KeyEvent event{};
    event.key = key_code_from_vk(static_cast<std::uint32_t>(wparam));
    event.down = down;
    // Bit 30 tells whether the key was already down: lParam 0x00000001 is a first press,
    // 0x40000001 an automatic repeat. A release always counts as first.
    event.first = down ? (lparam & (LPARAM{1} << 30)) == 0 : true;
    OutputStream& out = log();
    out << name << std::to_string(wparam) << "(";
    log_key_name(out, event.key);
    out << ")"
        << " lParam=" << param_text(lparam) << " ticks=" << ticks_text() << "\n";
    ApplicationListener* listener = owner_.get_listener();
    // A key the listener consumes never reaches the forms.
    if (listener && listener->on_key(event))
        return;
    owner_.key_event(event);
}

void GameBase::on_hot_key(WPARAM wparam, LPARAM lparam) {
    paused_ = false;
    const auto bits = static_cast<std::uintptr_t>(lparam);
    KeyEvent event{};
    // For a hot key the high word of lParam is the virtual key and the low word the modifiers,
    // where MOD_KEYUP marks the release. There is no repeat bit, so each one counts as first.
    event.key = key_code_from_vk(HIWORD(bits));
    event.down = (bits & MOD_KEYUP) == 0;
    event.first = true;
    OutputStream& out = log();
    out << "WM_HOTKEY = " << std::to_string(wparam) << "(";
    log_key_name(out, event.key);
    out << ")"
        << " lParam=" << param_text(lparam) << " ticks=" << ticks_text() << "\n";
    owner_.key_event(event);
}

void GameBase::on_char(WPARAM wparam, LPARAM lparam) {
    const std::u16string text(1, static_cast<char16_t>(LOWORD(wparam)));
    log() << "WM_CHAR=" << text << " lParam=" << param_text(lparam) << " ticks=" << ticks_text() << "\n";
    // Control characters such as backspace (8) and carriage return (13) are logged but not passed
    // on as text; the forms get those keys through on_key_message.
    if (wparam < 32)
        return;
    owner_.char_event(text);
}

PointerEvent GameBase::pointer_at(std::int32_t x, std::int32_t y, bool down, bool cancelled) const {
    PointerEvent event{};
    event.x = x;
    event.y = y;
    // This is the time of the message run_loop fetched last. WM_CAPTURECHANGED is sent, not
    // fetched, so a release carries the time of the WM_LBUTTONUP that caused it.
    event.time = message_.time;
    event.down = down;
    event.cancelled = cancelled;
    return event;
}
