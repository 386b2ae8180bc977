// skin_preview SKIN LANGUAGE [OUT]: paints a skin's home screen, lock screen and list rows, laid
// out as on the 480 x 640 device at 192 dpi, with sample texts in place of the phone's state:
// with OUT headless into OUT-home.ppm, OUT-lock.ppm and OUT-rows.ppm, without it in a window of
// the display, where a tap or a key shows the next of the three and the window's close ends it.
// SKIN and LANGUAGE are base names under the device's "\Program Files\Brisavel" (the device of
// ORVANE_DEVICE_ROOT). The shell's own element types ("icon_page", "icon") are drawn as plain
// nodes: program icons are the shell's.
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "framework/app/application.h"
#include "framework/app/standard_types.h"
#include "framework/elements/image_element.h"
#include "framework/elements/multinode_element.h"
#include "framework/elements/progress_element.h"
#include "framework/elements/standard_elements.h"
#include "framework/graphics/pixel_ops.h"
#include "framework/graphics/render_surface.h"
#include "framework/skin/element_factory.h"
#include "framework/skin/form_element.h"
#include "framework/skin/properties.h"
#include "platform/gdi/display_kit.h"
#include "platform/utf8.h"

namespace {

constexpr int WIDTH = 480;
constexpr int HEIGHT = 640;
// Four columns of 120 fill the width of 480 and four rows of 160 the height of 640, which gives 16
// cells for the 15 sample icons.
constexpr int CELL_WIDTH = 120;
constexpr int CELL_HEIGHT = 160;
const std::u16string FOLDER = u"\\Program Files\\Brisavel\\";

ScreenParams phone_screen() {
    ScreenParams p;
    p.screen_width = p.client_width = WIDTH;
    p.screen_height = p.client_height = HEIGHT;
    p.dpi = 192;
    return p;
}

bool write_ppm(const RenderSurface& surface, const std::string& path) {
    const Surface565& bits = *surface.target;
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << bits.width << " " << bits.height << "\n255\n";
    for (int y = 0; y < bits.height; ++y)
        for (int x = 0; x < bits.width; ++x) {
            // Unpacks five bits of red, six of green and five of blue, each scaled so that its
            // highest value becomes 255. For example 0xF800 gives 255, 0, 0, and a red of 16 gives
            // 16 * 255 / 31 = 131.
            const std::uint16_t p = bits.row(y)[x];
            const char rgb[3] = {static_cast<char>((p >> 11) * 255 / 31), static_cast<char>(((p >> 5) & 63) * 255 / 63),
                                 static_cast<char>((p & 31) * 255 / 31)};
            out.write(rgb, 3);
        }
    return static_cast<bool>(out);
}

// An id the form does not have is passed over, so the same list of ids can be tried on different
// forms.
void show(Element& root, std::u16string_view id, bool visible) {
    if (Element* e = root.find_child(id))
        e->set_visible(visible);
}
// An empty within searches from the root. Naming a child narrows the search to it, for ids such as
// "text" that a form may use in more than one place.
void text(Element& root, std::u16string_view within, std::u16string_view id, const std::u16string& value) {
    if (Element* e = within.empty() ? &root : root.find_child(within))
        e->set_text_by_id(id, value);
}
// A missing id and an element of another type both end as a null pointer here, and nothing is
// changed.
void fraction(Element& root, std::u16string_view id, double value) {
    if (auto* p = dynamic_cast<ProgressElement*>(root.find_child(id)))
        p->set_fraction(value);
}
void frame(Element& root, std::u16string_view id, int index) {
    if (auto* m = dynamic_cast<MultiNodeElement*>(root.find_child(id)))
        m->set_current(index, false);
}

// Lays a form out at the size given and paints it at a point of the surface.
void paint_at(FormElement& form, RenderSurface& surface, Point at, Point size) {
    // Layout runs from 0 in both directions; the place on the surface comes in through at alone.
    form.set_horizontal(0, size.x);
    form.set_vertical(0, size.y);
    form.make_dirty();
    form.paint_element(surface, at);
}

struct SampleIcon {
    const char16_t* form;
    const char16_t* caption;
};

// The home screen: the wallpaper, a page of icons with their live texts, and the page dots.
void paint_home(const Properties& skin, RenderSurface& surface) {
    FormElement home;
    home.reload(skin, u"FormMain");
    for (const char16_t* id : {u"lockpanel", u"top_buttons", u"dragpanel"})
        show(home, id, false);
    // Hides dot2 to dot9 and leaves dot0 and dot1 as the skin has them. The id is made from one
    // digit, so it holds for numbers below 10.
    for (int i = 2; i < 10; ++i)
        show(home, u"dot" + std::u16string(1, static_cast<char16_t>(u'0' + i)), false);
    frame(home, u"dot0", 1);
    paint_at(home, surface, {0, 0}, {WIDTH, HEIGHT});
    const SampleIcon icons[] = {{u"PlusIcon", u"Menu"},       {u"PhoneIcon", u"Phone"},
                                {u"SmsIcon", u"Sms"},         {u"TaskIcon", u"Running"},
                                {u"EmailIcon", u"Email"},     {u"BatteryIcon", u"Battery"},
                                {u"ProfileIcon", u"Profile"}, {u"ClockIcon", u"Clock"},
                                {u"MemoryIcon", u"Memory"},   {u"CameraIcon", u"Camera"},
                                {u"IEIcon", u"Browser"},      {u"CalendarIcon", u"Calendar"},
                                {u"LinkIcon", u"Notes"},      {u"ActiveSyncIcon", u"ActiveSync"},
                                {u"ContactIcon", u"Anna"}};
    int cell = 0;
    for (const SampleIcon& s : icons) {
        FormElement icon;
        icon.reload(skin, s.form);
        // The caption goes to the "text" under the form's first child, which keeps it apart from
        // the "text" under the indicator. A form without children is searched from its root.
        const std::u16string button = icon.children.empty() ? u"" : icon.children.front()->id;
        text(icon, button, u"text", skin.translate(s.caption));
        text(icon, u"indicator", u"text", cell == 1 ? u"3" : u"12");
        // A plain indicator is shown on cells 1 and 2, so the phone icon shows 3 and the sms icon
        // 12. A multi-node indicator keeps its visibility and is switched by frame() below.
        if (dynamic_cast<MultiNodeElement*>(icon.find_child(u"indicator")) == nullptr)
            show(icon, u"indicator", cell == 1 || cell == 2);
        show(icon, u"delete", cell == 4);
        show(icon, u"bad", false);
        text(icon, u"", u"phys", u"42%");
        text(icon, u"", u"time", u"17:45");
        text(icon, u"", u"dayofweek", skin.translate(u"DAY_OF_WEEK_5"));
        text(icon, u"", u"day", u"26");
        fraction(icon, u"power_progress", 0.7);
        frame(icon, u"indicator", 1);
        // Cells fill from left to right, then down: cell 6 lands at column 2, row 1, which is
        // {240, 160}.
        paint_at(icon, surface, {cell % 4 * CELL_WIDTH, cell / 4 * CELL_HEIGHT}, {CELL_WIDTH, CELL_HEIGHT});
        ++cell;
    }
}

void paint_lock(const Properties& skin, RenderSurface& surface) {
    FormElement home;
    // Loaded afresh, so what paint_home() hid, the lock panel among it, is back at the skin's own
    // state.
    home.reload(skin, u"FormMain");
    show(home, u"dragpanel", false);
    text(home, u"lockpanel", u"time", u"17:45");
    text(home, u"lockpanel", u"dayofweek", u"Saturday");
    text(home, u"lockpanel", u"monthyear", u"26 December 2026");
    text(home, u"lockpanel", u"text", skin.translate(u"SLIDE_TO_UNLOCK"));
    text(home, u"btnTime", u"#text", u"17:45");
    text(home, u"btnOperator", u"#text", u"Orvane");
    // The normal and the pressed look get the same level, so it does not matter which of them the
    // skin shows.
    for (const char16_t* id : {u"battery_normal", u"battery_pressed"})
        fraction(home, id, 0.8);
    for (const char16_t* id : {u"signal_strength_normal", u"signal_strength_pressed"})
        fraction(home, id, 0.75);
    frame(home, u"chkProfiles", 1);
    paint_at(home, surface, {0, 0}, {WIDTH, HEIGHT});
}

// The rows of the lists and menus, one under the other on a panel's color.
void paint_rows(const Properties& skin, RenderSurface& surface) {
    // The rows stand on the pickers' background.
    Rgba ground{255, 255, 255, 255};
    if (const auto list = skin.find_named_node(u"FormList"); list && skin.child_count(*list) > 0)
        ground = skin.color_attribute(skin.child(*list, 0), u"color", ground);
    // White is left when the skin has no FormList or it has no child.
    surface.fill({0, 0}, {WIDTH, surface.target->height}, SolidFillOp(pixel_565(ground.r, ground.g, ground.b)));
    // The order decides what is seen: painting stops at the first row that does not fit, and the
    // names after it are dropped.
    const char16_t* const rows[] = {u"MenuElement4Buttons", u"MenuElement",         u"MenuElementRing",
                                    u"MenuElementVibrate",  u"MenuElementDisabled", u"AppletItem",
                                    u"ContactItem",         u"ContactHead",         u"ContactFieldElement",
                                    u"TaskListElement",     u"GestureRun",          u"GestureMenu"};
    int y = 0;
    for (const char16_t* name : rows) {
        FormElement row;
        row.reload(skin, name);
        text(row, u"", u"#text", skin.translate(u"Applications"));
        // The view makes this a comparison of the characters; comparing the bare pointers would
        // compare addresses.
        show(row, u"checked", std::u16string_view(name) != u"MenuElement");
        show(row, u"separator", true);
        text(row, u"", u"name", u"Anna Karenina");
        text(row, u"", u"firstname", u"Anna");
        text(row, u"", u"lastname", u"Karenina");
        text(row, u"", u"company", u"Orvane");
        text(row, u"", u"big", u"+7 495 123 45 67");
        text(row, u"", u"small", skin.translate(u"Mobile"));
        text(row, u"", u"text", skin.translate(u"GESTURE_TEXT_0"));
        text(row, u"", u"text1", skin.translate(u"GESTURE_TEXT_2_1"));
        text(row, u"", u"text2", skin.translate(u"GESTURE_TEXT_2_2"));
        if (auto* image = dynamic_cast<ImageElement*>(row.find_child(u"image")))
            if (auto* entry = dynamic_cast<ImageElement*>(row.find_child(u"image2")))
                image->set_picture(entry->src);
        for (int slot = 3; slot < 6; ++slot)
            show(row, u"button" + std::u16string(1, static_cast<char16_t>(u'0' + slot)), false);
        show(row, u"#vlist_pressed", false);
        row.set_horizontal(0, WIDTH);
        // Read after the texts, the visibility and the width are set, so that the height belongs
        // to the row as it will be painted.
        const int height = row.measured_vertical().preferred;
        // With rows 100 high and gaps of 8, the twelfth would start at 1188 and end at 1288,
        // beyond the 1280 of the surface, so eleven are painted.
        if (y + height > surface.target->height)
            break;
        paint_at(row, surface, {0, y}, {WIDTH, height});
        y += height + 8;
    }
}


using Screens = std::array<RenderSurface, 3>;

// The home screen, the lock screen and the rows, with the element types registered.
bool paint_all(const char* skin_name, const char* language, Screens& screens) {
    for (const char16_t* type : {u"icon_page", u"icon"})
        register_type(type, creator_of<Element>());
    Properties skin;
    if (!skin.load(FOLDER + from_utf8(language) + u".lng") ||
        !skin.load_skin(FOLDER + u"skins\\bin\\" + from_utf8(skin_name) + u".skin", phone_screen())) {
        std::cerr << "skin_preview: cannot load the skin or the language\n";
        return false;
    }
    screens[0].recreate({WIDTH, HEIGHT});
    screens[1].recreate({WIDTH, HEIGHT});
    screens[2].recreate({WIDTH, 2 * HEIGHT});
    paint_home(skin, screens[0]);
    paint_lock(skin, screens[1]);
    paint_rows(skin, screens[2]);
    return true;
}

// The painted screens in a window, one at a time.
class PreviewForm : public FormElement {
public:
    explicit PreviewForm(const Screens& screens) : screens_(screens) {}

