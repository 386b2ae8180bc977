#include <gtest/gtest.h>

#include <memory>

#include "platform/gdi/display_kit.h"
#include "platform/gdi/gdi.h"

namespace {

TEST(DisplayKit, SurfacesHaveThePitchAndRowOrderGiven) {
    const int widths[] = {1, 2, 3, 5, 240, 479};
    for (int w : widths) {
        for (auto create : {&create_memory_surface, &create_gdi_surface}) {
            std::unique_ptr<Surface565> s(create(w, 3));
            ASSERT_NE(s, nullptr) << w;
            EXPECT_EQ(s->width, w);
            EXPECT_EQ(s->height, 3);
            // Rows are padded to a multiple of 4 bytes: width 3 needs 6 and gets 8, width 479
            // needs 958 and gets 960.
            EXPECT_EQ(s->pitch, (2 * w + 3) & ~3);
            EXPECT_EQ(reinterpret_cast<std::uint8_t*>(s->row(2)) - reinterpret_cast<std::uint8_t*>(s->pixels),
                      2 * s->pitch);
        }
    }
    std::unique_ptr<Surface565> memory(create_memory_surface(4, 4));
    // A memory surface has no drawing context, unlike a GDI surface.
    EXPECT_EQ(memory->dc(), 0u);
}

TEST(DisplayKit, NonPositiveOrHugeSizesGiveNull) {
    // Zero and negative sides, one huge side alone, and two large sides together.
    const std::pair<int, int> sizes[] = {{0, 5}, {5, 0}, {-1, 5}, {5, -3}, {100000, 1}, {20000, 20000}};
    for (auto [w, h] : sizes) {
        EXPECT_EQ(create_memory_surface(w, h), nullptr) << w << "x" << h;
        EXPECT_EQ(create_gdi_surface(w, h), nullptr) << w << "x" << h;
    }
}

TEST(DisplayKit, GdiSurfaceDrawsThroughItsContextTopDown) {
    std::unique_ptr<Surface565> s(create_gdi_surface(8, 4));
    ASSERT_NE(s->dc(), 0u);
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Right and bottom are exclusive: columns 1 and 2 of rows 2 and 3 turn red.
    RECT r{1, 2, 3, 4};
    EXPECT_EQ(FillRect(s->dc(), &r, red), 1);
    EXPECT_EQ(s->row(2)[1], 0xF800);  // row 2 counted from the top
    EXPECT_EQ(s->row(3)[2], 0xF800);
    EXPECT_NE(s->row(1)[1], 0xF800);
    EXPECT_EQ(DeleteObject(red), TRUE);
    // Copying between two sections with BitBlt, cut to both bitmaps.
    std::unique_ptr<Surface565> t(create_gdi_surface(4, 4));
    // Starting at -1 shifts the picture left by one, so source column 1 lands in column 0. The 8
    // by 8 request exceeds both bitmaps and must still succeed.
    EXPECT_EQ(BitBlt(t->dc(), -1, 0, 8, 8, s->dc(), 0, 0, SRCCOPY), TRUE);
    EXPECT_EQ(t->row(2)[0], 0xF800);
    EXPECT_EQ(t->row(3)[1], 0xF800);
}

TEST(Gdi, BottomUpSectionsAndTheirRows) {
    BITMAPINFO info = bitfields_565_info(3, 2);  // bottom-up
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, 0, 0);
    ASSERT_NE(bitmap, 0u);
    const HDC dc = CreateCompatibleDC(0);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    EXPECT_NE(old, 0u);
    // BLACKNESS needs no source, so the source context may be 0.
    EXPECT_EQ(BitBlt(dc, 0, 0, 3, 1, 0, 0, 0, BLACKNESS), TRUE);
    RECT top{0, 0, 3, 1};
    const HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &top, white);
    // The memory holds the bottom row first.
    const auto* words = static_cast<const std::uint16_t*>(bits);
    EXPECT_EQ(words[4], 0xFFFF);  // second stored row (pitch 8 bytes) is the top row
    EXPECT_EQ(words[0], 0x0000);
    EXPECT_EQ(DeleteObject(bitmap), FALSE);  // still selected
    // Putting the old bitmap back releases the section, and only then can it be deleted.
    SelectObject(dc, old);
    EXPECT_EQ(DeleteObject(bitmap), TRUE);
    EXPECT_EQ(DeleteDC(dc), TRUE);
    DeleteObject(white);
    // Only 5-6-5 sections are made.
    info.bmiHeader.biBitCount = 32;
    EXPECT_EQ(CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, 0, 0), 0u);
    // The pointer still held the deleted section's address, so the refusal must clear it.
    EXPECT_EQ(bits, nullptr);
}

TEST(Gdi, DeviceCapsComeFromTheDeviceScreen) {
    const HDC dc = CreateCompatibleDC(0);
    EXPECT_GT(GetDeviceCaps(dc, HORZRES), 0);
    EXPECT_GT(GetDeviceCaps(dc, VERTRES), 0);
    // Equal values mean the same density across and down.
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY));
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 16);
    const int orientation = current_orientation();
    EXPECT_TRUE(orientation >= 0 && orientation <= 3);
    DeleteDC(dc);
}

}  // namespace
