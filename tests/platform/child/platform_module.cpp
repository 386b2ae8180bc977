// A module for the loader tests.
extern "C" int platform_module_answer() { return 42; }
