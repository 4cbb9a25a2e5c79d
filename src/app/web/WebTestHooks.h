#pragma once
// What the page's browser test reads from the running game (exported functions, see the .cpp):
// the scene and view shown, the play state, where a board cell and a block are drawn, the map's
// scroll, the frame times. They only read, so a player's page carries them at no cost.
#include "engine/app/web/WebApp.h"
#include "engine/core/World.h"

namespace Quillory::web {

void InstallTestHooks(engine::World& world, engine::WebApp& app);

}  // namespace Quillory::web
