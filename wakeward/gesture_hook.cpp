#include "wakeward/gesture_hook.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "foundation/log.h"
#include "foundation/message_queue.h"
#include "platform/gdi/display_kit.h"
#include "platform/gdi/gdi.h"
#include "platform/journal_hook/journal_hook.h"
#include "platform/kernel.h"
#include "platform/window/window.h"

namespace {

// Both bounds are excluded; is_arc compares them with the curve's quadratic coefficient, which is
// negative for a stroke that opens downwards.
constexpr double ARC_LOW = -0.009;
constexpr double ARC_HIGH = -0.003;
constexpr int CLOSE_MIN_HEIGHT = 150;
constexpr int CLOSE_MIN_WIDTH = 100;
// Phase 0 means no gesture and 1 to 4 are the legs. phase_points needs one entry more than this,
// for the start of the stroke.
constexpr int CLOSE_LAST_PHASE = 4;

struct Point {
    int x;
    int y;
};

struct HookState {
    HMODULE module = 0;
    QASetWindowsJournalHookProc set_hook = nullptr;
    QAUnhookWindowsJournalHookProc unhook = nullptr;
    CallNextHookExProc call_next = nullptr;
    HHOOK hook = 0;
    // Its address is handed to the hook, so it must live as long as the hook does; the static
    // state sees to that.
    EVENTMSG record{};
    int screen_width = 0;
    int screen_height = 0;
    int orientation = 0;
    bool pressed = false;
    int close_phase = 0;
    // Entry 0 is where the stroke began, entry n the furthest point reached on leg n.
    Point phase_points[5] = {};
    Point start_point{};
    Point end_point{};
    // The smallest y seen while moving, as screen y grows downwards.
    Point top_point{};
};

HookState& state() {
    static HookState hook_state;
    return hook_state;
}

void read_screen(HookState& s) {
    const HDC dc = GetDC(0);
    s.screen_width = GetDeviceCaps(dc, HORZRES);
    s.screen_height = GetDeviceCaps(dc, VERTRES);
    ReleaseDC(0, dc);
}

template <class Procedure>
Procedure entry_point(HMODULE module, const char16_t* name) {
    return reinterpret_cast<Procedure>(GetProcAddressW(module, name));
}

void send_code(BYTE code) {
    WriteQueue queue(LOCK_QUEUE_NAME);
    if (queue.create())
        queue.write_message(code);
}

OutputStream& operator<<(OutputStream& out, Point p) { return out << p.x << " " << p.y; }

// The legs of the close gesture: the direction of each along x and y (-1 left or up, +1 right or
// down), and on which axis its turn into the next leg goes back.
struct Leg {
    int dx;
    int dy;
    bool turns_on_y;
};
// Leg n is entry n - 1. The first goes down-left and the second up-left, so the turn between them
// reverses y while x carries on.
constexpr Leg LEGS[CLOSE_LAST_PHASE] = {{-1, 1, true}, {-1, -1, false}, {1, -1, true}, {1, 1, false}};

// Whether value lies from start in the direction (or at start).
bool along(int value, int start, int direction) { return direction > 0 ? value >= start : value <= start; }

// One block of the close gesture's legs: the point continues the leg, turns into the next one,
// or drops the gesture.
void close_leg(HookState& s, Point p) {
    const int before = s.close_phase;
    const Leg& leg = LEGS[before - 1];
    Point& end = s.phase_points[before];
    const bool on_x = along(p.x, end.x, leg.dx);
    const bool on_y = along(p.y, end.y, leg.dy);
    if (on_x && on_y) {
        end = p;
    } else if (before < CLOSE_LAST_PHASE && (leg.turns_on_y ? on_x : on_y)) {
        s.close_phase = before + 1;
        // The new leg starts at the corner, not at the point that revealed it. With leg 1 at (90,
        // 120), the point (80, 110) goes on left but back up: phase 2 starts at (90, 120), and the
        // next block of stylus_move then extends it to (80, 110).
        s.phase_points[before + 1] = end;
    } else {
        s.close_phase = 0;
    }
    log() << "Touch close was " << before << " is " << s.close_phase << "\n";
}

void stylus_down(HookState& s, Point p) {
    // Starts at the bottom of the screen so that the first move above that edge replaces it.
    s.top_point = {s.screen_width, s.screen_height};
    s.phase_points[0] = s.phase_points[1] = p;
    s.end_point = {0, 0};
    s.start_point = p;
    s.close_phase = 1;
    s.pressed = true;
    log() << "WM_LBUTTONDOWN " << p << "\n";
}

void stylus_move(HookState& s, Point p) {
    if (s.pressed && p.y < s.top_point.y)
        s.top_point = p;
    // Each leg that ends hands the point on to the next leg's block.
    for (int phase = 1; phase <= CLOSE_LAST_PHASE; ++phase)
        if (s.close_phase == phase)
            close_leg(s, p);
}

// Legs 1 and 2 run left, 3 and 4 right, so point 2 is the leftmost. A stroke that starts at y 50
// and ends at y 260 spans 210, over 150; with point 2 at x 60 and the farther right of its ends at
// 200 it reaches 140, over 100, and passes.
bool close_gesture_done(const HookState& s) {
    const Point* points = s.phase_points;
    return s.close_phase == CLOSE_LAST_PHASE && std::abs(points[0].y - points[4].y) > CLOSE_MIN_HEIGHT &&
           std::abs(points[2].x - std::max(points[0].x, points[4].x)) > CLOSE_MIN_WIDTH;
}

void stylus_up(HookState& s, Point p) {
    if (s.pressed) {
        s.end_point = p;
        // Needs end_point set first. It rewrites the start, end and top points but not
        // phase_points, so the close test below still sees the stroke as drawn, and one stroke may
        // send both codes.
        if (GestureHook::is_arc())
            send_code(MESSAGE_RUNTOUCH);
        log() << "Touch WM_LBUTTONUP was " << s.close_phase << "\n";
        if (close_gesture_done(s))
            send_code(MESSAGE_TOUCHCLOSE);
    }
    s.pressed = false;
    s.close_phase = 0;
    log() << "WM_LBUTTONUP " << p << "\n";
}

LRESULT call_next(const HookState& s, int code, WPARAM wparam, LPARAM lparam) {
    return s.call_next ? s.call_next(s.hook, code, wparam, lparam) : 0;
}

}  // namespace

