#pragma once
// The screen of a contact card, bound to the skin form "FormContact".
#include "launcher/secondary_form.h"

class FormContact : public SecondaryForm {
public:
    explicit FormContact(Properties& properties) : SecondaryForm(properties, u"FormContact") {}
};
