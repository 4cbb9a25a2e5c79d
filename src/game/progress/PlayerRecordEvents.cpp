/*
 * Announces a record change in a fixed order, flushing the preferences before any listener runs;
 * where the preferences or the coin manager are absent, that step is skipped and the rest still
 * happens.
 */
#include "game/progress/PlayerRecordEvents.h"

#include "engine/core/World.h"
#include "engine/storage/Preferences.h"
#include "game/progress/CoinManager.h"

namespace Quillory {

void PlayerRecordEvents::Raise() {
    if (engine::World* world = engine::World::current())
        Raise(*world);
}

void PlayerRecordEvents::Raise(engine::World& world) {
    if (auto* prefs = world.services().find<engine::Preferences>())
        prefs->flush();
    if (CoinManager* coins = CoinManager::Instance())
        coins->NotifyTotalCoinsChanged();
    world.services().get<PlayerRecordEvents>().changed();
}

}  // namespace Quillory
