// Buttons driven by stylus and key event sequences, as a person would press them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/elements/button_element.h"
#include "framework/elements/text_element.h"

namespace {

// Writes down what the button reports; with carry_first it keeps the first move's whole delta
// for the next one.
class Recorder : public ButtonListener {
public:
    void on_click(ButtonElement*, const ButtonEvent& e) override { log.push_back(point("click", e.x, e.y)); }
    // is_pressed() is read inside the call, so the log also shows that the button changes its
    // state before it tells the listener. The flag marks a cancelled change.
    void on_press(ButtonElement* b, const ButtonEvent& e) override {
        log.push_back(point(b->is_pressed() ? "press 1" : "press 0", e.x, e.y) + (e.flag ? " cancelled" : ""));
    }
    void on_drag(ButtonElement*, ButtonDragEvent& e) override {
        log.push_back(point("drag", e.dx, e.dy));
        // The press itself reports a drag of 0 0, so the second report is the first real move. Its
        // whole delta is handed back to be added to the next one: 2 1 is carried, the next move
        // adds 2 2, and the log shows drag 4 3. Reports are counted just when carry_first is set.
        if (carry_first && ++moves == 2) {
            e.carry_x = e.dx;
            e.carry_y = e.dy;
        }
    }
    static std::string point(const char* what, int x, int y) {
        return std::string(what) + " " + std::to_string(x) + " " + std::to_string(y);
    }

