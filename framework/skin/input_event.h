#pragma once
// The program's key vocabulary and the input records that the window host hands to the forms.
#include <cstdint>
#include <optional>
#include <string_view>

class OutputStream;

// Key codes 0 to 64; each has a name (see key_name) that skins use to bind keys.
enum class KeyCode : std::uint32_t {
    None = 0,
    Shift,
    Ctrl,
    Alt,
    Left,
    Right,
    Up,
    Down,
    Esc,
    Enter,
    Space,
    Backspace,
    Del,
    Insert,
    Home,
    End,
    PageDown,
    PageUp,
    Tab,
    ContextMenu,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    Star,
    Hash,
    CallMake,
    CallEnd,
    Slide,
    SoftLeft,
    SoftRight,
    VolumeUp,
    VolumeDown,
};

constexpr std::uint32_t KEY_CODE_COUNT = 65;

struct KeyEvent {
    KeyCode key = KeyCode::None;
    bool down = false;   // pressed, or released
    bool first = false;  // the first message of a press, not an auto-repeat
};

// A stylus event in client coordinates; `time` is the time of the message the loop took last.
struct PointerEvent {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t time = 0;
    bool down = false;
    bool cancelled = false;  // released because the window lost the stylus capture
};

// The key of a Windows virtual key; every unmapped key gives None.
KeyCode key_code_from_vk(std::uint32_t vk);
// The name of a code, or nothing for a code outside the table.
std::optional<std::string_view> key_name(KeyCode code);
// The code of a name, matched whole and case-sensitively.
std::optional<KeyCode> key_code_from_name(std::string_view name);
// Appends the key's name; appends nothing for a code outside the table.
void log_key_name(OutputStream& out, KeyCode code);

OutputStream& operator<<(OutputStream& out, const KeyEvent& event);
OutputStream& operator<<(OutputStream& out, const PointerEvent& event);
