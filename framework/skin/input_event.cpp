#include "framework/skin/input_event.h"

#include <array>
#include <string>

#include "foundation/log.h"
#include "platform/window/window.h"

namespace {

// The name points at a string literal, so views handed out by key_name stay valid for the whole
// run.
struct KeyRow {
    KeyCode code;
    const char* name;
};

// Row order as the skins were written against: 0 to 55, then 58, 59, 56, 57, 60 to 64.
constexpr std::array<KeyRow, KEY_CODE_COUNT> KEY_TABLE{{
    {KeyCode::None, "None"},
    {KeyCode::Shift, "Shift"},
    {KeyCode::Ctrl, "Ctrl"},
    {KeyCode::Alt, "Alt"},
    {KeyCode::Left, "Left"},
    {KeyCode::Right, "Right"},
    {KeyCode::Up, "Up"},
    {KeyCode::Down, "Down"},
    {KeyCode::Esc, "Esc"},
    {KeyCode::Enter, "Enter"},
    {KeyCode::Space, "Space"},
    {KeyCode::Backspace, "Backspace"},
    {KeyCode::Del, "Del"},
    {KeyCode::Insert, "Insert"},
    {KeyCode::Home, "Home"},
    {KeyCode::End, "End"},
    {KeyCode::PageDown, "PageDown"},
    {KeyCode::PageUp, "PageUp"},
    {KeyCode::Tab, "Tab"},
    {KeyCode::ContextMenu, "ContextMenu"},
    {KeyCode::A, "A"},
    {KeyCode::B, "B"},
    {KeyCode::C, "C"},
    {KeyCode::D, "D"},
    {KeyCode::E, "E"},
    {KeyCode::F, "F"},
    {KeyCode::G, "G"},
    {KeyCode::H, "H"},
    {KeyCode::I, "I"},
    {KeyCode::J, "J"},
    {KeyCode::K, "K"},
    {KeyCode::L, "L"},
    {KeyCode::M, "M"},
    {KeyCode::N, "N"},
    {KeyCode::O, "O"},
    {KeyCode::P, "P"},
    {KeyCode::Q, "Q"},
    {KeyCode::R, "R"},
    {KeyCode::S, "S"},
    {KeyCode::T, "T"},
    {KeyCode::U, "U"},
    {KeyCode::V, "V"},
    {KeyCode::W, "W"},
    {KeyCode::X, "X"},
    {KeyCode::Y, "Y"},
    {KeyCode::Z, "Z"},
    {KeyCode::Num0, "0"},
    {KeyCode::Num1, "1"},
    {KeyCode::Num2, "2"},
    {KeyCode::Num3, "3"},
    {KeyCode::Num4, "4"},
    {KeyCode::Num5, "5"},
    {KeyCode::Num6, "6"},
    {KeyCode::Num7, "7"},
    {KeyCode::Num8, "8"},
    {KeyCode::Num9, "9"},
    {KeyCode::CallMake, "CALL_MAKE"},
    {KeyCode::CallEnd, "CALL_END"},
    {KeyCode::Star, "*"},
    {KeyCode::Hash, "#"},
    {KeyCode::Slide, "SLIDE"},
    {KeyCode::SoftLeft, "SOFT_LEFT"},
    {KeyCode::SoftRight, "SOFT_RIGHT"},
    {KeyCode::VolumeUp, "VOLUME_UP"},
    {KeyCode::VolumeDown, "VOLUME_DOWN"},
}};

// Works only while the enum keeps A to Z and Num0 to Num9 as unbroken runs; a value inserted
// within a run would shift the keys after it.
KeyCode code_at(std::uint32_t base, std::uint32_t offset) { return static_cast<KeyCode>(base + offset); }

}  // namespace

KeyCode key_code_from_vk(std::uint32_t vk) {
    // Digit and letter virtual keys equal their ASCII characters, capitals for letters, so the
    // distance from the first one is the offset. '7' gives offset 7 and Num7; 'C' gives offset 2
    // and KeyCode::C.
    if (vk >= '0' && vk <= '9')
        return code_at(static_cast<std::uint32_t>(KeyCode::Num0), vk - '0');
    if (vk >= 'A' && vk <= 'Z')
        return code_at(static_cast<std::uint32_t>(KeyCode::A), vk - 'A');
    switch (vk) {
    case VK_BACK:
    // Escape shares the result of Backspace, so KeyCode::Esc never comes out of this function; it
    // can be reached by name only.
    case VK_ESCAPE:  // the phone's Back key
        return KeyCode::Backspace;
    case VK_TAB: return KeyCode::Tab;
    case VK_RETURN: return KeyCode::Enter;
    case VK_SHIFT: return KeyCode::Shift;
    case VK_CONTROL: return KeyCode::Ctrl;
    case VK_MENU: return KeyCode::Alt;
    case VK_SPACE: return KeyCode::Space;
    case VK_PRIOR: return KeyCode::PageUp;
    case VK_NEXT: return KeyCode::PageDown;
    case VK_END: return KeyCode::End;
    case VK_HOME: return KeyCode::Home;
    case VK_LEFT: return KeyCode::Left;
    case VK_UP: return KeyCode::Up;
    case VK_RIGHT: return KeyCode::Right;
    case VK_DOWN: return KeyCode::Down;
    case VK_INSERT: return KeyCode::Insert;
    case VK_DELETE: return KeyCode::Del;
    case VK_APPS: return KeyCode::ContextMenu;
    // Function keys stand in for the phone's buttons. F5 is absent and falls to None, and no case
    // yields Slide.
    case VK_F1: return KeyCode::SoftLeft;
    case VK_F2: return KeyCode::SoftRight;
    case VK_F3: return KeyCode::CallMake;
    case VK_F4: return KeyCode::CallEnd;
    case VK_F6: return KeyCode::VolumeUp;
    case VK_F7: return KeyCode::VolumeDown;
    case VK_F8: return KeyCode::Star;
    case VK_F9: return KeyCode::Hash;
    default: return KeyCode::None;
    }
}

std::optional<std::string_view> key_name(KeyCode code) {
    // Searched by code and not indexed by it, because the rows leave the enum's order near the
    // end: Star is 56, but the row at index 56 is CALL_MAKE.
    for (const KeyRow& row : KEY_TABLE)
        if (row.code == code)
            return std::string_view(row.name);
    return std::nullopt;
}

// Digits go by their bare character: "7" gives Num7, while "Num7" gives nothing. The name "None"
// is found and gives KeyCode::None, which differs from the empty result for an unknown name.
std::optional<KeyCode> key_code_from_name(std::string_view name) {
    for (const KeyRow& row : KEY_TABLE)
        if (name == row.name)
            return row.code;
    return std::nullopt;
}

void log_key_name(OutputStream& out, KeyCode code) {
    // For a code without a name, the KeyEvent operator's line reads "key=" followed directly by "
    // down=".
    if (auto name = key_name(code))
        out << std::string(*name);
}

OutputStream& operator<<(OutputStream& out, const KeyEvent& event) {
    out << "key=";
    log_key_name(out, event.key);
    // An auto-repeat shows here as down set with first clear.
    return out << " down=" << event.down << " first=" << event.first;
}

OutputStream& operator<<(OutputStream& out, const PointerEvent& event) {
    return out << "x=" << static_cast<int>(event.x) << " y=" << static_cast<int>(event.y)
               << " time=" << std::to_string(event.time) << " down=" << event.down << " cancelled=" << event.cancelled;
}
