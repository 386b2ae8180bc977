// Window classes and windows: creation and destruction, geometry, texts, window words, the
// window queries that also answer for other processes' windows, capture, focus and activation.
#include "platform/case_map.h"
#include "platform/gdi/gdi.h"
#include "platform/window/backend.h"
#include "platform/window/wm_state.h"

#include <sys/syscall.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>

namespace wm {

State& state() {
    static State* s = new State;  // never destroyed: threads may post while the process ends
    return *s;
}

DWORD current_thread() { return static_cast<DWORD>(::syscall(SYS_gettid)); }
DWORD process_id() { return static_cast<DWORD>(::getpid()); }

// The pointer is good only while the lock is held. After a procedure call or an unlock the window
// may be gone, so callers keep the handle and look it up again.
Window* find_window(HWND hwnd) {
    auto& windows = state().windows;
    auto it = windows.find(hwnd);
    return it == windows.end() ? nullptr : it->second.get();
}

// Runs use on one of this process's windows under the state lock; false, and nothing run, when
// the handle names none.
template <class Use>
static bool with_window(HWND hwnd, Use use) {
    auto l = lock();
    Window* w = find_window(hwnd);
    if (!w)
        return false;
    use(*w);
    return true;
}

// Class names compare without regard to case, by the platform's one case fold.
static bool same_name(const std::u16string& a, LPCWSTR b) { return fold_case(a) == fold_case(b); }

WindowClass* find_class(LPCWSTR name) {
    if (!name)
        return nullptr;
    for (auto& c : state().classes) {
        // A name in the resource range is an atom and is compared as a number; reading it as a
        // string would follow a bad pointer. Null is turned away first because it falls in that
        // range too.
        if (IS_INTRESOURCE(name) ? c->atom == reinterpret_cast<std::uintptr_t>(name) : same_name(c->name, name))
            return c.get();
    }
    return nullptr;
}

HWND top_level_of(HWND hwnd) {
    // Climbs from child to parent until a window without WS_CHILD turns up. An unknown handle, or
    // a child whose parent is not in the table, gives 0.
    for (Window* w = find_window(hwnd); w; w = find_window(w->parent)) {
        if (!(w->style & WS_CHILD))
            return w->hwnd;
    }
    return 0;
}

POINT screen_origin(const Window& w) {
    POINT p{w.rect.left, w.rect.top};
    const Window* cur = &w;
    // A child's rect is relative to its parent, so the offsets add up until the first top-level
    // window: a child at (10, 20) in a window at (100, 50) starts at (110, 70) on the screen. The
    // climb ends there because a top-level window's parent is just its owner.
    while (cur->style & WS_CHILD) {
        const Window* parent = find_window(cur->parent);
        if (!parent)
            break;
        p.x += parent->rect.left;
        p.y += parent->rect.top;
        cur = parent;
    }
    return p;
}

LRESULT call_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    WNDPROC proc = nullptr;
    {
        // The procedure is copied out so that it runs after this scope. The mutex is recursive, so
        // this gives back one level only: a caller still holding the lock would have the procedure
        // run under it.
        auto l = lock();
        if (Window* w = find_window(hwnd))
            proc = w->proc;
    }
    return proc ? proc(hwnd, message, wparam, lparam) : 0;
}

static std::u16string text_of(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

// Copies text into a caller's buffer of max_count characters, always terminated.
static int copy_out(const std::u16string& text, LPWSTR buffer, int max_count) {
    if (!buffer || max_count <= 0)
        return 0;
    // One place is kept for the terminator: ten characters into a buffer of 4 copy 3, and 3 is
    // returned.
    int n = std::min<int>(static_cast<int>(text.size()), max_count - 1);
    std::copy(text.begin(), text.begin() + n, buffer);
    buffer[n] = 0;
    return n;
}

static void add_class(const char16_t* name, UINT style, WNDPROC proc) {
    auto c = std::make_unique<WindowClass>();
    c->name = name;
    c->atom = state().next_atom++;
    c->style = style;
    c->proc = proc;
    state().classes.push_back(std::move(c));
}

void register_builtin_classes() {
    static std::once_flag once;
    // This takes the manager's lock inside call_once, so callers run it before taking the lock
    // themselves. A thread that held the lock while waiting here could deadlock with the one doing
    // the registration.
    std::call_once(once, [] {
        static const WindowPresenter presenter{&window_present_565, &window_snapshot_565, &window_is_mapped};
        gdi_register_window_presenter(&presenter);
        auto l = lock();
        add_class(u"Edit", CS_DBLCLKS, edit_proc);
        add_class(u"SIPPREF", 0, DefWindowProcW);
        add_class(u"Dialog", 0, dialog_proc);
    });
}

}  // namespace wm

