// View, scene and effect assets: built into a headless world with every component type the game
// registers, woken, stepped one frame and destroyed.
#include "FuzzSupport.h"
#include "engine/core/Prefab.h"
#include "engine/core/World.h"
#include "game/progress/ProgressComponents.h"
#include "game/views/ViewComponents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLogs();
    static const bool registered = [] {
        Quillory::RegisterProgressComponents();
        Quillory::RegisterViewComponents();
        return true;
    }();
    (void)registered;
    engine::World world(engine::WorldConfig{engine::Resources::packagedRoot().string()});
    world.resources().addOverride("UI/Fuzz", std::string(fuzz::Text(data, size)));
    if (engine::Object* made = engine::prefab::load(world, "UI/Fuzz", nullptr)) {
        world.step(1.0 / 60.0);
        world.destroy(made);
    }
    world.step(1.0 / 60.0);
    return 0;
}
