#pragma once
// The screen of the picker of applications and settings, bound to the skin form "FormList".
#include "launcher/secondary_form.h"

class FormList : public SecondaryForm {
public:
    explicit FormList(Properties& properties) : SecondaryForm(properties, u"FormList") {}
};