using namespace wm;

ATOM RegisterClassW(const WNDCLASSW* wc) {
    // The resource test comes before the look at the first character, since an atom is not a
    // pointer that can be read.
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc || !wc->lpszClassName[0])
        return 0;
    register_builtin_classes();
    auto l = lock();
    if (find_class(wc->lpszClassName))
        return 0;
    auto c = std::make_unique<WindowClass>();
    c->name = wc->lpszClassName;
    c->atom = state().next_atom++;
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->instance = wc->hInstance;
    c->icon = wc->hIcon;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    c->window_extra = std::max(0, wc->cbWndExtra);
    // The atom is read before the move, which leaves c empty.
    ATOM atom = c->atom;
    state().classes.push_back(std::move(c));
    return atom;
}

BOOL UnregisterClassW(LPCWSTR class_name, HINSTANCE) {
    auto l = lock();
    WindowClass* c = find_class(class_name);
    // Each window keeps a plain pointer to its class, so the class must outlive its windows.
    // CreateWindowExW raises the count and forget_window lowers it.
    if (!c || c->users > 0)
        return FALSE;
    auto& classes = state().classes;
    classes.erase(std::find_if(classes.begin(), classes.end(), [c](auto& p) { return p.get() == c; }));
    return TRUE;
}

HCURSOR LoadCursorW(HINSTANCE, LPCWSTR name) {
    return IS_INTRESOURCE(name) && reinterpret_cast<std::uintptr_t>(name) == IDC_ARROW_ID ? IDC_ARROW_ID : 0;
}


namespace wm {

// Call this without the lock and after the new rect is stored, so that a procedure asking for its
// geometry sees the new values. A pure move sends WM_MOVE alone, a pure resize WM_SIZE alone.
static void send_size_move(HWND hwnd, const RECT& before, const RECT& after) {
    if (before.left != after.left || before.top != after.top)
        call_proc(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(after.left), static_cast<WORD>(after.top)));
    int w = after.right - after.left, h = after.bottom - after.top;
    if (w != before.right - before.left || h != before.bottom - before.top)
        call_proc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(w), static_cast<WORD>(h)));
}

static void activate(HWND hwnd);

// A window that can take the activation from another: shown on the screen (focusing a
// minimised one would bring it back).
static bool can_take_activation(const Window* w, HWND leaving) {
    return w && w->hwnd != leaving && w->visible && !w->minimized && !w->destroying && !(w->style & WS_CHILD);
}

// When the active window goes away, its owner (or else the topmost other shown window of this
// process) becomes active, as after a dialog closes.
static void pass_activation(HWND leaving) {
    HWND next = 0;
    {
        auto l = lock();
        // Hiding or minimising a window that is not active must leave the activation where it is.
        if (state().active != leaving)
            return;
        Window* w = find_window(leaving);
        Window* owner = w ? find_window(w->parent) : nullptr;
        if (can_take_activation(owner, leaving))
            next = owner->hwnd;
        // Runs its search only when the owner could not take over; the list is topmost first, so
        // the first fit is the topmost.
        for (HWND h : state().z_order) {
            if (next)
                break;
            if (can_take_activation(find_window(h), leaving))
                next = h;
        }
        if (next)
            backend().raise_and_focus(*find_window(next));
    }
    // With no candidate, next is 0 and the process is left without an active window. The call sits
    // outside the lock because it runs procedures.
    activate(next);
}

