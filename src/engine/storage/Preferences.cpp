#include "engine/storage/Preferences.h"

#include "engine/storage/MemoryPreferences.h"

namespace engine {

// Defined once in the engine, so every user of a world's preferences links in every build.
std::unique_ptr<Preferences> Preferences::createDefault() {
    return std::make_unique<MemoryPreferences>();
}

}  // namespace engine
