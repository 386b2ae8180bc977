// The full-screen display: a back buffer in memory that present hands to the window.
#include "platform/device_screen.h"
#include "platform/gdi/display_kit.h"
#include "platform/gdi/gdi_objects.h"

// The buffer takes the size of the screen, whatever params asked for, and params then receives
// that size. When creation fails, params is left unchanged.
Display* Display::Create(HWND window, DisplayParams* params) {
    if (window == 0 || params == nullptr) {
        return nullptr;
    }
    const DeviceScreen screen = device_screen();
    Surface565* buffer = create_memory_surface(screen.width, screen.height);
    if (buffer == nullptr) {
        return nullptr;
    }
    params->width = screen.width;
    params->height = screen.height;
    params->orientation = params->orientation >= 0 && params->orientation <= 3 ? params->orientation : 0;
    params->swap_effect = SWAP_DISCARD;
    return new Display(window, buffer);
}

Display::~Display() { destroy(); }

// Can be called more than once. Afterwards begin_frame answers false, back_buffer gives null and
// present does nothing, because all three go by buffer_.
void Display::destroy() {
    delete buffer_;
    buffer_ = nullptr;
}

bool Display::begin_frame() { return buffer_ != nullptr && gdi_window_presenter().is_mapped(window_); }

Surface565* Display::back_buffer() { return buffer_; }

void Display::present(int) {
    if (buffer_ != nullptr) {
        gdi_window_presenter().present(window_, buffer_->pixels, buffer_->width, buffer_->height, buffer_->pitch, 0, 0);
    }
}
