#pragma once
// The test skin's forms built from the standard element types on a throw-away device, laid out
// on a 480 x 640 screen at 192 dpi (the skin's design units scaled by 2) and painted into a
// 480 x 640 surface.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/app/standard_types.h"
#include "framework/elements/standard_elements.h"
#include "framework/graphics/pixel_ops.h"
#include "framework/graphics/render_surface.h"
#include "framework/skin/form_element.h"
#include "framework/skin/properties.h"
#include "tests/support/temp_device.h"

inline ScreenParams phone_screen() {
    ScreenParams p;
    p.screen_width = p.client_width = 480;
    p.screen_height = p.client_height = 640;
    p.orientation = 0;
    p.dpi = 192;
    return p;
}

// The Gallery's background, and the fixed test face at the skin's scale: 16 pixels a line, 8 a
// code unit, each glyph a box 7 pixels wide over the whole line.
constexpr std::uint16_t BACKGROUND = pixel_565(32, 32, 32);
constexpr std::uint16_t WHITE = 0xFFFF;
constexpr int LINE = 16;
constexpr int ADVANCE = 8;
constexpr int GLYPH = 7;

// The rectangle of pixels of one value inside a region; empty (right < left) when none.
struct Box {
    int left = 1 << 30;
    int top = 1 << 30;
    int right = -1;  // exclusive
    int bottom = -1;
    friend bool operator==(const Box&, const Box&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "[" << b.left << ", " << b.top << " - " << b.right << ", " << b.bottom << ")";
}

class GalleryFixture : public testing::Test {
protected:
    void SetUp() override {
        for (const auto& entry : std::filesystem::directory_iterator(ORV_TEST_SKIN_DIR)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            ASSERT_TRUE(device.write_file(u"\\Skins\\" + entry.path().filename().u16string(), bytes));
        }
        set_standard_creators();
        register_standard_types();
        ASSERT_TRUE(properties.load_skin(u"\\Skins\\default.skin", phone_screen()));
    }
    void TearDown() override {
        form.destroy();
        unregister_standard_types();
    }

    // Builds the named form and lays it out on the whole screen.
    void show(std::u16string_view name) {
        ASSERT_TRUE(form.reload(properties, name));
        layout();
    }
    // Runs the pending layout, as the frame loop does before painting.
    void layout() {
        form.set_horizontal(0, 480);
        form.set_vertical(0, 640);
    }
    // Paints the form into a fresh surface.
    void paint() {
        layout();
        surface.fill({0, 0}, {480, 640}, SolidFillOp(0x1234));
        form.make_dirty();
        form.paint_element(surface, {0, 0});
    }
    std::uint16_t at(int x, int y) const { return surface.target->row(y)[x]; }
    // Where the pixels of that value lie inside the region.
    Box find(std::uint16_t value, int left, int top, int right, int bottom) const {
        Box box;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (at(x, y) == value)
                    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                           std::max(box.bottom, y + 1)};
        return box;
    }
    // The element of the form with that id, as the type it must have.
    template <class E>
    E& get(std::u16string_view id) {
        E* typed = dynamic_cast<E*>(form.find_child(id));
        if (typed == nullptr)
            throw std::runtime_error("no element of that id and type");
        return *typed;
    }

    TempDevice device;
    Properties properties;
    FormElement form;
    RenderSurface surface{Point{480, 640}};
};
