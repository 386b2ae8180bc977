#pragma once
// The shared part of the home form's secondary screens: each binds its own skin form with its
// back button, opens as an overlay over the home form, and closes by that button or when the
// lock state changes.
#include <string>

#include "framework/skin/form_element.h"
#include "framework/skin/listeners.h"
#include "services/service_listener.h"

class ButtonElement;
class VListElement;

// True while the form is on the application's form stack.
bool is_on_form_stack(const FormElement* form);

class SecondaryForm : public SkinListener, public FormElement, public ButtonListener, public ServiceListener {
public:
    ~SecondaryForm() override;

    // Binds the form node and its "btnBack", then the form's own nodes (bind_nodes):
    // tavrin::NodeNotFoundInSkin without the form node, tavrin::NodeNotFound without a node.
    void reload_skin(Properties& properties) final;
    void on_click(ButtonElement* button, const ButtonEvent& event) override;
    void on_event(const ServiceEvent& event) override;

    // Pushes the form over the top one; nothing when it is open already.
    void open();
    // Takes the form off the stack; false when it was not open.
    bool close();
    bool is_open() const;

    const std::u16string& node_name() const { return node_name_; }
    ButtonElement* back_button() const { return back_button_; }
    VListElement* list() const { return list_; }

protected:
    // Binds nothing: the form's constructor binds once its own members exist, with load or
    // reload_skin.
    SecondaryForm(Properties& properties, std::u16string node_name);
    // The first binding, timed: logs "load " + the node name + " " + the seconds it took.
    void load();
    // Binds the form's own nodes, after the back button; each is null until it is bound.
    virtual void bind_nodes() = 0;
    // Binds the form's list by id with the provider of its rows.
    void bind_list(std::u16string_view id, ListItemProvider* provider);
    // What the back button does; by default it closes the form.
    virtual void on_back() { close(); }

private:
    std::u16string node_name_;
    ButtonElement* back_button_ = nullptr;  // not owned
    VListElement* list_ = nullptr;          // not owned
};
