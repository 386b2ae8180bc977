#pragma once
// The screen of the running programs, bound to the skin form "FormTask".
#include "launcher/secondary_form.h"

class FormTask : public SecondaryForm {
public:
    explicit FormTask(Properties& properties) : SecondaryForm(properties, u"FormTask") {}
};
