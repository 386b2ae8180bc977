// Icons of files and modules and their drawing onto 5-6-5 bitmaps.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/device_screen.h"
#include "platform/gdi/gdi.h"
#include "platform/icons/icons.h"
#include "platform/kernel.h"
#include "platform/gdi/rgb565.h"
#include "platform/window/window.h"
#include "tests/support/temp_device.h"

namespace {

// Checks how icons are found for files, loaded from modules, created from pixels and drawn. The
// file tests write what they need to a temporary device, then ask file_icon, which reduces the
// shell's answer to a size, an index and a found flag that can be compared. The module tests load
// icons by resource id and read their pixels back through icon_argb. The drawing test needs no
// device: it builds a 2 x 2 icon and reads single pixels from a DrawTarget.
struct IconFile {
    int width = 0;
    int height = 0;
    int index = -1;
    bool found = false;
};

IconFile file_icon(const std::u16string& path) {
    // Zeroed so that hIcon is null and the index 0 if the call fills nothing in; the check of
    // hIcon below relies on it.
    SHFILEINFO info{};
    IconFile out;
    out.found = SHGetFileInfo(path.c_str(), 0, &info, sizeof info, SHGFI_ICON | SHGFI_SYSICONINDEX) != 0;
    std::vector<std::uint32_t> pixels;
    if (info.hIcon && icon_argb(info.hIcon, out.width, out.height, pixels))
        DestroyIcon(info.hIcon);
    out.index = info.iIcon;
    return out;
}

class FileIcons : public testing::Test {
protected:
    FileIcons() : device_(TempDevice::Source::BuildDevice) {}
    TempDevice device_;
};

TEST_F(FileIcons, SystemIconSizeFollowsTheScreen) {
    // Sizes are given for 96 dpi. Multiplying first keeps the fraction until the end: at 131 dpi,
    // 32 * 131 / 96 is 43, whereas 131 / 96 alone would already round to 1.
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32 * device_screen().dpi / 96);
    EXPECT_EQ(GetSystemMetrics(SM_CYSMICON), 16 * device_screen().dpi / 96);
}

TEST_F(FileIcons, ProgramsShortcutsAndOtherFiles) {
    const int side = GetSystemMetrics(SM_CXICON);
    ASSERT_TRUE(device_.write_file(u"\\My Documents\\note.txt", "text"));
    // The target is never written to the device, so this shortcut has no icon to borrow.
    ASSERT_TRUE(device_.write_file(u"\\My Documents\\gone.lnk", "22#\\Windows\\gone.exe"));
    ASSERT_TRUE(device_.write_file(u"\\Windows\\broken.exe", "x"));
    // The picture beside the program starts with a PNG signature but holds no image, so
    // recognising the signature is not enough to take it as an icon.
    ASSERT_TRUE(device_.write_file(u"\\Windows\\broken.exe.png", "\x89PNG\r\n\x1a\n-not-really"));

    const IconFile camera = file_icon(u"\\Windows\\camera.exe");
    EXPECT_TRUE(camera.found);
    EXPECT_EQ(camera.width, side);
    EXPECT_EQ(camera.height, side);
    // Index 0 is the generic icon, as the loop below expects, so a larger one shows that the
    // program has an icon of its own.
    EXPECT_GT(camera.index, 0);
    // A shortcut shows its target's icon, whichever way the target is written.
    EXPECT_EQ(file_icon(u"\\Windows\\Start Menu\\Programs\\Camera.lnk").index, camera.index);
    EXPECT_NE(file_icon(u"\\windows\\cprog.exe").index, camera.index);

    // Three ways to end up with the generic icon: a plain document, a shortcut without a target
    // and a program whose picture cannot be read. All still count as found and come at full size.
    for (const char16_t* generic :
         {u"\\My Documents\\note.txt", u"\\My Documents\\gone.lnk", u"\\Windows\\broken.exe"}) {
        const IconFile icon = file_icon(generic);
        EXPECT_TRUE(icon.found);
        EXPECT_EQ(icon.index, 0);
        EXPECT_EQ(icon.width, side);
    }
    // A path with no file behind it fails outright and does not fall back to the generic icon.
    const IconFile missing = file_icon(u"\\Windows\\missing.exe");
    EXPECT_FALSE(missing.found);
    EXPECT_EQ(missing.width, 0);
}