GestureHook::GestureHook() {
    HookState& s = state();
    // The screen is read before the hook's thread can call the procedure.
    read_screen(s);
    s.orientation = current_orientation();
    s.pressed = false;
    s.close_phase = 0;
    // The state outlives each GestureHook, so values from an earlier one are cleared before any
    // early return.
    s.set_hook = nullptr;
    s.unhook = nullptr;
    s.call_next = nullptr;
    s.hook = 0;
    s.module = LoadLibraryW(JOURNAL_HOOK_MODULE);
    if (!s.module)
        return;
    s.set_hook = entry_point<QASetWindowsJournalHookProc>(s.module, JOURNAL_HOOK_SET);
    s.unhook = entry_point<QAUnhookWindowsJournalHookProc>(s.module, JOURNAL_HOOK_UNHOOK);
    s.call_next = entry_point<CallNextHookExProc>(s.module, JOURNAL_HOOK_CALL_NEXT);
    // Installed only when all three procedures were found, so a hook that is set can also be
    // removed and can pass events on.
    if (s.set_hook && s.unhook && s.call_next)
        s.hook = s.set_hook(WH_JOURNALRECORD, &GestureHook::hook_proc, &s.record);
}

GestureHook::~GestureHook() { unhook(); }

bool GestureHook::installed() { return state().hook != 0; }

void GestureHook::unhook() {
    HookState& s = state();
    if (s.hook && s.unhook)
        s.unhook(WH_JOURNALRECORD);
    // Makes a second call harmless, such as the destructor's after an explicit unhook.
    s.hook = 0;
}

LRESULT GestureHook::hook_proc(int code, WPARAM wparam, LPARAM lparam) {
    HookState& s = state();
    // The hook rules ask that a negative code be passed on without being handled.
    if (code < 0)
        return call_next(s, code, wparam, lparam);
    const int orientation = current_orientation();
    // Points from before a rotation do not fit the new axes, so the stroke is dropped; later moves
    // and the up do nothing until the next down.
    if (orientation != s.orientation) {
        s.pressed = false;
        s.close_phase = 0;
        s.orientation = orientation;
        read_screen(s);
    }
    const auto* event = reinterpret_cast<const EVENTMSG*>(lparam);
    if (event) {
        // The cast to SHORT keeps the sign of a point beyond the left or top edge: 0xFFFF is -1,
        // not 65535.
        const Point p{static_cast<SHORT>(LOWORD(event->paramL)), static_cast<SHORT>(HIWORD(event->paramL))};
        switch (event->message) {
        case WM_LBUTTONDOWN: stylus_down(s, p); break;
        case WM_MOUSEMOVE: stylus_move(s, p); break;
        case WM_LBUTTONUP: stylus_up(s, p); break;
        default: break;
        }
    }
    return call_next(s, code, wparam, lparam);
}

// Ask only once for each stroke: the stored points are rewritten, and a second call would flip y
// again.
bool GestureHook::is_arc() {
    HookState& s = state();
    // The top point becomes the origin, y upwards.
    s.start_point = {s.start_point.x - s.top_point.x, s.top_point.y - s.start_point.y};
    s.end_point = {s.end_point.x - s.top_point.x, s.top_point.y - s.end_point.y};
    s.top_point = {0, 0};
    const Point st = s.start_point;
    const Point e = s.end_point;
    const int lowest = std::min(st.y, e.y);
    // On a 240 by 320 screen the ends must lie more than 80 apart, and the lower one less than 160
    // below the top.
    bool pass = std::abs(e.x - st.x) > s.screen_width / 3 && lowest > -(s.screen_height / 2) && lowest < 0;
    // Fits y = a*x*x + b*x through the top, start and end, and solves for a. Ends at (-100, -50)
    // and (100, -50) give -10000 / 2000000 = -0.005, which is an arc.
    if (pass) {
        // 64 bits: the product of three screen distances leaves 32 bits on wide screens.
        const std::int64_t numerator = std::int64_t{e.x} * st.y - std::int64_t{st.x} * e.y;
        const std::int64_t denominator = (std::int64_t{st.x} - e.x) * st.x * e.x;
        // The denominator is 0 when the top lies straight above an end; a then becomes 0, which is
        // outside the bounds.
        const double a = denominator == 0 ? 0.0 : static_cast<double>(numerator) / static_cast<double>(denominator);
        log() << "\nCoeff " << a << " ";
        pass = a > ARC_LOW && a < ARC_HIGH;
    }
    if (!pass)
        log() << "Coeff no" << st << " " << s.top_point << " " << e << "\n";
    return pass;
}
