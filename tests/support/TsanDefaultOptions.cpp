// ThreadSanitizer builds of the test programs read the project's suppressions (races inside Qt's
// own threads, which are not instrumented) without anyone having to set TSAN_OPTIONS.
extern "C" const char* __tsan_default_options() { return "suppressions=" TESSIVOX_TSAN_SUPPRESSIONS; }
