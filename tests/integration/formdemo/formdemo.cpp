// A small program for people and tests: it shows the test skin's form in a window of its own
// and writes down what reaches the application (pointer, keys, handed-over command lines, the
// close request), one line each, to the file named by ORV_FORMDEMO_RECORD.
//
//   ORV_FORMDEMO_NAME     the application name (default "FormDemo"); its window class is
//                         "FacetorClass_" followed by it
//   ORV_FORMDEMO_RECORD   host path of the record file (appended to; none: standard output)
//   ORV_FORMDEMO_DIALOG   when set, only shows a message box titled with the name
//   ORV_FORMDEMO_WINDOWED when set, stays in windowed mode (painted on WM_PAINT) instead of
//                         taking the full screen
//
// The command line is the arguments joined by blanks. A start that finds a running instance
// hands it the command line and ends with exit code 10.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "framework/app/application.h"
#include "framework/app/application_listener.h"
#include "framework/app/standard_types.h"
#include "framework/graphics/color.h"
#include "framework/graphics/font.h"
#include "framework/graphics/picture.h"
#include "framework/graphics/pixel_ops.h"
#include "framework/graphics/text.h"
#include "framework/skin/form_element.h"
#include "framework/skin/properties.h"
#include "platform/device.h"
#include "platform/display_kit.h"
#include "platform/utf8.h"
#include "platform/window.h"
#include "tests/integration/demo_record.h"

namespace {

constexpr int EXIT_HANDED_OVER = 10;

std::string env(const char* name, const std::string& fallback = {}) { return demo_env(name, fallback); }

class Record : public DemoRecord {
public:
    Record() : DemoRecord("ORV_FORMDEMO_RECORD") {}
};

// The skin's form, with a mark where the stylus went down and the name of the last key.
class DemoForm : public FormElement {
public:
    explicit DemoForm(Record& record) : record_(record), font_(make_font(FontDesc(u"Tahoma", 10, 2))) {}

