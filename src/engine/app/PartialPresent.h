#pragma once
// Presenting parts of a window: the areas of its back buffer a frame changed are copied to the
// screen and the rest of what the window shows stays. Available on X11 through GLX with the
// extension that copies a back buffer area (the software rasterisers offer it); elsewhere the whole
// window is presented.
#include <glm/vec4.hpp>

#include <vector>

namespace engine {

// Whether the current GL context's window can present parts.
bool canPresentParts();
// Copies the areas (pixels, bottom-left origin: x0, y0, x1, y1) of the current back buffer to the
// window; only after canPresentParts() said yes.
void presentParts(const std::vector<glm::ivec4>& areas);

}  // namespace engine
