/*
 * Ties the play views' controller types to the names under which they are registered, so that a
 * component can be made from a name held as text. The registration has to run before a prefab that
 * uses one of these names is loaded.
 */
#include "game/views/PlayViewComponents.h"

#include "engine/core/Prefab.h"
#include "game/views/BoostButtonController.h"
#include "game/views/BoostPanelController.h"
#include "game/views/EndGameViewController.h"
#include "game/views/IngameViewController.h"
#include "game/views/MessagePanelController.h"
#include "game/views/ResultPanelController.h"
#include "game/views/ReviveViewController.h"
#include "game/views/StarPanelController.h"
#include "game/views/TutorialPanelController.h"

namespace Quillory {

void RegisterPlayViewComponents() {
    // The string is the key and the template argument the type behind it, so renaming a class in
    // code leaves its key as it was.
    engine::ComponentRegistry::add<IngameViewController>("IngameViewController");
    engine::ComponentRegistry::add<BoostButtonController>("BoostButtonController");
    engine::ComponentRegistry::add<BoostPanelController>("BoostPanelController");
    engine::ComponentRegistry::add<MessagePanelController>("MessagePanelController");
    engine::ComponentRegistry::add<StarPanelController>("StarPanelController");
    engine::ComponentRegistry::add<TutorialPanelController>("TutorialPanelController");
    engine::ComponentRegistry::add<ReviveViewController>("ReviveViewController");
    engine::ComponentRegistry::add<EndGameViewController>("EndGameViewController");
    engine::ComponentRegistry::add<ResultPanelController>("ResultPanelController");
}

}  // namespace Quillory
