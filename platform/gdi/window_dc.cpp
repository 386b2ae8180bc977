// Device contexts of windows: what is copied into them is shown in the window by the presenter
// that the window manager registered.
#include <atomic>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/window_present.h"

namespace {

// Atomic because registering and drawing may happen on different threads. Only the pointer is
// kept, so the presenter must outlive its registration.
std::atomic<const WindowPresenter*> registered{nullptr};

void present(HWND window, const std::uint16_t* pixels, int width, int height, int pitch_bytes, int x, int y) {
    // Loaded once, so the null check and the call see the same presenter even if the registration
    // changes in between.
    if (const WindowPresenter* p = registered.load()) {
        p->present(window, pixels, width, height, pitch_bytes, x, y);
    }
}

bool snapshot(HWND window, std::uint16_t* pixels, int width, int height) {
    const WindowPresenter* p = registered.load();
    return p != nullptr && p->snapshot(window, pixels, width, height);
}

bool is_mapped(HWND window) {
    const WindowPresenter* p = registered.load();
    return p != nullptr && p->is_mapped(window);
}

}  // namespace

const WindowPresenter& gdi_window_presenter() {
    // Contexts keep this fixed object rather than the registered one, so a context made before
    // registration still reaches the presenter afterwards.
    static const WindowPresenter forwarding{&present, &snapshot, &is_mapped};
    return forwarding;
}

void gdi_register_window_presenter(const WindowPresenter* presenter) { registered.store(presenter); }

HDC gdi_window_dc(HWND window) { return gdi_create_window_dc(window, &gdi_window_presenter()); }

void gdi_release_window_dc(HDC dc) { DeleteDC(dc); }
