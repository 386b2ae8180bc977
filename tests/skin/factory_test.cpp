// The element factory, the binding of named children, form elements and their listeners.
#include <gtest/gtest.h>

#include "framework/skin/element_factory.h"
#include "framework/skin/form_element.h"
#include "framework/skin/listeners.h"
#include "framework/skin/skin_errors.h"

namespace {

// Stands for a button: it keeps the listener bound to it.
class FakeButton : public Element {
public:
    // Binding has to fill this typed pointer in addition to the inherited listener field, so the
    // Binding test checks the two separately.
    void bind_listener(ButtonListener* l) { button_listener = l; }
    ButtonListener* button_listener = nullptr;
};

// The empty handler is enough because the tests compare the object's address and send no click.
class Owner : public ButtonListener {
public:
    void on_click(ButtonElement*, const ButtonEvent&) override {}
};

// The counter is static and so shared between instances; a test must zero it before counting its
// own creations.
class Counted : public Element {
public:
    Counted() { ++made; }
    static int made;
};
int Counted::made = 0;

TEST(ElementFactory, RegistersOnceAndCreatesByExactKeyword) {
    register_type(u"counted", creator_of<Counted>());
    try {
        register_type(u"counted", creator_of<Element>());
        FAIL() << "no exception";
    } catch (const tavrin::NodeAlreadyRegistered& e) {
        EXPECT_EQ(e.type, u"counted");
    }
    Counted::made = 0;
    std::unique_ptr<Element> e(create_element(u"counted"));
    EXPECT_NE(dynamic_cast<Counted*>(e.get()), nullptr) << "the first creator stays";
    EXPECT_EQ(Counted::made, 1);
    for (const std::u16string bad : {u"Counted", u"", u"counted "}) {
        try {
            create_element(bad);
            FAIL() << "no exception";
        } catch (const tavrin::NodeNotRegistered& error) {
            EXPECT_EQ(error.type, bad);
        }
    }
    unregister_type(u"counted");
    unregister_type(u"never registered");
    EXPECT_FALSE(is_type_registered(u"counted"));
}

TEST(Binding, BindButtonFindsDeepChildrenAndSetsBothListeners) {
    Element root;
    root.id = u"root";
    auto* holder = new Element();
    root.insert_child(std::unique_ptr<Element>(holder), 0, nullptr, {}, u"node");
    auto* button = new FakeButton();
    button->id = u"btnTest";
    holder->insert_child(std::unique_ptr<Element>(button), 0, nullptr, {}, u"button");
    Owner owner;
    FakeButton* out = nullptr;
    EXPECT_TRUE(bind_button(out, root, u"btnTest", &owner));
    EXPECT_EQ(out, button);
    EXPECT_EQ(button->button_listener, &owner);
    EXPECT_EQ(button->listener, static_cast<ListenerBase*>(&owner));

    FakeButton* untouched = button;
    EXPECT_FALSE(bind_button(untouched, root, u"missing", &owner));
    EXPECT_EQ(untouched, button);
    try {
        bind_button_required(out, root, u"missing", &owner);
        FAIL() << "no exception";
    } catch (const tavrin::NodeNotFound& e) {
        EXPECT_EQ(e.parent_id, u"root");
        EXPECT_EQ(e.child_id, u"missing");
    }
    Element* plain = nullptr;
    bind_required(plain, root, u"btnTest", nullptr);
    EXPECT_EQ(plain, button);
    EXPECT_EQ(button->listener, nullptr) << "none clears the listener";
    EXPECT_THROW(bind_required(plain, root, u"nope", nullptr), tavrin::NodeNotFound);
}

TEST(FormElements, DestroyReleasesTheTreeOnceBeforeTheOwnerDestroysIt) {
    int destroyed = 0;
    struct Leaf : Element {
        explicit Leaf(int& n) : count(n) {}
        ~Leaf() override { ++count; }
        int& count;
    };
    {
        FormElement member;
        member.id = u"member";
        member.insert_child(std::make_unique<Leaf>(destroyed), 0, nullptr, {}, u"node");
        member.destroy();
        EXPECT_EQ(destroyed, 1);
        EXPECT_TRUE(member.children.empty());
        EXPECT_TRUE(member.id.empty());
        member.destroy();  // a second release finds nothing
    }
    EXPECT_EQ(destroyed, 1) << "the member's own destructor frees nothing twice";
}

TEST(FormElements, ANewRowIsUnfilled) {
    ListItemElement row;
    // Index -1 cannot be a real row, which keeps an unfilled row apart from row 0.
    EXPECT_EQ(row.index, -1);
    EXPECT_EQ(row.display_height, 0.0);
    EXPECT_FALSE(row.animating);
    EXPECT_TRUE(row.selectable);
    row.refresh(nullptr, true);
}

TEST(Exceptions, CarryTheirNames) {
    try {
        throw_node_not_found_in_skin(u"FormMain");
    } catch (const tavrin::NodeNotFoundInSkin& e) {
        EXPECT_EQ(e.name, u"FormMain");
    }
}

}  // namespace
