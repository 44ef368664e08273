// The sanitizers' settings, linked into every program of the sanitizer build. The sanitizer
// runtimes call these at start-up; options given in the environment still take precedence.
#include <sanitizer/common_interface_defs.h>

extern "C" {

// Any report of undefined behaviour ends the process with a failure, with the stack that led
// there.
const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}

const char* __asan_default_options() {
    return "detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:"
           "strict_init_order=1";
}

// Leaks that system libraries keep until the process ends are not ours. Which suppressions were
// used is not printed: a program whose standard error is a file, ending under a file-size limit
// of 0, would be ended by that write.
const char* __lsan_default_options() {
    return "suppressions=" BRINX_LEAK_SUPPRESSIONS ":print_suppressions=0";
}
}

// LeakSanitizer can name a leak's library only while that library is loaded, and Mesa unloads its
// driver when a display or context ends, which would leave the leaks it keeps unnamed and so
// impossible to suppress by library. In the sanitizer build nothing is unloaded.
extern "C" int dlclose(void*) {
    return 0;
}
