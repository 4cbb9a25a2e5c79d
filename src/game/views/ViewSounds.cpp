#include "game/views/ViewSounds.h"

#include "game/progress/SoundManager.h"
#include "game/services/ServicesManager.h"

namespace Quillory {

void ViewSounds::PlayButton() {
    ServicesManager* services = ServicesManager::Instance();
    Quillory::SoundManager* sound = services ? services->SoundManager() : nullptr;
    if (sound)
        sound->PlaySound(sound->Button());
}

}  // namespace Quillory
