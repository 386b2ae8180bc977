#include "services/service_listener.h"

#include "services/shell_services.h"

ServiceListener::ServiceListener() {
    // Without the services object there is nowhere to subscribe; the shell's order of
    // construction rules that out.
    if (ShellServices* services = ShellServices::instance())
        services->subscribe(this);
}

ServiceListener::~ServiceListener() {
    if (ShellServices* services = ShellServices::instance())
        services->unsubscribe(this);
}
