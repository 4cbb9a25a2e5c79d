// The quillory executable: the composition root that picks the platform backends and runs the loop.
#include <cstring>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/storage/Paths.h"
#include "engine/storage/SqlitePreferences.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--profile") == 0 && i + 1 < argc)
            engine::setUserDataDirOverride(argv[++i]);
    }
    engine::log::openFile((engine::userDataDir() / "quillory.log").string());
    engine::World world;
    if (auto prefs = engine::SqlitePreferences::open(engine::SqlitePreferences::defaultFile()))
        world.services().set<engine::Preferences>(std::move(prefs));
    engine::log::info("Quillory: started. dataDir={}", engine::userDataDir().string());
    // The desktop window and the game scenes plug in here.
    for (int i = 0; i < 3; ++i)
        world.step(1.0 / world.targetFrameRate());
    engine::log::info("Quillory: stopped.");
    return 0;
}