// Shows or hides a window with its messages; activate: a shown top-level window becomes the
// active one.
static void set_visible(HWND hwnd, bool visible, bool do_activate) {
    bool top = false, changed = false;
    {
        auto l = lock();
        Window* w = find_window(hwnd);
        if (!w)
            return;
        // Taken before the field is overwritten. A minimised window is still visible, so restoring
        // it reaches the back-end but sends no WM_SHOWWINDOW and marks nothing for painting here.
        changed = w->visible != visible;
        w->visible = visible;
        if (visible)
            w->minimized = false;
        top = !(w->style & WS_CHILD);
        if (visible)
            w->style |= WS_VISIBLE;
        else
            w->style &= ~WS_VISIBLE;
        backend().set_style(*w);
        backend().show(*w, do_activate);
        // A window that has just appeared has nothing drawn yet, so its whole area is marked, in
        // client coordinates starting at (0, 0).
        if (visible && changed) {
            w->has_update = true;
            w->erase = true;
            w->update = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
        }
    }
    if (changed)
        call_proc(hwnd, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
    if (top && visible && do_activate)
        activate(hwnd);
    // Runs after WM_SHOWWINDOW; pass_activation returns at once if the window was not the active
    // one.
    if (top && !visible)
        pass_activation(hwnd);
}

// Makes hwnd the active top-level window of this process: WM_ACTIVATE to the one that loses
// and to the one that gains it. Without X this is all there is to activation; with X the focus
// events of the server say it again, and repeating the same state sends nothing.
static void activate(HWND hwnd) {
    HWND old = 0;
    {
        auto l = lock();
        old = state().active;
        if (old == hwnd)
            return;
        // The new state is stored before any message goes out, so a nested call for the same
        // window, from a procedure or a focus event, stops at the test above.
        state().active = hwnd;
        if (hwnd) {
            auto& z = state().z_order;
            z.erase(std::remove(z.begin(), z.end(), hwnd), z.end());
            z.insert(z.begin(), hwnd);
        }
        // The focus does not stay inside the window that lost the activation. A focus already set
        // elsewhere is kept, which SetFocus relies on.
        HWND f = state().focus;
        if (f && top_level_of(f) == old)
            state().focus = 0;
    }
    if (old)
        call_proc(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), static_cast<LPARAM>(hwnd));
    if (hwnd) {
        call_proc(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), static_cast<LPARAM>(old));
        // The procedure may have chosen a focus window while handling WM_ACTIVATE; the top-level
        // window gets the focus only if there is still none.
        auto l = lock();
        if (!state().focus)
            state().focus = hwnd;
    }
}

// Called by the X pump when the server moves the focus.
void focus_changed(HWND hwnd, bool gained) {
    if (gained) {
        activate(hwnd);
        return;
    }
    auto l = lock();
    // A loss reported for a window that is no longer active is out of date: if another window has
    // already taken over, clearing the activation would take it from that one.
    if (state().active != hwnd)
        return;
    // The lock is given back first because activate calls window procedures.
    l.unlock();
    activate(0);
}

static void destroy_tree(HWND hwnd);
static void forget_window(HWND hwnd);

}  // namespace wm

HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    register_builtin_classes();
    HWND hwnd = 0;
    bool child = (style & WS_CHILD) != 0;
    // A default x replaces y as well, whatever y was given.
    if (x == CW_USEDEFAULT)
        x = 0, y = 0;
    if (width == CW_USEDEFAULT) {
        width = child ? 0 : GetSystemMetrics(SM_CXSCREEN);
        height = child ? 0 : GetSystemMetrics(SM_CYSCREEN);
    }
    {
        auto l = lock();
        WindowClass* c = find_class(class_name);
        if (!c)
            return 0;
        // A child needs a parent in this process's table. A top-level window may name any owner.
        if (child && !find_window(parent))
            return 0;
        auto w = std::make_unique<Window>();
        w->window_class = c;
        w->proc = c->proc;
        w->instance = instance;
        // WS_VISIBLE is held back until set_visible at the end, so the creation messages run on a
        // hidden window and the later show counts as a change.
        w->style = style & ~WS_VISIBLE;
        w->ex_style = ex_style;
        w->parent = parent;
        w->id = child ? static_cast<LONG_PTR>(menu) : 0;
        // The class gives bytes, the window keeps 8-byte slots, rounded up: 12 bytes make (12 + 7)
        // / 8 = 2 slots.
        w->extra.assign(static_cast<std::size_t>((c->window_extra + 7) / 8), 0);
        w->text = text_of(window_name);
        w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
        w->thread = current_thread();
        Window* parent_window = find_window(parent);
        // An owner is raised to its top-level window. If it is not in the table, top_level_of
        // gives 0 and the handle is passed on as it came.
        HWND owner = child || !parent ? 0 : (top_level_of(parent) ? top_level_of(parent) : parent);
        hwnd = backend().create_window(*w, c->name, child ? parent_window : nullptr, owner);
        w->native = hwnd != 0;
        // Without a back-end window the manager still keeps this one, under a handle from its own
        // range, with native left false.
        if (!hwnd)
            hwnd = state().next_local++;
        w->hwnd = hwnd;
        ++c->users;
        // The window must be in the table before WM_NCCREATE, because call_proc finds the
        // procedure there. From here on w is empty.
        state().windows[hwnd] = std::move(w);
        if (!child)
            state().z_order.insert(state().z_order.begin(), hwnd);
        my_queue();  // the thread's queue (and its windows) go when the thread ends
    }
    std::u16string name = IS_INTRESOURCE(class_name) ? std::u16string() : text_of(class_name);
    CREATESTRUCTW cs{param,       instance,   menu,    parent, height, width, y, x, static_cast<LONG>(style),
                     window_name, class_name, ex_style};
    LPARAM lp = reinterpret_cast<LPARAM>(&cs);
    // A 0 from WM_NCCREATE or a -1 from WM_CREATE calls the creation off. The window is already
    // registered by then, so it leaves by the normal way of destruction.
    if (!call_proc(hwnd, WM_NCCREATE, 0, lp) || call_proc(hwnd, WM_CREATE, 0, lp) == -1) {
        DestroyWindow(hwnd);
        return 0;
    }
    // The procedure may have destroyed its own window while handling the creation messages.
    if (!IsWindow(hwnd))
        return 0;
    if (style & WS_VISIBLE)
        set_visible(hwnd, true, !child && !(ex_style & WS_EX_NOACTIVATE));
    return hwnd;
}

