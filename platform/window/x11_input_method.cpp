/*
 * Turns X key events into UTF-16 text, through an input context per top-level window where one can
 * be made and from the bare key symbol otherwise. The input method is opened once, on first use,
 * and contexts are cached by window id until forget_input_context() drops them. A key event goes
 * to filter_key_event() first, so that compose sequences can take their parts; typed_text() then
 * handles the presses left over.
 */
#include "platform/window/x11_input_method.h"

#include "platform/utf8.h"
#include "platform/window/x11_connection.h"
#include "platform/window/x11_keys.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace wm::x11 {

namespace {

Display* dpy() { return static_cast<Display*>(display()); }

bool utf8_locale() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

// Opens the input method in a UTF-8 locale and puts the program's own locale back: the input
// method keeps the one it was opened in.
XIM open_input_method() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    // Copied, because the setlocale() calls below may overwrite the string behind the pointer.
    const std::string previous = current ? current : "C";
    bool usable = std::setlocale(LC_CTYPE, "") && utf8_locale() && XSupportsLocale();
    if (!usable)
        usable = std::setlocale(LC_CTYPE, "C.UTF-8") && XSupportsLocale();
    XIM im = nullptr;
    if (usable && XSetLocaleModifiers("@im=none"))
        im = XOpenIM(dpy(), nullptr, nullptr, nullptr);
    std::setlocale(LC_CTYPE, previous.c_str());
    return im;
}

XIM input_method() {
    // A failed open is remembered too, so it is not retried.
    static XIM im = open_input_method();
    return im;
}

std::unordered_map<unsigned long, XIC>& contexts() {
    static std::unordered_map<unsigned long, XIC> m;
    return m;
}

XIC context_of(unsigned long top) {
    auto& m = contexts();
    if (auto it = m.find(top); it != m.end())
        return it->second;
    XIM im = input_method();
    XIC ic = im ? XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                            static_cast<::Window>(top), XNFocusWindow, static_cast<::Window>(top), nullptr)
                : nullptr;
    if (ic)
        XSetICFocus(ic);
    // A null is stored as well: creation is tried once per window, and later presses go straight
    // to the fallback.
    m[top] = ic;
    return ic;
}

std::u16string through_context(XIC ic, XKeyEvent* e) {
    std::vector<char> buffer(64);
    KeySym keysym = 0;
    Status status = 0;
    int n = Xutf8LookupString(ic, e, buffer.data(), static_cast<int>(buffer.size()), &keysym, &status);
    // On overflow n is the size needed: if it is 90, the buffer grows to 90 bytes and the same
    // event is looked up again.
    if (status == XBufferOverflow) {
        buffer.resize(static_cast<std::size_t>(n));
        n = Xutf8LookupString(ic, e, buffer.data(), n, &keysym, &status);
    }
    if ((status != XLookupChars && status != XLookupBoth) || n <= 0)
        return {};
    return from_utf8(std::string(buffer.data(), static_cast<std::size_t>(n)));
}

// Without an input method: the key symbol's own character.
std::u16string through_keysym(XKeyEvent* e) {
    char buffer[16];
    KeySym typed = 0;
    // Only the key symbol, chosen with the modifiers applied, is used; the bytes in buffer are
    // ignored.
    XLookupString(e, buffer, sizeof buffer, &typed, nullptr);
    const char16_t c = char_from_keysym(typed);
    return c ? std::u16string(1, c) : std::u16string();
}

}  // namespace

bool filter_key_event(void* event, unsigned long top) {
    if (!input_method() || !context_of(top))
        return false;
    return XFilterEvent(static_cast<XEvent*>(event), static_cast<::Window>(top)) == True;
}

std::u16string typed_text(void* key_event, unsigned long top) {
    auto* e = static_cast<XKeyEvent*>(key_event);
    XIC ic = input_method() ? context_of(top) : nullptr;
    std::u16string text = ic ? through_context(ic, e) : through_keysym(e);
    // Control characters other than the ones the phone's keys type stay out of the text.
    std::u16string out;
    // Ctrl+A (1) and Delete (127) are dropped, for example, while Backspace (8) and Enter (13)
    // pass.
    for (const char16_t c : text)
        if ((c >= 32 && c != 127) || c == 8 || c == 9 || c == 13 || c == 27)
            out.push_back(c);
    return out;
}

void forget_input_context(unsigned long top) {
    auto& m = contexts();
    auto it = m.find(top);
    if (it == m.end())
        return;
    // The entry may hold null; erasing it still matters, since X can reuse the id for a new
    // window.
    if (it->second)
        XDestroyIC(it->second);
    m.erase(it);
}

void keyboard_map_changed(void* mapping_event) {
    auto* e = static_cast<XMappingEvent*>(mapping_event);
    if (e->request == MappingKeyboard || e->request == MappingModifier)
        XRefreshKeyboardMapping(e);
}

}  // namespace wm::x11