    bool mouse_button(const PointerEvent& event) override {
        if (!event.down)
            next();
        return true;
    }
    bool key_event(const KeyEvent& event) override {
        if (event.down && event.first)
            next();
        return true;
    }
    void paint(RenderSurface& surface, Point offset) override {
        screens_[shown_].draw_to(surface, offset, CopyOp());
    }

private:
    void next() {
        shown_ = (shown_ + 1) % screens_.size();
        make_dirty();
    }
    const Screens& screens_;
    std::size_t shown_ = 0;
};

// The window's application registers the standard element types itself.
int show_in_window(const char* skin_name, const char* language) {
    Application app(u"SkinPreview");
    Screens screens;
    if (!paint_all(skin_name, language, screens))
        return 1;
    PreviewForm form(screens);
    app.set_windowed(false);
    app.show_form(&form, false, false);
    const int result = app.run();
    app.close_form(&form, false);
    return result == 0 || result == 1 ? 0 : result;
}

int write_files(const char* skin_name, const char* language, const std::string& out) {
    register_standard_types();
    Screens screens;
    if (!paint_all(skin_name, language, screens))
        return 1;
    bool written = write_ppm(screens[0], out + "-home.ppm");
    written = write_ppm(screens[1], out + "-lock.ppm") && written;
    written = write_ppm(screens[2], out + "-rows.ppm") && written;
    return written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: skin_preview SKIN LANGUAGE [OUT]\n";
        return 2;
    }
    set_standard_creators();
    return argc == 3 ? show_in_window(argv[1], argv[2]) : write_files(argv[1], argv[2], argv[3]);
}
