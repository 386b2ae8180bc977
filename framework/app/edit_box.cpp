// The native edit box over the focused edit element: the "Edit" child window with its hidden
// input-panel helper, the full-screen display given up while it is open, and the input panel's
// state remembered in the registry when it closes.
#include <string>

#include "foundation/registry.h"
#include "framework/app/game_base.h"
#include "platform/window/gapi.h"
#include "platform/gdi/gdi.h"

namespace {

constexpr char16_t ORVANE_KEY[] = u"HKEY_CURRENT_USER\\Software\\Orvane";
constexpr char16_t SIP_PREFERENCE_VALUE[] = u"SIPPreference";

std::u16string without_carriage_returns(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t c : text)
        if (c != u'\r')
            out.push_back(c);
    return out;
}

// What the box holds for an element's text: line breaks as carriage return + line feed.
std::u16string box_text(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t c : without_carriage_returns(text)) {
        if (c == u'\n')
            out.push_back(u'\r');
        out.push_back(c);
    }
    return out;
}

COLORREF colorref(Rgba c) { return RGB(c.r, c.g, c.b); }

DWORD edit_style(bool wraps) {
    return wraps ? WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL : WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
}

bool box_wraps(HWND box) { return (static_cast<DWORD>(GetWindowLongW(box, GWL_STYLE)) & ES_MULTILINE) != 0; }

}  // namespace

std::u16string GameBase::edit_text() const {
    if (!edit_window_)
        return {};
    const int length = GetWindowTextLengthW(edit_window_) + 1;
    std::u16string text(static_cast<std::size_t>(length), u'\0');
    const int copied = GetWindowTextW(edit_window_, text.data(), length);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return without_carriage_returns(text);
}

void GameBase::set_edit_focus(EditFocus* element, bool create) {
    EditFocus* old = focused_edit_;
    focused_edit_ = element;
    if (old && !element) {
        close_edit_box();
        return;
    }
    if (!old && element)
        open_edit_box(*element, create);
    owner_.request_redraw();
    if (element && edit_window_)
        follow_edit_element(*element, old);
}

void GameBase::open_edit_box(EditFocus& element, bool create) {
    destroy_display();
    SetTimer(window_, FRAME_TIMER_ID, FRAME_TIMER_MS, nullptr);
    layout_window();
    if (sip_preference_ != 0)
        SHSipPreference(window_, SIP_UP);
    if (!create || edit_window_)
        return;
    create_edit_window(element);
    sip_window_ = CreateWindowExW(0, u"SIPPREF", u"", WS_CHILD, 0, 0, 0, 0, window_, 0, instance_handle(), nullptr);
    put_edit_text(element);
    SetFocus(edit_window_);
}

void GameBase::create_edit_window(EditFocus& element) {
    const Point at = element.edit_position();
    const Point size = element.edit_size();
    edit_window_ = CreateWindowExW(0, u"Edit", nullptr, edit_style(element.edit_wraps()), at.x, at.y, size.x, size.y,
                                   window_, 0, instance_handle(), nullptr);
    SHInitExtraControls();
}

void GameBase::destroy_edit_windows() {
    if (edit_window_)
        DestroyWindow(edit_window_);
    if (sip_window_)
        DestroyWindow(sip_window_);
    if (edit_brush_)
        DeleteObject(edit_brush_);
    edit_window_ = 0;
    sip_window_ = 0;
    edit_brush_ = 0;
}

void GameBase::close_edit_box() {
    destroy_edit_windows();
    // The keys come back to the forms.
    SetFocus(window_);
    if (!windowed_) {
        display_.reset(Display::Create(window_, &display_params_));
        KillTimer(window_, FRAME_TIMER_ID);
        if (!gx_input_)
            GXCloseInput();
    }
    layout_window();
    // The new display (or the window's back buffer) holds nothing yet: the next frame paints it.
    owner_.request_redraw();
    SIPINFO sip{};
    sip.cbSize = 48;
    SHSipInfo(SPI_GETSIPINFO, 0, &sip, 0);
    sip_preference_ = (sip.fdwFlags & SIPF_ON) != 0 ? 1 : 0;
    registry_set_dword(ORVANE_KEY, SIP_PREFERENCE_VALUE, sip_preference_);
    SHSipPreference(window_, SIP_DOWN);
}

void GameBase::put_edit_text(const EditFocus& element) {
    const std::u16string text = box_text(element.edit_text());
    SendMessageW(edit_window_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void GameBase::follow_edit_element(EditFocus& element, EditFocus* old) {
    // A box of the other kind (one line or several) cannot change its style: make it anew.
    if (old && old != &element && box_wraps(edit_window_) != element.edit_wraps()) {
        focused_edit_ = nullptr;
        DestroyWindow(edit_window_);
        create_edit_window(element);
        focused_edit_ = &element;
        if (!edit_window_)
            return;
        put_edit_text(element);
        SetFocus(edit_window_);
    }
    RECT r{};
    GetWindowRect(edit_window_, &r);
    POINT top_left{r.left, r.top};
    ScreenToClient(window_, &top_left);
    // The texts set below come back as changes: they are not the user's.
    focused_edit_ = nullptr;
    const Point at = element.edit_position();
    const Point size = element.edit_size();
    if (at.x != top_left.x || at.y != top_left.y || size.x != r.right - r.left || size.y != r.bottom - r.top)
        MoveWindow(edit_window_, at.x, at.y, size.x, size.y, TRUE);
    if (edit_text() != element.edit_text())
        put_edit_text(element);
    focused_edit_ = &element;
    if (&element == old)
        return;
    if (edit_brush_)
        DeleteObject(edit_brush_);
    edit_brush_ = CreateSolidBrush(colorref(element.edit_background_color()));
    // The caret goes after the text as the box holds it, line breaks counted as two.
    const auto end = static_cast<WPARAM>(box_text(element.edit_text()).size());
    SendMessageW(edit_window_, EM_SETSEL, end, static_cast<LPARAM>(end));
    SendMessageW(edit_window_, WM_SETFONT, static_cast<WPARAM>(element.edit_font()->font), TRUE);
}

LRESULT GameBase::color_edit(HDC dc) const {
    SetTextColor(dc, colorref(focused_edit_->edit_color()));
    SetBkColor(dc, colorref(focused_edit_->edit_background_color()));
    return static_cast<LRESULT>(edit_brush_);
}
