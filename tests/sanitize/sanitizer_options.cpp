// The sanitizers' settings, linked into every program of the sanitizer build. The sanitizer
// runtimes call these at start-up; options given in the environment still take precedence.
#include <sanitizer/common_interface_defs.h>

extern "C" {

// Any report of undefined behaviour ends the process with a failure, with the stack that led
// there.
const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}

// The leak check at exit reads the thread-local blocks of loaded libraries from what it noted of
// each call of __tls_get_addr. In the game, once the GL driver's threads have run, that record
// holds a block with a start and size that lie nowhere (seen as 0xdf1, over 90 GiB long), and the
// check then crashes reading it ("Tracer caught signal 11"): the game ends with status 1, now and
// then. The calls are not noted, so those blocks are not scanned: what only they point at would
// count as leaked, and in the game that is the GL driver's own, which the suppressions name.
const char* __asan_default_options() {
    return "detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:"
           "strict_init_order=1:intercept_tls_get_addr=0";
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
