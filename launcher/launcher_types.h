#pragma once
// The launcher's two element types, registered by the shell's entry function with the element
// factory: "icon_page" first, then "icon"; unregistered in the opposite order.
void register_launcher_types();
void unregister_launcher_types();
