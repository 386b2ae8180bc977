#include "launcher/form_splash.h"

#include "framework/app/application.h"

void FormSplash::show(bool on) {
    if (on)
        open();
    else
        close();
}

void FormSplash::on_back() {
    if (Application::instance() != nullptr)
        Application::instance()->quit();
}