namespace wm {

static void destroy_tree(HWND hwnd) {
    // Only handles are collected: the procedures called below run without the lock and may change
    // the table, which would spoil an iteration or a stored pointer.
    std::vector<HWND> owned, children;
    {
        auto l = lock();
        Window* w = find_window(hwnd);
        if (!w || w->destroying)
            return;
        // Set before any message, so that a DestroyWindow from within WM_DESTROY finds the mark
        // and does not start over. It also keeps pass_activation from choosing this window.
        w->destroying = true;
        for (auto& [h, other] : state().windows) {
            if (other->parent != hwnd || other->destroying)
                continue;
            ((other->style & WS_CHILD) ? children : owned).push_back(h);
        }
    }
    // Owned windows are destroyed completely before this one gets WM_DESTROY. Children follow
    // between its WM_DESTROY and WM_NCDESTROY, so a parent can still reach them in its WM_DESTROY.
    for (HWND h : owned)
        destroy_tree(h);
    // Done while the window can still be called, so that it receives WM_CAPTURECHANGED;
    // forget_window clears the capture silently.
    if (GetCapture() == hwnd)
        ReleaseCapture();
    // Hiding passes the activation on while this window is still the recorded active one. After
    // forget_window there would be nothing to pass.
    set_visible(hwnd, false, false);
    call_proc(hwnd, WM_DESTROY, 0, 0);
    for (HWND h : children)
        destroy_tree(h);
    call_proc(hwnd, WM_NCDESTROY, 0, 0);
    auto l = lock();
    forget_window(hwnd);
}

// Under the lock: the window leaves every table (its messages have been sent, or can no longer
// be).
static void forget_window(HWND hwnd) {
    Window* w = find_window(hwnd);
    if (!w)
        return;
    backend().destroy_window(*w);
    // This must come before the erase at the end, which frees the window that w points to.
    --w->window_class->users;
    drop_timers(hwnd);
    auto& s = state();
    if (s.focus == hwnd)
        s.focus = 0;
    if (s.active == hwnd)
        s.active = 0;
    if (s.capture == hwnd)
        s.capture = 0;
    s.z_order.erase(std::remove(s.z_order.begin(), s.z_order.end(), hwnd), s.z_order.end());
    s.windows.erase(hwnd);
}

void forget_windows_of(DWORD thread) {
    std::vector<HWND> gone;
    // The handles are gathered first because forget_window erases from the same map, which would
    // invalidate the iterator of this loop.
    for (auto& [h, w] : state().windows) {
        if (w->thread == thread)
            gone.push_back(h);
    }
    for (HWND h : gone)
        forget_window(h);
}

}  // namespace wm

