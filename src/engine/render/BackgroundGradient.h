#pragma once
// A full-screen vertical gradient behind the scene, from "_BottomColor" at the bottom of the screen
// to "_TopColor" at the top, read from `material` each frame (set them on the material to change
// the backdrop, e.g. from a level's two background colours). Without an active gradient the frame
// is cleared to the main camera's backgroundColor.
#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace engine {

class BackgroundGradient : public Component {
  public:
    BackgroundGradient();
    MaterialPtr material;
};

}  // namespace engine