    std::vector<std::string> log;
    bool carry_first = false;
    int moves = 0;
};

enum class Step { Down, Up, Cancel, Move, KeyDown, KeyUp };

// The defaults let a key step be written as its kind alone, meaning the Enter key.
struct Input {
    Step step;
    int x = 0;
    int y = 0;
    KeyCode key = KeyCode::Enter;
};

// One button with its settings, the steps to feed it and the complete log they must give. The
// default binding matches the default key of Input.
struct Case {
    const char* name;
    std::vector<Input> inputs;
    std::vector<std::string> expected;
    bool enabled = true;
    bool carry_first = false;
    KeyCode bind = KeyCode::Enter;
};

// Runs each sequence on a fresh button. Stylus and key share one pressed state: down at 15 15 and
// then key down give a single press, the stylus release gives nothing while the key is held, and
// the key release gives press 0 and click at 20 20. A stylus press sends its zero drag first,
// while a key sends no drag.
TEST(Button, EventSequencesGiveTheirPressesDragsAndClicks) {
    // The button covers (10, 10) to (30, 30); its centre is (20, 20).
    const Case cases[] = {
        {"press and release inside",
         {{Step::Down, 15, 15}, {Step::Up, 16, 17}},
         {"drag 0 0", "press 1 15 15", "press 0 16 17", "click 16 17"}},
        {"press, move out, release outside: no click",
         {{Step::Down, 15, 15}, {Step::Move, 40, 15}, {Step::Up, 40, 15}},
         {"drag 0 0", "press 1 15 15", "drag 25 0", "press 0 40 15"}},
        {"a cancelled release",
         {{Step::Down, 15, 15}, {Step::Cancel, -1000000, -1000000}},
         {"drag 0 0", "press 1 15 15", "press 0 -1000000 -1000000 cancelled"}},
        {"disabled: every change cancelled, no click",
         {{Step::Down, 15, 15}, {Step::Up, 15, 15}},
         {"drag 0 0", "press 1 15 15 cancelled", "press 0 15 15 cancelled"},
         false},
        {"the bound key presses on down and clicks on up at the centre",
         {{Step::KeyDown}, {Step::KeyDown}, {Step::KeyUp}},
         {"press 1 20 20", "press 0 20 20", "click 20 20"}},
        {"another key does nothing", {{Step::KeyDown, 0, 0, KeyCode::Space}, {Step::KeyUp, 0, 0, KeyCode::Space}}, {}},
        {"no bound key",
         {{Step::KeyDown, 0, 0, KeyCode::None}, {Step::KeyUp, 0, 0, KeyCode::None}},
         {},
         true,
         false,
         KeyCode::None},
        {"a carried delta comes with the next move",
         {{Step::Down, 15, 15}, {Step::Move, 17, 16}, {Step::Move, 19, 18}, {Step::Move, 20, 18}, {Step::Up, 20, 18}},
         {"drag 0 0", "press 1 15 15", "drag 2 1", "drag 4 3", "drag 1 0", "press 0 20 18", "click 20 18"},
         true,
         true},
        {"key and stylus together: only the last release clicks",
         {{Step::Down, 15, 15}, {Step::KeyDown}, {Step::Up, 15, 15}, {Step::KeyUp}},
         {"drag 0 0", "press 1 15 15", "press 0 20 20", "click 20 20"}},
        {"stylus released last clicks where it was released",
         {{Step::KeyDown}, {Step::Down, 12, 12}, {Step::KeyUp}, {Step::Up, 13, 14}},
         {"press 1 20 20", "drag 0 0", "press 0 13 14", "click 13 14"}},
        {"moves without a press are not taken", {{Step::Move, 20, 20}}, {}},
    };
    for (const Case& c : cases) {
        ButtonElement button;
        // Position and length, not two edges: 10 and 20 cover 10 to 30, which puts the centre at
        // 20.
        button.set_horizontal(10, 20);
        button.set_vertical(10, 20);
        Recorder recorder;
        recorder.carry_first = c.carry_first;
        button.bind_listener(&recorder);
        button.bind_key = c.bind;
        button.set_enabled(c.enabled);
        for (const Input& in : c.inputs) {
            // The fields are x, y, time, down and cancelled. An Up step leaves both flags false,
            // which makes it a plain release.
            const PointerEvent pointer{in.x, in.y, 0, in.step == Step::Down, in.step == Step::Cancel};
            switch (in.step) {
            case Step::Down:
            case Step::Up:
            case Step::Cancel: EXPECT_TRUE(button.mouse_button(pointer)) << c.name; break;
            case Step::Move: button.mouse_move(pointer); break;
            case Step::KeyDown:
            case Step::KeyUp:
                // A key is taken just when it is the bound one. KeyCode::None never matches, even
                // when the binding is None too, or every unknown key would press a button without
                // a binding.
                EXPECT_EQ(button.key_event({in.key, in.step == Step::KeyDown, true}),
                          c.bind != KeyCode::None && in.key == c.bind)
                    << c.name;
                break;
            }
        }
        // The whole log is compared, so an extra or a reordered report fails as well as a missing
        // one.
        EXPECT_EQ(recorder.log, c.expected) << c.name;
        // Each sequence ends with everything released, including the disabled one and the one that
        // never presses.
        EXPECT_FALSE(button.is_pressed()) << c.name;
    }
}

// A name has to match from end to end; anything else gives KeyCode::None, which leaves the button
// without a key.
TEST(Button, BindKeyTakesTheKeyNamesWholeAndCaseSensitively) {
    struct Case {
        std::u16string name;
        KeyCode key;
    };
    // The last row is six units long, with a null at the end. A comparison that stopped at the
    // null would take it for Enter.
    const Case cases[] = {
        {u"Enter", KeyCode::Enter},
        {u"enter", KeyCode::None},
        {u"VOLUME_DOWN", KeyCode::VolumeDown},
        {u"None", KeyCode::None},
        {u"", KeyCode::None},
        {u"Enter ", KeyCode::None},
        {u"Ent\u00e9r", KeyCode::None},
        {std::u16string(u"Enter\0", 6), KeyCode::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_bind_key(c.name), c.key) << std::string(c.name.begin(), c.name.end());
}

TEST(Button, TheCaptionReachesEveryTextBelowAndOnlyWhenItChanges) {
    ButtonElement button;
    auto* shallow = new TextElement();
    shallow->id = u"#text";
    auto* holder = new Element();
    auto* deep = new TextElement();
    deep->id = u"#text";
    auto* other = new TextElement();
    other->id = u"label";
    button.insert_child(std::unique_ptr<Element>(shallow), 0, nullptr, {}, u"text");
    button.insert_child(std::unique_ptr<Element>(holder), 1, nullptr, {}, u"node");
    holder->insert_child(std::unique_ptr<Element>(deep), 0, nullptr, {}, u"text");
    holder->insert_child(std::unique_ptr<Element>(other), 1, nullptr, {}, u"text");
    button.set_text(u"Call");
    EXPECT_EQ(shallow->text, u"Call");
    EXPECT_EQ(deep->text, u"Call");
    EXPECT_EQ(other->text, u"");
    deep->set_text(u"changed");
    button.set_text(u"Call");
    EXPECT_EQ(deep->text, u"changed") << "the same caption touches nothing";
}

}  // namespace