BOOL DestroyWindow(HWND hwnd) {
    {
        auto l = lock();
        Window* w = find_window(hwnd);
        // Only the thread that made the window may destroy it, so the destruction messages run on
        // that window's own thread.
        if (!w || w->thread != current_thread())
            return FALSE;
    }
    destroy_tree(hwnd);
    return TRUE;
}

BOOL ShowWindow(HWND hwnd, int command) {
    bool was_visible = false;
    const bool found = with_window(hwnd, [&](Window& w) {
        was_visible = w.visible;
        if (command == SW_MINIMIZE)
            w.minimized = true;
    });
    if (!found)
        return FALSE;
    switch (command) {
    case SW_HIDE: set_visible(hwnd, false, false); break;
    case SW_MINIMIZE: {
        auto l = lock();
        // A minimised window stays visible (it is listed as a task) but is not on the screen.
        if (Window* w = find_window(hwnd))
            backend().iconify(*w);
        l.unlock();
        pass_activation(hwnd);
        break;
    }
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA: set_visible(hwnd, true, false); break;
    default: set_visible(hwnd, true, true); break;
    }
    return was_visible ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
    RECT before{}, after{};
    {
        auto l = lock();
        Window* w = find_window(hwnd);
        if (!w)
            return FALSE;
        before = after = w->rect;
        if (!(flags & SWP_NOMOVE)) {
            after.left = x;
            after.top = y;
        }
        // The right and bottom edges are rebuilt from the size, so a move alone keeps it: (10, 10,
        // 110, 60) moved to (30, 40) with SWP_NOSIZE becomes (30, 40, 130, 90). Negative sizes
        // become 0.
        int width = (flags & SWP_NOSIZE) ? before.right - before.left : std::max(0, cx);
        int height = (flags & SWP_NOSIZE) ? before.bottom - before.top : std::max(0, cy);
        after.right = after.left + width;
        after.bottom = after.top + height;
        w->rect = after;
        if (after.left != before.left || after.top != before.top || width != before.right - before.left ||
            height != before.bottom - before.top)
            backend().move(*w);
        // Only a request for the top changes the recorded order; with another insert_after the
        // list stays as it is. Children are not in this list.
        if (!(flags & SWP_NOZORDER) && !(w->style & WS_CHILD) &&
            (insert_after == HWND_TOP || insert_after == HWND_TOPMOST)) {
            auto& z = state().z_order;
            z.erase(std::remove(z.begin(), z.end(), hwnd), z.end());
            z.insert(z.begin(), hwnd);
        }
        // A new size marks the whole window for painting; a move alone marks nothing.
        if (!(flags & SWP_NOREDRAW) && (before.right - before.left != width || before.bottom - before.top != height)) {
            w->has_update = true;
            w->update = RECT{0, 0, width, height};
        }
    }
    // Size and move messages go out before the window is shown or hidden, so a window shown by
    // this call already knows its new size.
    send_size_move(hwnd, before, after);
    if (flags & SWP_SHOWWINDOW)
        set_visible(hwnd, true, !(flags & SWP_NOACTIVATE));
    if (flags & SWP_HIDEWINDOW)
        set_visible(hwnd, false, false);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    // Without repaint, SWP_NOREDRAW keeps SetWindowPos from marking the window after a change of
    // size.
    return SetWindowPos(hwnd, 0, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    auto l = lock();
    Window* w = find_window(hwnd);
    if (!w || !rect)
        return FALSE;
    // For a child the stored rect is in the parent's coordinates, so only its size is used and the
    // corner comes from screen_origin.
    POINT o = screen_origin(*w);
    *rect = RECT{o.x, o.y, o.x + w->rect.right - w->rect.left, o.y + w->rect.bottom - w->rect.top};
    return TRUE;
}

// No frame is taken off: the client area is as large as the window rect, only moved to (0, 0).
// Because of this the same origin serves for converting points between client and screen.
BOOL GetClientRect(HWND hwnd, RECT* rect) {
    auto l = lock();
    Window* w = find_window(hwnd);
    if (!w || !rect)
        return FALSE;
    *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

namespace wm {

// Moves a point by the window's screen origin, forward (client to screen) or back.
static BOOL shift_by_origin(HWND hwnd, POINT* point, int direction) {
    auto l = lock();
    Window* w = find_window(hwnd);
    if (!w || !point)
        return FALSE;
    POINT o = screen_origin(*w);
    point->x += direction * o.x;
    point->y += direction * o.y;
    return TRUE;
}

}  // namespace wm

BOOL ClientToScreen(HWND hwnd, POINT* point) { return shift_by_origin(hwnd, point, 1); }

BOOL ScreenToClient(HWND hwnd, POINT* point) { return shift_by_origin(hwnd, point, -1); }

HWND GetParent(HWND hwnd) {
    {
        auto l = lock();
        // For a top-level window this is its owner, since both relations share the one field.
        if (Window* w = find_window(hwnd))
            return w->parent;
    }
    return backend().foreign_owner(hwnd);
}

BOOL IsWindow(HWND hwnd) {
    if (!hwnd)
        return FALSE;
    {
        auto l = lock();
        // A window under destruction already counts as gone here, although its procedure still
        // receives the remaining messages.
        if (Window* w = find_window(hwnd))
            return w->destroying ? FALSE : TRUE;
    }
    return backend().foreign_exists(hwnd) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    {
        auto l = lock();
        if (Window* w = find_window(hwnd)) {
            // A child shows only if each window above it does too. The climb ends at the top-level
            // window, so a hidden owner does not matter.
            for (Window* cur = w; cur; cur = (cur->style & WS_CHILD) ? find_window(cur->parent) : nullptr) {
                if (!cur->visible)
                    return FALSE;
            }
            return TRUE;
        }
    }
    return backend().foreign_visible(hwnd) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    {
        auto l = lock();
        if (Window* w = find_window(hwnd))
            return (w->style & WS_DISABLED) ? FALSE : TRUE;
    }
    // Tested before the style, because a style of 0 for an unknown handle would read as enabled.
    if (!backend().foreign_exists(hwnd))
        return FALSE;
    return (backend().foreign_style(hwnd) & WS_DISABLED) ? FALSE : TRUE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    bool was_disabled = false;
    if (!with_window(hwnd, [&](const Window& w) { was_disabled = (w.style & WS_DISABLED) != 0; }))
        return FALSE;
    if (was_disabled == !enable)
        return was_disabled ? TRUE : FALSE;
    // A window that is being disabled gives up what it holds (its default handling ends the
    // capture), so that a press it saw still ends with WM_CAPTURECHANGED.
    if (!enable)
        call_proc(hwnd, WM_CANCELMODE, 0, 0);
    const bool found = with_window(hwnd, [enable](Window& w) {
        if (enable)
            w.style &= ~WS_DISABLED;
        else
            w.style |= WS_DISABLED;
        backend().set_style(w);
    });
    if (!found)
        return was_disabled ? TRUE : FALSE;
    call_proc(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return was_disabled ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD pid) {
    {
        auto l = lock();
        if (Window* w = find_window(hwnd)) {
            if (pid)
                *pid = process_id();
            return w->thread;
        }
    }
    // These zeros are the answer for an unknown handle, so the caller's pid is still written.
    DWORD p = 0, t = 0;
    if (backend().foreign_exists(hwnd))
        t = backend().foreign_thread_process(hwnd, &p);
    if (pid)
        *pid = p;
    return t;
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int max_count) {
    std::u16string name;
    {
        auto l = lock();
        if (Window* w = find_window(hwnd))
            return copy_out(w->window_class->name, buffer, max_count);
    }
    if (!backend().foreign_class(hwnd, name))
        return 0;
    return copy_out(name, buffer, max_count);
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int max_count) {
    if (!buffer || max_count <= 0)
        return 0;
    bool local = false;
    {
        auto l = lock();
        local = find_window(hwnd) != nullptr;
    }
    if (local) {
        // Terminated in advance, so the caller gets an empty string even if the procedure ignores
        // WM_GETTEXT. The message is used instead of the stored text because a procedure may keep
        // its text elsewhere.
        buffer[0] = 0;
        return static_cast<int>(
            SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(max_count), reinterpret_cast<LPARAM>(buffer)));
    }
    std::u16string title;
    if (!backend().foreign_title(hwnd, title)) {
        buffer[0] = 0;
        return 0;
    }
    return copy_out(title, buffer, max_count);
}

int GetWindowTextLengthW(HWND hwnd) {
    {
        auto l = lock();
        if (!find_window(hwnd)) {
            // The back-end is asked without the lock, as in the other queries about foreign
            // windows.
            l.unlock();
            std::u16string title;
            return backend().foreign_title(hwnd, title) ? static_cast<int>(title.size()) : 0;
        }
    }
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    // IsWindow also accepts windows of other processes, so their handles go on to SendMessageW
    // too.
    if (!IsWindow(hwnd))
        return FALSE;
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

namespace wm {

// Default handling of the text messages: the window keeps its text.
LRESULT default_text(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto l = lock();
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    switch (message) {
    case WM_SETTEXT:
        w->text = text_of(reinterpret_cast<LPCWSTR>(lparam));
        backend().set_title(*w);
        return TRUE;
    // wparam is the buffer's size including the terminator; the result counts the characters
    // without it.
    case WM_GETTEXT: return copy_out(w->text, reinterpret_cast<LPWSTR>(lparam), static_cast<int>(wparam));
    default: return static_cast<LRESULT>(w->text.size());
    }
}

static bool window_long(Window& w, int index, LONG_PTR** slot) {
    switch (index) {
    case GWL_USERDATA: *slot = &w.user_data; return true;
    case GWL_ID: *slot = &w.id; return true;
    default: break;
    }
    // The index is a byte offset and must fall on a slot: with 8-byte slots, 0 is the first, 8 the
    // second, and 4 is refused. The slot points into the window, so it may be used only under the
    // lock.
    if (index >= 0 && index % static_cast<int>(sizeof(LONG_PTR)) == 0 &&
        static_cast<std::size_t>(index) / sizeof(LONG_PTR) < w.extra.size()) {
        *slot = &w.extra[static_cast<std::size_t>(index) / sizeof(LONG_PTR)];
        return true;
    }
    return false;
}

}  // namespace wm

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    auto l = lock();
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    switch (index) {
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->ex_style);
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE: return static_cast<LONG_PTR>(w->instance);
    default: break;
    }
    LONG_PTR* slot = nullptr;
    return window_long(*w, index, &slot) ? *slot : 0;
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    auto l = lock();
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    LONG_PTR old = 0;
    switch (index) {
    case GWL_STYLE:
        old = static_cast<LONG_PTR>(w->style);
        // The WS_VISIBLE bit follows the real state and not the caller's value; showing and hiding
        // must go through set_visible, which sends the messages.
        w->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | (w->visible ? WS_VISIBLE : 0);
        backend().set_style(*w);
        return old;
    case GWL_EXSTYLE:
        old = static_cast<LONG_PTR>(w->ex_style);
        w->ex_style = static_cast<DWORD>(value);
        return old;
    case GWL_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        // A null procedure is ignored and the old one still returned. A new one takes effect with
        // the next message, as call_proc reads it each time.
        if (value)
            w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    default: break;
    }
    LONG_PTR* slot = nullptr;
    if (!window_long(*w, index, &slot))
        return 0;
    old = *slot;
    *slot = value;
    return old;
}

// The value is cut down to a LONG, so pointers and procedures need the LongPtr forms.
LONG GetWindowLongW(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrW(hwnd, index)); }
LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
    return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, static_cast<LONG_PTR>(value)));
}

