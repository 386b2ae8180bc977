#include "framework/elements/multinode_element.h"

#include <optional>

#include "foundation/conversions.h"
#include "framework/elements/button_element.h"
#include "framework/skin/properties.h"

namespace {

// The double a skin text holds; nothing when it does not parse.
std::optional<double> parse_delay(const std::u16string& text) {
    if (text.empty())
        return std::nullopt;
    double value = 0.0;
    if (text_to_double(value, text.data(), text.data() + text.size()) == nullptr)
        return std::nullopt;
    return value;
}

}  // namespace

void MultiNodeListener::on_multinode_click(MultiNodeElement* multinode, const ButtonEvent&) { multinode->next(true); }

void FrameButtonListener::on_click(ButtonElement* button, const ButtonEvent& event) {
    // A click from a button whose frame is no longer the current one is dropped.
    const auto i = static_cast<std::size_t>(multinode->current);
    if (i >= multinode->frames.size() || multinode->frames[i].button != button)
        return;
    if (multinode->multinode_listener != nullptr)
        multinode->multinode_listener->on_multinode_click(multinode, event);
    else
        multinode->next(true);
}

void FrameButtonListener::on_press(ButtonElement*, const ButtonEvent& event) {
    if (multinode->multinode_listener != nullptr)
        multinode->multinode_listener->on_multinode_press(multinode, event);
}

MultiNodeElement::MultiNodeElement() = default;

MultiNodeElement::~MultiNodeElement() = default;

void MultiNodeElement::insert_child(std::unique_ptr<Element> child, std::size_t index, const Properties* properties,
                                    SkinNode node, std::u16string_view type) {
    if (!frames.empty())
        child->set_visible(false);
    const std::size_t at = std::min(index, frames.size());
    FrameInfo info;
    if (properties != nullptr)
        info.delay = parse_delay(properties->string_attribute(node, u"delay", u"")).value_or(-1.0);
    if (type == u"button")
        if (auto* button = dynamic_cast<ButtonElement*>(child.get())) {
            info.button = button;
            button->button_listener = &frame_button_listener;
            button->listener = &frame_button_listener;
        }
    frames.insert(frames.begin() + static_cast<std::ptrdiff_t>(at), info);
    Element::insert_child(std::move(child), index, properties, node, type);
}

std::unique_ptr<Element> MultiNodeElement::remove_child(Element* child, std::size_t index) {
    if (index < frames.size())
        frames.erase(frames.begin() + static_cast<std::ptrdiff_t>(index));
    current = frames.empty() ? 0 : current % static_cast<std::int32_t>(frames.size());
    std::unique_ptr<Element> removed = Element::remove_child(child, index);
    // Shown by position among the children that stay, so that current names the shown one.
    show_current();
    return removed;
}

void MultiNodeElement::show_current() {
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->set_visible(static_cast<std::int32_t>(i) == current);
}

void MultiNodeElement::load(const Properties& properties, SkinNode node) {
    Element::load(properties, node);
    text = properties.translate(properties.string_attribute(node, u"text", u""));
    delay = parse_delay(properties.string_attribute(node, u"delay", u"")).value_or(1.0);
    movie = properties.int_attribute(node, u"movie", 0) != 0;
    // The base load has inserted the frames by now, so their buttons can take the text.
    for (const FrameInfo& frame : frames)
        if (frame.button != nullptr)
            frame.button->set_text(text);
}

void MultiNodeElement::life_cycle(double seconds) {
    Element::life_cycle(seconds);
    // While hidden the clock stands still: elapsed is not advanced, and the movie resumes where it
    // stopped.
    if (!movie || !visible || !parent_visible || frames.empty())
        return;
    elapsed += seconds;
    double d = frames[static_cast<std::size_t>(current)].delay;
    if (d == -1.0)
        d = delay;
    if (elapsed >= d) {
        // Subtracting keeps the surplus: with a delay of 1.0 and 1.3 elapsed, 0.3 counts toward
        // the next frame.
        elapsed -= d;
        next(false);
    }
}

void MultiNodeElement::set_current(std::int32_t index, bool by_user) {
    // The frame count comes from the skin: an index past it would hide every frame.
    if (index == current || index < 0 || static_cast<std::size_t>(index) >= frames.size())
        return;
    // Set before the listener is called, so that it already reads the new frame.
    current = index;
    show_current();
    if (multinode_listener != nullptr)
        multinode_listener->on_current_changed(this, {by_user});
}

void MultiNodeElement::next(bool by_user) {
    if (frames.empty())
        return;
    // Wraps after the last frame. With a single frame the result equals current, so set_current
    // returns and the listener hears nothing.
    set_current((current + 1) % static_cast<std::int32_t>(frames.size()), by_user);
}
