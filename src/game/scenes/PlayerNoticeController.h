#pragma once
// Shows the platform's messages for the player (engine::PlayerNotices) over the home scene, one after
// another, each for ShowTime seconds. Lives on the home manager's object.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Label.h"

namespace Quillory {

class PlayerNoticeController : public engine::Component {
  public:
    static constexpr float ShowTime = 4.0f;

    // The message on screen, or null when none is.
    engine::ui::Label* MessageText() const { return messageText.get(); }

  protected:
    void start() override;

  private:
    engine::Routine CRShow(std::vector<std::string> messages);

    engine::Ref<engine::ui::Label> messageText;
    engine::Ref<engine::Object> panel;
};

}  // namespace Quillory
