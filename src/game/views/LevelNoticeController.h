#pragma once
// The way back from a level that cannot be played: a message over the scene ("Level N could not be
// loaded.") and, 2.5 s later, the level map through the loading scene. The player's record is not
// touched, so the map shows the same progress. Lives on the play controller's object.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Label.h"

namespace Quillory {

class LevelNoticeController : public engine::Component {
  public:
    static constexpr float ShowTime = 2.5f;

    void Show(const std::string& message);
    engine::ui::Label* MessageText() const { return messageText.get(); }

  private:
    engine::Routine CRReturnToMap();

    engine::Ref<engine::ui::Label> messageText;
};

}  // namespace Quillory
