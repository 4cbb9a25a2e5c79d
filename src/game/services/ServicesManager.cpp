/*
 * Builds the long-lived managers as children of one persistent object, and does so only in the
 * registry that wins the singleton check. Create triggers that check by adding the component, and
 * awake then either stops or builds the managers.
 */
#include "game/services/ServicesManager.h"

#include "engine/core/World.h"
#include "game/progress/CoinManager.h"
#include "game/progress/SoundManager.h"
#include "game/services/NotificationManager.h"
#include "game/services/ShareManager.h"

namespace Quillory {

void ServicesManager::awake() {
    Singleton::awake();
    // Must follow the base awake, which settles which registry stays; without this exit a rejected
    // one would build a second set of managers.
    if (rejected())
        return;
    object().setPersistent(true);
    CreateManagers();
}

void ServicesManager::CreateManagers() {
    engine::World& w = world();
    store_ = w.createObject("IAPManager", &object())->addComponent<Quillory::IAPManager>();
    sound_ = w.createObject("SoundManager", &object())->addComponent<Quillory::SoundManager>();
    coins_ = w.createObject("CoinManager", &object())->addComponent<Quillory::CoinManager>();
    share_ = w.createObject("ShareManager", &object())->addComponent<Quillory::ShareManager>();
    notifications_ =
        w.createObject("NotificationManager", &object())->addComponent<Quillory::NotificationManager>();
}

ServicesManager* ServicesManager::Create(engine::World& world) {
    world.createObject("ServicesManager")->addComponent<ServicesManager>();
    // The component just added may have been rejected, so the surviving instance is returned
    // instead of it.
    return Instance();
}

}  // namespace Quillory
