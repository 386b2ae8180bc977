#pragma once
// The gesture tutorial, bound to the skin form "FormSplash". Its back button ends the program.
#include "launcher/secondary_form.h"

class FormSplash : public SecondaryForm {
public:
    explicit FormSplash(Properties& properties) : SecondaryForm(properties, u"FormSplash") {}

    // Shows the tutorial over the top form, or takes it down.
    void show(bool on);

protected:
    void on_back() override;
};