BOOL EnumWindows(WNDENUMPROC callback, LPARAM param) {
    if (!callback)
        return FALSE;
    std::vector<HWND> list = backend().top_level_windows();
    {
        // Windows of this process that the back-end does not list (it shows them nowhere) come
        // last.
        auto l = lock();
        for (HWND h : state().z_order) {
            if (std::find(list.begin(), list.end(), h) == list.end())
                list.push_back(h);
        }
    }
    // The callbacks run on a copied list and without the lock, so they may create or destroy
    // windows; a handle may therefore be gone by the time its turn comes.
    for (HWND h : list) {
        if (!callback(h, param))
            return FALSE;
    }
    return TRUE;
}

namespace {
struct FindArgs {
    LPCWSTR class_name;
    LPCWSTR title;
    HWND found;
};

BOOL find_callback(HWND hwnd, LPARAM param) {
    auto* a = reinterpret_cast<FindArgs*>(param);
    if (a->class_name) {
        WCHAR name[256];
        GetClassNameW(hwnd, name, 256);
        // Class names match without regard to case, while the title below must match exactly.
        if (!same_name(name, a->class_name))
            return TRUE;
    }
    if (a->title) {
        WCHAR title[512];
        GetWindowTextW(hwnd, title, 512);
        if (std::u16string(title) != a->title)
            return TRUE;
    }
    a->found = hwnd;
    // FALSE ends the enumeration at the first match. FindWindowW therefore ignores the result of
    // EnumWindows and reads found, which stays 0 when nothing matched.
    return FALSE;
}
}  // namespace