TEST_F(FileIcons, ModuleResourcesAtTheAskedSize) {
    const HMODULE outres = LoadLibraryW(u"\\windows\\outres.dll");
    ASSERT_NE(outres, 0u);
    for (const WORD id : {0x2710, 0x2711, 0x2712}) {
        // Width and height differ on purpose: a square request would not show the two being
        // swapped.
        const HANDLE icon = LoadImageW(outres, MAKEINTRESOURCEW(id), IMAGE_ICON, 20, 24, LR_DEFAULTCOLOR);
        int width = 0, height = 0;
        std::vector<std::uint32_t> pixels;
        ASSERT_TRUE(icon_argb(icon, width, height, pixels)) << id;
        EXPECT_EQ(width, 20);
        EXPECT_EQ(height, 24);
        EXPECT_TRUE(DestroyIcon(icon));
    }
    // Each of the three calls has one thing wrong: an id the module lacks, a valid id asked for as
    // a bitmap, and a valid id without a module. All answer 0.
    EXPECT_EQ(LoadImageW(outres, MAKEINTRESOURCEW(0x2713), IMAGE_ICON, 20, 20, 0), 0u);
    EXPECT_EQ(LoadImageW(outres, MAKEINTRESOURCEW(0x2710), IMAGE_BITMAP, 20, 20, 0), 0u);
    EXPECT_EQ(LoadIconW(0, MAKEINTRESOURCEW(0x2710)), 0u);
    FreeLibrary(outres);
}

// The shell's own icons (its class icon and the default icon of applets that cannot start).
TEST_F(FileIcons, ShellResourcesBesideTheProgram) {
    // Set before the module handle is asked for, because a null name means the running program and
    // its icons are looked up beside that path.
    device_set_module_path(u"\\Program Files\\Brisavel\\Brisavel.exe");
    const HMODULE shell = GetModuleHandleW(nullptr);
    for (const WORD id : {116, 130}) {
        const HICON icon = LoadIconW(shell, MAKEINTRESOURCEW(id));
        int width = 0, height = 0;
        std::vector<std::uint32_t> pixels;
        EXPECT_TRUE(icon_argb(icon, width, height, pixels)) << id;
        // LoadIconW takes no size, so the icon comes at the system's large icon size.
        EXPECT_EQ(width, GetSystemMetrics(SM_CXICON));
        DestroyIcon(icon);
    }
    EXPECT_EQ(LoadIconW(shell, MAKEINTRESOURCEW(131)), 0u);
    // Takes back the path set above so that it is not left behind for later tests.
    device_set_module_path(u"");
}

TEST_F(FileIcons, DestroyedOnceAndCounted) {
    // Compared with a starting count and not with zero, as other icons may be alive already.
    const std::size_t before = icon_object_count();
    const HICON icon = create_icon_argb(2, 2, {0xFF000000u, 0, 0, 0});
    ASSERT_NE(icon, 0u);
    EXPECT_EQ(icon_object_count(), before + 1);
    EXPECT_TRUE(DestroyIcon(icon));
    // A handle that was already destroyed is refused, and the count must not drop a second time.
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_FALSE(DestroyIcon(0));
    EXPECT_EQ(icon_object_count(), before);
    EXPECT_EQ(create_icon_argb(0, 2, {}), 0u);
    // A 2 x 2 icon needs exactly four pixels; three are refused.
    EXPECT_EQ(create_icon_argb(2, 2, {1, 2, 3}), 0u);
}

