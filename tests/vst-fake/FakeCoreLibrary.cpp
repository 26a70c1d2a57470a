// A shared library beside the plug-ins that is not one: it exports functions, but none of the
// plug-in entry points (as a plug-in bundle's shared core library does).
extern "C" __attribute__((visibility("default"))) int FakeCoreVersion() { return 1; }
extern "C" __attribute__((visibility("default"))) void* FakeCoreCreateInstance(const char*) { return nullptr; }
