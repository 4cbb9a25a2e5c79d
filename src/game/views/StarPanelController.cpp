/*
 * Refreshes the clock label and six star pictures from the remaining time and the level manager's
 * current star count. The child references are looked up once when the panel wakes, and each
 * update skips whatever is absent.
 */
#include "game/views/StarPanelController.h"

#include "engine/core/Object.h"
#include "game/play/IngameManager.h"
#include "game/views/Utilities.h"

namespace Quillory {

void StarPanelController::awake() {
    if (engine::Object* t = object().find("TimeText"))
        timeText = t->getComponent<engine::ui::Label>();
    const char* names[6] = {"LeftStar", "LeftCover", "CenterStar", "CenterCover", "RightStar", "RightCover"};
    for (std::size_t i = 0; i < slots.size(); ++i)
        slots[i] = object().find(names[i]);
}

void StarPanelController::UpdateTime(float timeLeft) {
    if (engine::ui::Label* t = timeText.get())
        t->text = Utilities::FloatToTime(timeLeft);
    const IngameManager* play = IngameManager::Instance();
    const int s = play ? play->CurrentStar() : 0;
    // Slots are stored as star and cover pairs, so 2 stars give 4 and slots 0 to 3 show; 0 or 4
    // stars give 0 and hide all.
    const std::size_t shown = s >= 1 && s <= 3 ? static_cast<std::size_t>(2 * s) : 0;
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (engine::Object* o = slots[i].get())
            o->setActive(i < shown);
}

}  // namespace Quillory
