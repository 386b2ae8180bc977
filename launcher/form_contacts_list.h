#pragma once
// The screen of the contacts picker, bound to the skin form "FormContactsList".
#include "launcher/secondary_form.h"

class FormContactsList : public SecondaryForm {
public:
    explicit FormContactsList(Properties& properties) : SecondaryForm(properties, u"FormContactsList") {}
};
