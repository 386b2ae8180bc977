#include "launcher/form_splash.h"

#include "framework/app/application.h"
#include "framework/elements/image_element.h"
#include "framework/elements/text_element.h"
#include "framework/elements/vlist_element.h"
#include "framework/skin/properties.h"

namespace {

// Turns a failed load into an exception, so a row constructor never goes on with a half-loaded
// row.
void load_row(ListItemElement& row, const Properties& properties, std::u16string_view node) {
    if (!row.reload(properties, node))
        throw_node_not_found_in_skin(std::u16string(node));
}

void set_translated(ListItemElement& row, const Properties& properties, std::u16string_view id,
                    std::u16string_view key) {
    TextElement* text = nullptr;
    bind_required(text, row, id, nullptr);
    text->set_text(properties.translate(std::u16string(key)));
}

// The pointer is dropped at once: the look-up only checks that the skin gives the row an image.
void require_image(ListItemElement& row) {
    ImageElement* image = nullptr;
    bind_required(image, row, u"image", nullptr);
}

}  // namespace

GestureRun::GestureRun(const Properties& properties) {
    load_row(*this, properties, u"GestureRun");
    require_image(*this);
    set_translated(*this, properties, u"text", u"GESTURE_TEXT_0");
}

GestureTip::GestureTip(const Properties& properties) {
    load_row(*this, properties, u"GestureTip");
    set_translated(*this, properties, u"text", u"GESTURE_TEXT_1");
}

GestureMenu::GestureMenu(const Properties& properties) {
    load_row(*this, properties, u"GestureMenu");
    require_image(*this);
    set_translated(*this, properties, u"text1", u"GESTURE_TEXT_2_1");
    set_translated(*this, properties, u"text2", u"GESTURE_TEXT_2_2");
}

// Unlike the other secondary forms it logs no load time.
FormSplash::FormSplash(Properties& properties) : SecondaryForm(properties, u"FormSplash") { reload_skin(properties); }

void FormSplash::bind_nodes() {
    title_ = nullptr;
    bind_list(u"listGesture", this);
    bind_required(title_, *this, u"title", nullptr);
    title_->set_text(properties->translate(u"GESTURE_TITLE"));
}

void FormSplash::show(bool on) {
    if (!on) {
        close();
        return;
    }
    // set_count also drops the rows and scrolls back to the first one.
    list()->set_count(ROWS);
    open();
}

std::unique_ptr<ListItemElement> FormSplash::create_item(VListElement*, std::int32_t index) {
    switch (index) {
    case 0: return std::make_unique<GestureRun>(*properties);
    case 1: return std::make_unique<GestureTip>(*properties);
    case 2: return std::make_unique<GestureMenu>(*properties);
    default: return nullptr;
    }
}

void FormSplash::on_back() {
    if (Application* app = Application::instance())
        app->quit();
}
