/*
 * Plays the button sound if a sound manager exists, and otherwise does nothing.
 */
#include "game/views/ViewSounds.h"

#include "game/progress/SoundManager.h"

namespace Quillory {

void ViewSounds::PlayButton() {
    if (SoundManager* sound = SoundManager::Instance())
        sound->PlaySound(sound->Button());
}

}  // namespace Quillory
