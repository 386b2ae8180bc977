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
//   ORV_FORMDEMO_SKIN     host path of a compiled skin to show, its pictures beside it (default:
//                         the test skin)
//   ORV_FORMDEMO_FORM     the top-level node shown (default "FormTest")
//
// Every button (frames excepted) and multinode of the form is bound and recorded: "click ID X Y",
// "pressed ID 1|0 [cancelled]", "drag ID DX DY", "frame ID N user|auto". A progress whose id ends
// in a number N shows N %. Every edit and labelled edit records its text as "text ID UTF-8";
// "btnDone" hides them all.
//
// Lists, the menu and the ruler are recorded as lists_demo.h says.
//
// The command line is the arguments joined by blanks. A start that finds a running instance
// hands it the command line and ends with exit code 10.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "framework/app/application.h"
#include "framework/app/application_listener.h"
#include "framework/elements/button_element.h"
#include "framework/elements/edit_element.h"
#include "framework/elements/label_edit_element.h"
#include "framework/elements/multinode_element.h"
#include "framework/elements/progress_element.h"
#include "framework/elements/standard_elements.h"
#include "framework/graphics/color.h"
#include "framework/graphics/font.h"
#include "framework/graphics/picture.h"
#include "framework/graphics/pixel_ops.h"
#include "framework/graphics/text.h"
#include "framework/skin/form_element.h"
#include "framework/skin/properties.h"
#include "platform/device.h"
#include "platform/gdi/display_kit.h"
#include "platform/utf8.h"
#include "platform/window/window.h"
#include "tests/integration/demo_record.h"
#include "tests/integration/formdemo/lists_demo.h"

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
        if (lists != nullptr)
            lists->after_button();
        return true;
    }
    void life_cycle(double seconds) override {
        FormElement::life_cycle(seconds);
        if (lists != nullptr)
            lists->after_frame();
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

    ListsDemo* lists = nullptr;  // not owned

private:
    Record& record_;
    FontHandle font_;
    Point mark_{-1, -1};
    bool pressed_ = false;
    std::u16string last_key_ = u"click or press a key";
};

// Records what the form's buttons and multinodes report: "click ID X Y", "pressed ID 1|0
// [cancelled]", "drag ID DX DY" and "frame ID N user|auto".
class ElementRecorder : public ButtonListener, public MultiNodeListener {
public:
    explicit ElementRecorder(Record& record) : record_(record) {}

    void on_click(ButtonElement* button, const ButtonEvent& event) override {
        record_.line("click " + to_utf8(button->id) + " " + std::to_string(event.x) + " " + std::to_string(event.y));
    }
    void on_press(ButtonElement* button, const ButtonEvent& event) override {
        record_.line("pressed " + to_utf8(button->id) + (button->is_pressed() ? " 1" : " 0") +
                     (event.flag ? " cancelled" : ""));
    }
    void on_drag(ButtonElement* button, ButtonDragEvent& event) override {
        record_.line("drag " + to_utf8(button->id) + " " + std::to_string(event.dx) + " " + std::to_string(event.dy));
    }
    void on_current_changed(MultiNodeElement* multinode, const CurrentChange& change) override {
        record_.line("frame " + to_utf8(multinode->id) + " " + std::to_string(multinode->current) +
                     (change.by_user ? " user" : " auto"));
    }

    // Binds every button that is not a multinode's frame and every multinode below root, and
    // shows N % on every progress whose id ends in the number N.
    void bind_all(Element& root) {
        for (const std::unique_ptr<Element>& child : root.children) {
            if (auto* button = dynamic_cast<ButtonElement*>(child.get()); button != nullptr && !is_frame(*button))
                bind(*button, static_cast<ButtonListener*>(this));
            if (auto* multinode = dynamic_cast<MultiNodeElement*>(child.get()))
                bind(*multinode, static_cast<MultiNodeListener*>(this));
            if (auto* progress = dynamic_cast<ProgressElement*>(child.get()))
                show_percentage(*progress);
            bind_all(*child);
        }
    }

private:
    static bool is_frame(const ButtonElement& button) {
        const auto* multinode = dynamic_cast<const MultiNodeElement*>(button.parent);
        return multinode != nullptr && button.button_listener == &multinode->frame_button_listener;
    }
    template <class E, class L>
    static void bind(E& element, L* listener) {
        element.listener = listener;
        element.bind_listener(listener);
    }
    static void show_percentage(ProgressElement& progress) {
        const std::string id = to_utf8(progress.id);
        const std::size_t digits = id.find_last_not_of("0123456789") + 1;
        if (digits < id.size() && id.size() - digits <= 3)
            progress.set_fraction(std::stoi(id.substr(digits)) / 100.0);
    }

