#pragma once
// The display kit: 16-bit 5-6-5 bitmaps in memory or as device-independent sections with their
// own device context, and the full-screen display with its back buffer.
#include <cstdint>

#include "platform/types.h"

// A 5-6-5 bitmap: pixel (x, y) is the 16-bit value at pixels + y * pitch + 2 * x, rows top-down.
class Surface565 {
public:
    virtual ~Surface565() = default;
    Surface565(const Surface565&) = delete;
    Surface565& operator=(const Surface565&) = delete;

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t pitch = 0;  // bytes from one row to the next
    std::uint16_t* pixels = nullptr;

    // The device context the bitmap is selected into; 0 for a plain memory surface.
    virtual HDC dc() const { return 0; }

    std::uint16_t* row(int y) const {
        return reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(pixels) +
                                                static_cast<std::ptrdiff_t>(y) * pitch);
    }

protected:
    Surface565() = default;
};

// Row pitch of both kinds of surface: (2 * width + 3) & ~3 bytes.
constexpr std::int32_t surface565_pitch(std::int32_t width) { return (2 * width + 3) & ~3; }

// Surfaces larger than this on either axis, or with more pixels in all, are refused.
constexpr std::int32_t SURFACE565_MAX_SIDE = 32768;
constexpr std::int64_t SURFACE565_MAX_PIXELS = std::int64_t{1} << 26;

// A plain bitmap that owns its pixels (undefined at creation); null for sizes that are not
// positive or too large, or when memory runs out.
Surface565* create_memory_surface(int width, int height);
// A top-down 16-bit BI_BITFIELDS section (masks 0xF800, 0x07E0, 0x001F) selected into its own
// memory device context; null as for memory surfaces.
Surface565* create_gdi_surface(int width, int height);

// What the display is created with; Display::Create writes back what it uses.
struct DisplayParams {
    std::int32_t width;
    std::int32_t height;
    std::int32_t orientation;  // 0 to 3: 0, 90, 180, 270 degrees
    std::int32_t swap_effect;
};

constexpr std::int32_t SWAP_DISCARD = 1;

// The full-screen display of one window. Its back buffer lives in memory; present hands it to
// the window.
class Display {
public:
    // Null when the window is 0 or the back buffer cannot be made. Writes back the device
    // screen's size as it stands (already turned to its current orientation), the orientation
    // asked for (0 when out of range) and SWAP_DISCARD.
    static Display* Create(HWND window, DisplayParams* params);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Ends the display; the object is deleted afterwards.
    void destroy();
    // True when a frame may be drawn now (the window is shown and the display not ended).
    bool begin_frame();
    // The back buffer of this frame, valid until present.
    Surface565* back_buffer();
    // Shows the back buffer in the window.
    void present(int flags);

private:
    Display(HWND window, Surface565* buffer) : window_(window), buffer_(buffer) {}
    HWND window_;
    Surface565* buffer_;
};

// The display's rotation, 0 to 3; 0 when it cannot be read.
int current_orientation();