HWND FindWindowW(LPCWSTR class_name, LPCWSTR window_name) {
    FindArgs args{class_name, window_name, 0};
    EnumWindows(find_callback, reinterpret_cast<LPARAM>(&args));
    return args.found;
}

HWND SetCapture(HWND hwnd) {
    HWND old = 0;
    {
        auto l = lock();
        if (!find_window(hwnd))
            return 0;
        old = state().capture;
        state().capture = hwnd;
    }
    // Only the window that loses the capture is told, and setting the same window again sends
    // nothing.
    if (old && old != hwnd)
        call_proc(old, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture() {
    HWND old = 0;
    {
        auto l = lock();
        old = state().capture;
        // Cleared before the message, so a procedure that calls ReleaseCapture from
        // WM_CAPTURECHANGED finds no holder and the calls do not go round in circles.
        state().capture = 0;
    }
    if (old)
        call_proc(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    auto l = lock();
    return state().capture;
}

HWND SetFocus(HWND hwnd) {
    HWND old = 0;
    {
        auto l = lock();
        old = state().focus;
        if (hwnd && !find_window(hwnd))
            return 0;
        if (old == hwnd)
            return old;
        // Set before the activation below: activate gives the focus to the top-level window when
        // there is none, and this entry prevents that.
        state().focus = hwnd;
    }
    HWND top = 0;
    {
        auto l = lock();
        // For hwnd 0 this is 0, so taking the focus away leaves the activation alone and sends
        // only WM_KILLFOCUS.
        top = top_level_of(hwnd);
    }
    if (top && top != GetActiveWindow())
        activate(top);
    {
        auto l = lock();
        // Set once more, because procedures called during the activation may have moved the focus.
        state().focus = hwnd;
    }
    if (old)
        call_proc(old, WM_KILLFOCUS, static_cast<WPARAM>(hwnd), 0);
    if (hwnd)
        call_proc(hwnd, WM_SETFOCUS, static_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() {
    auto l = lock();
    return state().focus;
}

HWND GetActiveWindow() {
    auto l = lock();
    return state().active;
}

namespace wm {

// The top-level window of a local window; 0 when the window is not this process's.
static HWND local_top_level(HWND hwnd, DWORD* thread = nullptr) {
    auto l = lock();
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    HWND top = (w->style & WS_CHILD) ? top_level_of(hwnd) : hwnd;
    Window* t = find_window(top);
    if (!t)
        return 0;
    // The thread reported is that of the top-level window, which may differ from a child's.
    if (thread)
        *thread = t->thread;
    return top;
}

// Raises and focuses a local top-level window on the display, then activates it. A minimised
// window is activated where it is: bringing it back is ShowWindow's business.
static void bring_forward(HWND top) {
    {
        auto l = lock();
        Window* w = find_window(top);
        if (w && !w->minimized)
            backend().raise_and_focus(*w);
    }
    activate(top);
}

}  // namespace wm

HWND SetActiveWindow(HWND hwnd) {
    DWORD thread = 0;
    HWND top = local_top_level(hwnd, &thread);
    // Limited to windows of the calling thread; SetForegroundWindow accepts those of the process's
    // other threads and hands the rest to the back-end.
    if (!top || thread != current_thread())
        return 0;
    // Read before bring_forward changes it.
    HWND old = GetActiveWindow();
    bring_forward(top);
    return old;
}

BOOL SetForegroundWindow(HWND hwnd) {
    if (HWND top = local_top_level(hwnd)) {
        bring_forward(top);
        return TRUE;
    }
    return backend().activate_foreign(hwnd) ? TRUE : FALSE;
}

HWND GetForegroundWindow() {
    HWND on_display = backend().foreground_window();
    if (on_display)
        return on_display;
    // Nothing has the display's focus: this process's active window counts only when the
    // back-end shows it nowhere (else the display would name it).
    auto l = lock();
    Window* w = find_window(state().active);
    return w && !w->native ? w->hwnd : 0;
}

void broadcast_device_screen_change() {
    // The message is posted from here only when the back-end has not announced the change itself.
    if (backend().announce_screen_change())
        return;
    PostMessageW(HWND_BROADCAST, WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0);
}
