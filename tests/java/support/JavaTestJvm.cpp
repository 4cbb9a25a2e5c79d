// Every Java test runs in the one JVM of this process, with the project's jar and the tests' own
// classes on its class path. It starts when the first test needs it.
#include "engine/java/Jvm.h"

namespace {
[[maybe_unused]] const bool enabled = [] {
    engine::java::DesktopJvmOptions options;
    options.classPath = QUILLORY_JAVA_CLASS_PATH;
    engine::java::Jvm::enableDesktop(options);
    return true;
}();
}  // namespace
