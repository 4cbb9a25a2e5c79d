#pragma once
// Pictures of the three block states, drawn by code once and shared (RGBA, rows from the top):
// a padlock for a locked block, a frosted ice plate for a frozen one, and a short loop of flame
// frames for a decaying one, with a round dark badge for its countdown. Made to lie flat on a block's top
// (about 0.8 x 0.8 units) or float over it as billboards; the flames loop at about 12 frames a second.
#include <memory>
#include <vector>

#include "engine/render/Overlay.h"

namespace Quillory {

class StateSprites {
  public:
    static constexpr int flameFrameCount = 6;
    static std::shared_ptr<const engine::Image> lock();
    static std::shared_ptr<const engine::Image> ice();
    static const std::vector<std::shared_ptr<const engine::Image>>& flames();
    static std::shared_ptr<const engine::Image> countdownBadge();
};

}  // namespace Quillory