    bool mouse_button(const PointerEvent& event) override {
        record_.line((event.down ? "press " : "release ") + std::to_string(event.x) + " " + std::to_string(event.y) +
                     (event.down ? "" : (event.cancelled ? " cancelled" : " done")));
        if (event.down)
            mark_ = {event.x, event.y};
        pressed_ = event.down;
        make_dirty();
        FormElement::mouse_button(event);
        return true;
    }
    bool key_event(const KeyEvent& event) override {
        record_.line("key " + std::to_string(static_cast<int>(event.key)) + (event.down ? " down" : " up") +
                     (event.first ? " first" : " repeat"));
        last_key_ = u"key ";
        if (const auto name = key_name(event.key))
            last_key_.append(name->begin(), name->end());
        make_dirty();
        return FormElement::key_event(event);
    }
    void paint(RenderSurface& surface, Point offset) override {
        FormElement::paint(surface, offset);
        if (mark_.x >= 0)
            surface.fill(offset + mark_ - Point{8, 8}, {16, 16}, SolidFillOp(pressed_ ? 0xFFFF : 0x8410));
        draw_text(font_, surface, Rgba{255, 255, 255, 255}, last_key_, offset + Point{0, height - 160}, {width, 48},
                  TEXT_CENTER, TEXT_VCENTER, false);
    }

private:
    Record& record_;
    FontHandle font_;
    Point mark_{-1, -1};
    bool pressed_ = false;
    std::u16string last_key_ = u"click or press a key";
};

// Until the standard element library is linked here, the skin's "color" elements fill their
// rectangle and its other types load as plain nodes, so that the form shows its layout.
class DemoColor : public Element {
public:
    void load(const Properties& properties, SkinNode node) override {
        Element::load(properties, node);
        color_ = properties.color_attribute(node, u"color", color_);
    }
    void paint(RenderSurface& surface, Point offset) override {
        surface.fill(offset, {width, height}, SolidFillOp(fill_color(color_)));
        Element::paint(surface, offset);
    }

private:
    Rgba color_;
};

class DemoImage : public Element {
public:
    void load(const Properties& properties, SkinNode node) override {
        Element::load(properties, node);
        picture_ = properties.picture_attribute(node, u"picture", picture_);
    }
    void paint(RenderSurface& surface, Point offset) override {
        picture_.draw(surface, offset, {width, height}, KeyedCopyOp());
        Element::paint(surface, offset);
    }

private:
    Picture picture_;
};

class DemoText : public Element {
public:
    void load(const Properties& properties, SkinNode node) override {
        Element::load(properties, node);
        text_ = properties.translate(properties.string_attribute(node, u"text", u""));
        font_ = properties.font_attribute(node, u"font", font_attribute_default());
        color_ = properties.color_attribute(node, u"color", color_);
    }
    void paint(RenderSurface& surface, Point offset) override {
        draw_text(font_, surface, color_, text_, offset, {width, height}, TEXT_CENTER, TEXT_VCENTER, false);
    }

private:
    std::u16string text_;
    FontHandle font_;
    Rgba color_{255, 255, 255, 255};
};

void install_demo_types() {
    set_standard_creator(u"color", creator_of<DemoColor>());
    set_standard_creator(u"image", creator_of<DemoImage>());
    set_standard_creator(u"text", creator_of<DemoText>());
    for (const char16_t* keyword : {u"button", u"htable", u"vtable", u"multinode", u"progress", u"clip"})
        set_standard_creator(keyword, creator_of<Element>());
}

class DemoListener : public ApplicationListener {
public:
    explicit DemoListener(Record& record) : record_(record) {}
    void on_other_instance_started(const std::u16string& command_line) override {
        record_.line("line " + to_utf8(command_line));
        ApplicationListener::on_other_instance_started(command_line);
    }
    bool query_close() override {
        record_.line("query_close");
        return true;
    }

private:
    Record& record_;
};

// The test skin lives in the build folder; the program reads it from inside its device.
std::u16string install_skin() {
    const std::u16string folder = u"\\Temp\\formdemo";
    const std::filesystem::path target = device_to_host_path(folder);
    std::error_code error;
    std::filesystem::create_directories(target, error);
    std::u16string skin;
    for (const auto& entry : std::filesystem::directory_iterator(ORV_TEST_SKIN_DIR, error)) {
        std::filesystem::copy_file(entry.path(), target / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (entry.path().extension() == ".skin")
            skin = folder + u"\\" + from_utf8(entry.path().filename().string());
    }
    return skin;
}

std::u16string command_line(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i)
        line += (i > 1 ? " " : "") + std::string(argv[i]);
    return from_utf8(line);
}

}  // namespace

int main(int argc, char** argv) {
    const std::u16string name = from_utf8(env("ORV_FORMDEMO_NAME", "FormDemo"));
    if (!env("ORV_FORMDEMO_DIALOG").empty()) {
        MessageBoxW(0, u"The demo form is busy.", name.c_str(), MB_OK);
        return 0;
    }
    if (Application::show_running_instance_open_bracket(command_line(argc, argv), name))
        return EXIT_HANDED_OVER;

    Record record;
    install_demo_types();
    Application app(name);
    DemoListener listener(record);
    // Without the test skin the form is still shown, bare, so that input can be tried.
    Properties properties;
    DemoForm form(record);
    if (!properties.load_skin(install_skin(), app.client_rect()) || !form.reload(properties, u"FormTest"))
        record.line("no skin");
    app.set_windowed(false);
    app.set_gx_input(false);
    if (env("ORV_FORMDEMO_WINDOWED").empty())
        app.set_fullscreen(current_orientation());
    app.show_form(&form, false, false);
    app.set_listener(&listener);
    record.line("ready");
    const int result = app.run();
    record.line("ended");
    app.close_form(&form, false);
    return result == 0 || result == 1 ? 0 : result;
}
