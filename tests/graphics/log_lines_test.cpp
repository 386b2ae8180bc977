// The log lines of picture loading and font creation.
#include <gtest/gtest.h>

#include <string>

#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/registry.h"
#include "framework/graphics/font.h"
#include "framework/graphics/picture.h"
#include "tests/support/temp_device.h"

namespace {

// The program's log text after its byte-order mark.
std::u16string log_text(const TempDevice& device) {
    log().flush();
    const std::string bytes = device.read_file(u"\\Temp\\" + expand_path(u"%app_name%.txt"));
    std::u16string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return text;
}

TEST(GraphicsLog, MissingBitmapsAndNewFontsAreLogged) {
    TempDevice device;
    ASSERT_TRUE(registry_set_dword(u"HKEY_CURRENT_USER\\Software\\Orvane", u"Log", 1));
    std::string deep(54, '\0');
    deep[28] = 24;
    ASSERT_TRUE(device.write_file(u"\\skins\\bin\\deep.bmp", deep));
    EXPECT_EQ(load_565(u"\\skins\\bin\\deep"), Picture());
    EXPECT_EQ(load_565(u"\\skins\\bin\\gone"), Picture());
    make_font(FontDesc(u"Tahoma", 0, 1));  // no font, no line
    make_font(FontDesc(u"Tahoma", 9, 2));
    const std::u16string text = log_text(device);
    EXPECT_NE(text.find(u"load_565 \\skins\\bin\\deep is not 16bit bitmap\n"), std::u16string::npos)
        << std::string(text.begin(), text.end());
    EXPECT_NE(text.find(u"load_565 \\skins\\bin\\gone is not 16bit bitmap\n"), std::u16string::npos);
    EXPECT_NE(text.find(u"Creating font: {Tahoma} elapsed="), std::u16string::npos);
    EXPECT_EQ(text.find(u"Creating font: {Tahoma} elapsed=", text.find(u"Creating font") + 1), std::u16string::npos);
    EXPECT_EQ(text.find(u"ERROR"), std::u16string::npos);

    // A size far past any screen (and past 32 bits once scaled): no system font, an error line,
    // and the handle still measures with the context's own font.
    const FontHandle huge = make_font(FontDesc(u"Tahoma", 2000000000, 4));
    EXPECT_EQ(huge->font, 0u);
    EXPECT_GT(huge->height, 0);
    EXPECT_NE(
        log_text(device).find(u"ERROR: FontRep::FontRep() Failed to create font\nCreating font: {Tahoma} elapsed="),
        std::u16string::npos);
}

}  // namespace
