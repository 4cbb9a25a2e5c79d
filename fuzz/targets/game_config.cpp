// The game's configuration resources (camera rows, tutorial, share link, effects table) given to the
// components that read them.
#include "FuzzSupport.h"
#include "engine/core/JsonText.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "game/progress/CameraParentController.h"
#include "game/services/ShareManager.h"

// Offers one parsed document to both component types in turn, whatever its shape, and ignores
// whether they accept it: only a crash or sanitizer report counts as a failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLogs();
    std::string error;
    auto json = engine::parseJson(fuzz::Text(data, size), error);
    if (!json)
        return 0;
    // Built anew for each input, so nothing one document sets on a component carries over to the
    // next.
    engine::World world(engine::WorldConfig{engine::Resources::packagedRoot().string()});
    engine::Object* o = world.createObject("Config");
    o->setActive(false);
    (void)o->addComponent<Quillory::CameraParentController>()->loadProperties(*json, error);
    // A fresh second controller reads the same document.
    if (json->is_object() && json->contains("cameraConfigs"))
        (void)o->addComponent<Quillory::CameraParentController>()->loadProperties(*json, error);
    (void)o->addComponent<Quillory::ShareManager>()->loadProperties(*json, error);
    return 0;
}
