// Kept apart: the X11 headers GLX brings define names (None, Status, ...) that clash with ours.
#include "engine/app/PartialPresent.h"

#include <SDL.h>
#include <epoxy/glx.h>

#include <string_view>

namespace engine {

bool canPresentParts() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string_view(driver) != "x11" || !glXGetCurrentContext())
        return false;
    Display* display = glXGetCurrentDisplay();
    return display && glXGetCurrentDrawable() && epoxy_has_glx(display) &&
           epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_MESA_copy_sub_buffer");
}

void presentParts(const std::vector<glm::ivec4>& areas) {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    for (const glm::ivec4& a : areas)
        glXCopySubBufferMESA(display, drawable, a.x, a.y, a.z - a.x, a.w - a.y);
}

}  // namespace engine
