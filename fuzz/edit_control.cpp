// Drives the headless "Edit" control with random messages: typed units (lone surrogate halves
// among them), keys, wild selections, new texts and pointer drags. After every message the
// selection lies in the text, on no half of a pair or of a line break, and only a new text can
// add halves without their partner.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "platform/window/window.h"

namespace {

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool more() const { return at < size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::uint16_t unit() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
    std::int32_t number() { return static_cast<std::int32_t>(unit() | static_cast<std::uint32_t>(unit()) << 16); }
};

bool is_high(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

std::u16string text_of(HWND box) {
    std::u16string text(static_cast<std::size_t>(GetWindowTextLengthW(box) + 1), u'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(box, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::size_t lone_halves(const std::u16string& t) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (is_high(t[i]) && i + 1 < t.size() && is_low(t[i + 1]))
            ++i;
        else if (is_high(t[i]) || is_low(t[i]))
            ++n;
    }
    return n;
}

bool splits(const std::u16string& t, std::size_t pos) {
    if (pos == 0 || pos >= t.size())
        return false;
    return (is_high(t[pos - 1]) && is_low(t[pos])) || (t[pos - 1] == u'\r' && t[pos] == u'\n');
}

void check(HWND box, std::size_t allowed_lone) {
    const std::u16string t = text_of(box);
    DWORD start = 0, end = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (start > end || end > t.size() || splits(t, start) || splits(t, end) || lone_halves(t) > allowed_lone)
        std::abort();
}

constexpr UINT KEYS[] = {VK_LEFT, VK_RIGHT, VK_HOME, VK_END, VK_UP, VK_DOWN, VK_DELETE, VK_SHIFT, VK_BACK, VK_RETURN};
// Units typed besides the chosen ones: Latin letters and signs, which the default face holds.
constexpr char16_t LATIN_UNITS = 0x230;
constexpr char16_t UNITS[] = {u'a', u' ', u'\r', u'\n', 8, 0xD83D, 0xDE00, 0xD800, 0xDFFF, 0x20AC};

char16_t latin(std::uint16_t v) { return static_cast<char16_t>(0x20 + v % LATIN_UNITS); }

HWND make_box(HWND parent, DWORD style) {
    return CreateWindowExW(0, u"Edit", nullptr, WS_CHILD | WS_VISIBLE | style, 0, 0, 120, 60, parent, 0, 0, nullptr);
}

HWND single = 0;
HWND multi = 0;

}  // namespace

// The windows, and the fonts that the first measure loads for the rest of the process.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("ORVANE_HEADLESS", "1", 1);
    const HWND parent = CreateWindowExW(0, u"SIPPREF", u"", 0, 0, 0, 200, 200, 0, 0, 0, nullptr);
    single = make_box(parent, ES_AUTOHSCROLL);
    multi = make_box(parent, ES_MULTILINE | ES_AUTOVSCROLL);
    // Every unit the inputs can hold is measured once here: the font engine looks fallback faces
    // up (and fontconfig keeps what it found) on the first use of a character.
    std::u16string all(std::begin(UNITS), std::end(UNITS));
    for (char16_t c = 0x20; c < 0x20 + LATIN_UNITS; ++c)
        all.push_back(c);
    for (const char16_t high : {0xD83D, 0xD800})
        for (const char16_t low : {0xDE00, 0xDFFF})
            all += {high, low};
    for (const HWND box : {single, multi}) {
        SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(all.c_str()));
        SendMessageW(box, WM_KEYDOWN, VK_LEFT, 1);
        SendMessageW(box, WM_PAINT, 0, 0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096)
        return 0;
    Input in{data, size};
    const HWND box = in.byte() & 1 ? multi : single;
    SendMessageW(box, WM_KEYUP, VK_SHIFT, 0);
    SendMessageW(box, WM_LBUTTONUP, 0, 0);
    SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
    std::size_t allowed_lone = 0;
    while (in.more()) {
        const std::uint8_t op = in.byte();
        switch (op % 8) {
        case 0: {
            const std::uint8_t pick = in.byte();
            const char16_t c = pick < 200 ? UNITS[pick % std::size(UNITS)] : latin(in.unit());
            SendMessageW(box, WM_CHAR, c, 1);
            break;
        }
        case 1: SendMessageW(box, WM_KEYDOWN, KEYS[in.byte() % std::size(KEYS)], 1); break;
        case 2: SendMessageW(box, WM_KEYUP, KEYS[in.byte() % std::size(KEYS)], 1); break;
        case 3: {
            const std::int32_t a = in.number();
            const std::int32_t b = in.number();
            SendMessageW(box, EM_SETSEL, static_cast<WPARAM>(a), static_cast<LPARAM>(b));
            break;
        }
        case 4: {
            std::u16string text;
            for (std::uint8_t n = in.byte() % 16; n > 0 && in.more(); --n) {
                const std::uint8_t pick = in.byte();
                text.push_back(pick < 200 ? UNITS[pick % std::size(UNITS)] : latin(in.unit()));
            }
            std::erase(text, u'\0');
            SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
            allowed_lone = lone_halves(text_of(box));
            break;
        }
        case 5:
        case 6: {
            static constexpr UINT POINTER[] = {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP};
            const UINT message = POINTER[in.byte() % 3];
            const auto x = static_cast<std::int16_t>(in.unit());
            const auto y = static_cast<std::int16_t>(in.unit());
            SendMessageW(box, message, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
            break;
        }
        default: SendMessageW(box, WM_PAINT, 0, 0); break;
        }
        check(box, allowed_lone);
        allowed_lone = std::min(allowed_lone, lone_halves(text_of(box)));
    }
    return 0;
}
