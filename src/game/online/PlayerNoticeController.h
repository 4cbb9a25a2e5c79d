#pragma once
// Shows the platform's messages for the player (engine::PlayerNotices) as floating messages over
// every screen, one after another, each for ShowTime seconds, whenever they come: at start-up (a
// damaged store set aside, a data folder that cannot be used) or during play (progress that cannot
// be saved right now). It lives on a persistent object of its own, which the home scene makes.
//
// The message about saved data that could not be read waits until the online start-up is over, so
// that it can say what the start-up restored from the player's account.
#include <deque>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Label.h"

namespace engine {
class World;
}

namespace Quillory {

class PlayerNoticeController : public engine::Component {
  public:
    static constexpr float ShowTime = 6.0f;
    // Over the start-up's loading card, whose middle the message would hide, it floats above the
    // card instead (the height of its centre, as a fraction of the screen's from the bottom).
    static constexpr float AboveCardY = 0.84f;
    static constexpr const char* HostName = "PlayerNotices";

    // The controller on the persistent host, made when there is none.
    static PlayerNoticeController& Ensure(engine::World& world);

    // The message on screen, or null when none is.
    engine::ui::Label* MessageText() const;
    // The words for saved data that could not be read, as the player's record stands now: what
    // was restored from the account, or that a new game has started.
    static std::string DamagedProgressText();

  protected:
    void update(float dt) override;

  private:
    static bool StartUpRunning();

    std::deque<std::string> waiting;
    engine::Ref<engine::Object> shown;
};

}  // namespace Quillory
