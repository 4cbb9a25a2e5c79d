// Leak checking in the desktop tests and in the game they start (sanitizer builds): the display, GL
// driver and D-Bus libraries, and the JVM of the window tests that start the Java stand-ins, keep
// allocations of their own until the process ends; those are not ours to report.
#include <dlfcn.h>

#include <initializer_list>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libSDL2\n"
           "leak:libX11.so\n"
           "leak:libGLX\n"
           "leak:libEGL\n"
           "leak:libgallium\n"
           "leak:_dri.so\n"
           "leak:libLLVM\n"
           "leak:libglapi\n"
           "leak:libjvm.so\n"
           "leak:libjli.so\n"
           "leak:libjava.so\n"
           "leak:libnet.so\n"
           "leak:libnio.so\n"
           "leak:libzip.so\n";
}

// The counts of suppressed allocations stay off standard error, which the game's own messages use.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}

namespace {
// The GL driver is unloaded before the leak check runs, which would leave its allocations without
// a library name to match; keeping it loaded lets the rules above see it.
[[maybe_unused]] const bool driverPinned = [] {
    for (const char* lib : {"swrast_dri.so", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        if (dlopen(lib, RTLD_LAZY | RTLD_NODELETE))
            return true;
    return false;
}();
}  // namespace
