#include "framework/skin/input_event.h"

#include <gtest/gtest.h>

#include "framework/skin/screen_params.h"
#include "platform/window/window.h"
#include "tests/support/temp_device.h"

namespace {

TEST(KeyCodes, EveryCodeHasItsNameBothWays) {
    // The rows pin the numbers at the ends of each run: A to Z take 20 to 45, which is 26 codes,
    // and the digits 0 to 9 take 46 to 55. Inserting a key code in the middle would shift the
    // later ones and fail here.
    const std::pair<std::uint32_t, const char*> rows[] = {
        {0, "None"},         {1, "Shift"},   {3, "Alt"},          {8, "Esc"},         {11, "Backspace"},
        {16, "PageDown"},    {17, "PageUp"}, {19, "ContextMenu"}, {20, "A"},          {45, "Z"},
        {46, "0"},           {55, "9"},      {56, "*"},           {57, "#"},          {58, "CALL_MAKE"},
        {59, "CALL_END"},    {60, "SLIDE"},  {61, "SOFT_LEFT"},   {62, "SOFT_RIGHT"}, {63, "VOLUME_UP"},
        {64, "VOLUME_DOWN"},
    };
    for (const auto& [code, name] : rows) {
        EXPECT_EQ(key_name(static_cast<KeyCode>(code)), std::string_view(name));
        EXPECT_EQ(key_code_from_name(name), static_cast<KeyCode>(code));
    }
    // The round trip also proves that names are unique: if two codes shared a name, the reverse
    // lookup would return the wrong code for one of them. The assertion on the name stops the test
    // before an empty result is dereferenced.
    for (std::uint32_t code = 0; code < KEY_CODE_COUNT; ++code) {
        const auto name = key_name(static_cast<KeyCode>(code));
        ASSERT_TRUE(name) << code;
        EXPECT_EQ(key_code_from_name(*name), static_cast<KeyCode>(code));
    }
    // Code 65 comes just after VOLUME_DOWN at 64 and has no name. The two lookups that follow fail
    // on letter case and on a trailing blank.
    EXPECT_FALSE(key_name(static_cast<KeyCode>(65)));
    EXPECT_FALSE(key_code_from_name("enter"));
    EXPECT_FALSE(key_code_from_name("Enter "));
}

TEST(KeyCodes, VirtualKeysMapAsThePhoneKeys) {
    // The mapping cannot be reversed, since VK_BACK and VK_ESCAPE both give Backspace. Lower-case
    // 'a' is 0x61, which as a virtual key is a numpad digit and not the letter, so it gives None.
    // The largest 32-bit value checks that an input far outside the byte range is handled too.
    const std::pair<std::uint32_t, KeyCode> rows[] = {
        {VK_BACK, KeyCode::Backspace},
        {VK_ESCAPE, KeyCode::Backspace},
        {VK_TAB, KeyCode::Tab},
        {VK_RETURN, KeyCode::Enter},
        {VK_SHIFT, KeyCode::Shift},
        {VK_CONTROL, KeyCode::Ctrl},
        {VK_MENU, KeyCode::Alt},
        {VK_SPACE, KeyCode::Space},
        {VK_PRIOR, KeyCode::PageUp},
        {VK_NEXT, KeyCode::PageDown},
        {VK_END, KeyCode::End},
        {VK_HOME, KeyCode::Home},
        {VK_LEFT, KeyCode::Left},
        {VK_UP, KeyCode::Up},
        {VK_RIGHT, KeyCode::Right},
        {VK_DOWN, KeyCode::Down},
        {VK_INSERT, KeyCode::Insert},
        {VK_DELETE, KeyCode::Del},
        {'0', KeyCode::Num0},
        {'9', KeyCode::Num9},
        {'A', KeyCode::A},
        {'Z', KeyCode::Z},
        {VK_APPS, KeyCode::ContextMenu},
        {VK_F1, KeyCode::SoftLeft},
        {VK_F2, KeyCode::SoftRight},
        {VK_F3, KeyCode::CallMake},
        {VK_F4, KeyCode::CallEnd},
        {VK_F5, KeyCode::None},
        {VK_F6, KeyCode::VolumeUp},
        {VK_F7, KeyCode::VolumeDown},
        {VK_F8, KeyCode::Star},
        {VK_F9, KeyCode::Hash},
        {VK_F10, KeyCode::None},
        {'a', KeyCode::None},
        {0, KeyCode::None},
        {0xFFFFFFFFu, KeyCode::None},
    };
    for (const auto& [vk, key] : rows)
        EXPECT_EQ(key_code_from_vk(vk), key) << vk;
    // Esc and Slide have key codes and names, but no virtual key from 0 to 255 may produce them.
    for (std::uint32_t vk = 0; vk < 256; ++vk) {
        EXPECT_NE(key_code_from_vk(vk), KeyCode::Esc) << vk;
        EXPECT_NE(key_code_from_vk(vk), KeyCode::Slide) << vk;
    }
}

TEST(ScreenParams, SameScreenIgnoresTheClientRectangle) {
    ScreenParams a;
    a.screen_width = 480;
    a.screen_height = 640;
    a.orientation = 0;
    a.dpi = 192;
    // The copy is taken after the four compared fields are set, so a and b differ in the client
    // rectangle alone.
    ScreenParams b = a;
    b.client_y = 26;
    b.client_height = 500;
    EXPECT_TRUE(same_screen(a, b));
    // Each pass raises one field by 1 in a fresh copy, so a comparison that forgot that field
    // would be caught.
    for (std::int32_t ScreenParams::*field :
         {&ScreenParams::screen_width, &ScreenParams::screen_height, &ScreenParams::orientation, &ScreenParams::dpi}) {
        ScreenParams c = a;
        c.*field += 1;
        EXPECT_FALSE(same_screen(a, c));
    }
    // The value 4 lies just outside the range 0 to 3 that a measured orientation must fall in.
    EXPECT_EQ(ScreenParams{}.orientation, 4) << "not yet known";
}

TEST(ScreenParams, SizeScaledDividesAndTruncates) {
    ScreenParams p;
    p.screen_width = 480;
    p.screen_height = 641;
    // The scale is a divisor: 641 / 2.0 is 320.5 and is cut to 320, while 0.5 doubles both sides.
    EXPECT_EQ(screen_size_scaled(p, 2.0), (IntPoint{240, 320}));
    EXPECT_EQ(screen_size_scaled(p, 0.5), (IntPoint{960, 1282}));
}

TEST(ScreenParams, MeasuresTheDeviceScreen) {
    TempDevice device;
    const ScreenParams p = query_screen_params();
    EXPECT_GT(p.screen_width, 0);
    EXPECT_GT(p.screen_height, 0);
    EXPECT_GT(p.dpi, 0);
    EXPECT_GE(p.orientation, 0);
    EXPECT_LE(p.orientation, 3);
    // A fresh measurement starts with the client rectangle covering the whole screen.
    EXPECT_EQ(p.client_x, 0);
    EXPECT_EQ(p.client_y, 0);
    EXPECT_EQ(p.client_width, p.screen_width);
    EXPECT_EQ(p.client_height, p.screen_height);
}

}  // namespace