    Record& record_;
};

// Records the text of every edit and labelled edit ("text ID UTF-8", the labelled edit's id for
// its edit) and hides them all at a click of "btnDone", which the element recorder still records.
class EditRecorder : public EditListener, public ButtonListener {
public:
    EditRecorder(Record& record, ElementRecorder& clicks) : record_(record), clicks_(clicks) {}

    void on_text_changed(EditElement* edit) override {
        record_.line("text " + to_utf8(ids_[edit]) + " " + to_utf8(edit->text));
    }
    void on_click(ButtonElement* button, const ButtonEvent& event) override {
        clicks_.on_click(button, event);
        for (Element* edit : edits_)
            edit->set_visible(false);
    }
    void on_press(ButtonElement* button, const ButtonEvent& event) override { clicks_.on_press(button, event); }

    void bind_all(Element& root) {
        for (const std::unique_ptr<Element>& child : root.children) {
            if (auto* label = dynamic_cast<LabelEditElement*>(child.get())) {
                label->text_listener = this;
                ids_[label->edit_element] = label->id;
                if (ButtonElement* clear = label->clear_button) {
                    clear->listener = label;  // its own, not the element recorder's
                    clear->bind_listener(label);
                }
                edits_.push_back(label);
                continue;
            }
            if (auto* edit = dynamic_cast<EditElement*>(child.get())) {
                edit->edit_listener = this;
                ids_[edit] = edit->id;
                edits_.push_back(edit);
            }
            if (auto* button = dynamic_cast<ButtonElement*>(child.get());
                button != nullptr && button->id == u"btnDone") {
                button->listener = this;
                button->bind_listener(this);
            }
            bind_all(*child);
        }
    }

private:
    Record& record_;
    ElementRecorder& clicks_;
    std::map<EditElement*, std::u16string> ids_;
    std::vector<Element*> edits_;
};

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

// The skin (the test skin of the build folder unless ORV_FORMDEMO_SKIN names one) is copied into
// the device, from where the program reads it.
std::u16string install_skin() {
    const std::u16string folder = u"\\Temp\\formdemo";
    const std::filesystem::path target = device_to_host_path(folder);
    std::error_code error;
    std::filesystem::create_directories(target, error);
    std::u16string skin;
    // A skin of one's own: its pictures lie beside it.
    const std::filesystem::path own = env("ORV_FORMDEMO_SKIN");
    const std::filesystem::path source = own.empty() ? std::filesystem::path(ORV_TEST_SKIN_DIR) : own.parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(source, error)) {
        std::filesystem::copy_file(entry.path(), target / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (own.empty() ? entry.path().extension() == ".skin" : entry.path().filename() == own.filename())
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
    set_standard_creators();
    Application app(name);
    DemoListener listener(record);
    // Without the test skin the form is still shown, bare, so that input can be tried.
    Properties properties;
    ElementRecorder recorder(record);  // outlives the form, whose buttons may report as it goes
    EditRecorder edits(record, recorder);
    ListsDemo lists(record);
    DemoForm form(record);
    const std::u16string form_name = from_utf8(env("ORV_FORMDEMO_FORM", "FormTest"));
    if (!properties.load_skin(install_skin(), app.client_rect()) || !form.reload(properties, form_name))
        record.line("no skin");
    recorder.bind_all(form);
    edits.bind_all(form);
    lists.bind(form, properties);
    form.lists = &lists;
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