// A 4 x 3 5-6-5 bitmap in a memory context, filled with one color.
class DrawTarget {
public:
    explicit DrawTarget(std::uint16_t fill) {
        // The negative height makes the bitmap top-down, so row 0 is the top one. A row of four
        // 16-bit pixels is 8 bytes, a multiple of four, so there is no padding and pixel (x, y)
        // lies at y * 4 + x.
        const BITMAPINFO info = bitfields_565_info(4, -3);
        dc_ = CreateCompatibleDC(0);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), 0, 0);
        old_ = SelectObject(dc_, bitmap_);
        for (int i = 0; i < 12; ++i)
            bits_[i] = fill;
    }
    ~DrawTarget() {
        // The old bitmap goes back first: GDI does not delete a bitmap properly while it is
        // selected into a context.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    // Unchecked: x must be 0 to 3 and y 0 to 2.
    std::uint16_t at(int x, int y) const { return bits_[y * 4 + x]; }

private:
    HDC dc_ = 0;
    HBITMAP bitmap_ = 0;
    HGDIOBJ old_ = 0;
    std::uint16_t* bits_ = nullptr;
};

TEST(DrawIconEx, BlendsByAlphaClipsAndScales) {
    // Opaque red, transparent, half-transparent white, opaque blue.
    const HICON icon = create_icon_argb(2, 2, {0xFFFF0000u, 0x00FFFFFFu, 0x80FFFFFFu, 0xFF0000FFu});
    {
        DrawTarget target(0x0000);
        // A width and height of 0 without DI_DEFAULTSIZE mean the icon's own size, so its four
        // pixels cover (1, 1) to (2, 2).
        ASSERT_TRUE(DrawIconEx(target.dc(), 1, 1, icon, 0, 0, 0, 0, DI_NORMAL));
        EXPECT_EQ(target.at(1, 1), 0xF800);
        EXPECT_EQ(target.at(2, 1), 0x0000);
        // White at alpha 0x80 over black gives 0x80 in each channel, which is then packed to
        // 5-6-5.
        EXPECT_EQ(target.at(1, 2), pack_565(0x80, 0x80, 0x80));
        EXPECT_EQ(target.at(2, 2), 0x001F);
        EXPECT_EQ(target.at(0, 0), 0x0000);
    }
    {
        DrawTarget target(0x0000);
        // At x = -1 only the icon's right column is on the bitmap, and at y = 2 only its top row,
        // which leaves the one transparent pixel.
        ASSERT_TRUE(DrawIconEx(target.dc(), -1, 2, icon, 0, 0, 0, 0, DI_NORMAL));
        EXPECT_EQ(target.at(0, 2), 0x0000);  // the transparent pixel; the rest fell outside
        // Here the icon's lower left pixel, the half-transparent white one, is all that lands
        // inside, at (3, 0). The draw before left that place black.
        ASSERT_TRUE(DrawIconEx(target.dc(), 3, -1, icon, 0, 0, 0, 0, DI_NORMAL));
        EXPECT_EQ(target.at(3, 0), pack_565(0x80, 0x80, 0x80));
    }
    {
        DrawTarget target(0x0000);
        // Stretched from 2 x 2 to 4 x 3. Only opposite corners are checked, as they show the red
        // and blue pixels however the middle is divided.
        ASSERT_TRUE(DrawIconEx(target.dc(), 0, 0, icon, 4, 3, 0, 0, DI_NORMAL));
        EXPECT_EQ(target.at(0, 0), 0xF800);
        EXPECT_EQ(target.at(3, 2), 0x001F);
        EXPECT_FALSE(DrawIconEx(target.dc(), 0, 0, 0, 0, 0, 0, 0, DI_NORMAL));
        EXPECT_FALSE(DrawIconEx(0, 0, 0, icon, 0, 0, 0, 0, DI_NORMAL));
    }
    DestroyIcon(icon);
}

}  // namespace
