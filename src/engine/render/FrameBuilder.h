#pragma once
// Gathers what a world shows into a RenderFrame: the main camera, the light, the background, every
// active MeshRenderer that can show in the camera's view (opaque ones batched by mesh and
// material; one whose bounds lie wholly outside the view is left out), sprites, lines, live
// particles and the overlay queue's layers. Shared by every render backend so that what the headless backend
// records is what the GLES backend draws.
#include "engine/render/RenderFrame.h"

namespace engine {

class World;

class FrameBuilder {
  public:
    // Builds the frame for a drawable of width x height pixels. Does not clear the overlay queue.
    static RenderFrame build(World& world, int width, int height);
};

}  // namespace engine
