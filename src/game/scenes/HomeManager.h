#pragma once
// The manager of the home scene: when the scene is built it makes sure the player record exists
// (before any view reads it), sets the frame-rate target and hands over to the start-up, which shows
// the home view; then the menus' calm track plays (not when the start-up goes straight into a level).
#include "engine/core/Component.h"

namespace Quillory {

class HomeManager : public engine::Component {
  public:
    // Stores the first-run record (with the coin manager's initial coins, 500 without one) when no
    // record is stored; true when it did so. A stored record is left as it is.
    static bool EnsureTessivanePlayerData();

  protected:
    void awake() override;
    void start() override;
};

}  // namespace Quillory
