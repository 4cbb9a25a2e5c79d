// The JVM in a sanitizer build: it takes segmentation faults on purpose (null checks, safepoints)
// and handles them itself, so the address sanitizer must leave those signals to it; what the JVM
// allocates for its own lifetime is not ours to report as leaks.
extern "C" const char* __asan_default_options() {
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:allow_user_segv_handler=1:"
           "detect_stack_use_after_return=0";
}

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libjvm.so\n"
           "leak:libjli.so\n"
           "leak:libjava.so\n"
           "leak:libnet.so\n"
           "leak:libnio.so\n"
           "leak:libzip.so\n";
}
