// Test runs print warnings and errors only; tests read every line through engine::log::LogCapture.
#include "engine/core/Log.h"

namespace {
const bool quiet = [] {
    engine::log::setConsoleLevel(engine::log::Level::Warning);
    return true;
}();
}  // namespace
