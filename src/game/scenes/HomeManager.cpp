/*
 * Prepares the home scene in awake, where a missing player record is stored before the start-up
 * takes over, and leaves the music to start.
 */
#include "game/scenes/HomeManager.h"

#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "game/online/MireloOnlineBootstrapper.h"
#include "game/online/PlayerNoticeController.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/progress/SoundManager.h"

namespace Quillory {

bool HomeManager::EnsureTessivanePlayerData() {
    return PlayerDataHandler::CreateFirstRunDataIfMissing();
}

void HomeManager::awake() {
    EnsureTessivanePlayerData();
    world().setTargetFrameRate(MireloOnlineBootstrapper::TargetFrameRate);
    PlayerNoticeController::Ensure(world());
    MireloOnlineBootstrapper::BeginFromHome(this);
}

void HomeManager::start() {
    // Asked in start because BeginFromHome has run by then, so a level entry or a scene load it
    // has queued is already known here.
    if (MireloOnlineBootstrapper::EntersLevel() || world().scenes().loadPending())
        return;  // the start-up goes on into a level, whose own track is about to start
    if (SoundManager* sounds = SoundManager::Instance())
        sounds->PlayMenuMusic(SoundManager::MenuMusicFade);
}

}  // namespace Quillory
