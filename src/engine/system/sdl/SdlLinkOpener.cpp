/*
 * Checks each link with isAllowedUrl() before SDL_OpenURL() gets it; a refusal and an SDL failure
 * both log a warning and answer false.
 */
#include "engine/system/sdl/SdlLinkOpener.h"

#include <SDL.h>

#include <string>

#include "engine/core/Log.h"

namespace engine {

bool SdlLinkOpener::openUrl(std::string_view url) {
    if (!isAllowedUrl(url)) {
        log::warning("SdlLinkOpener: refused a link that is not a web or mail address.");
        return false;
    }
    const std::string u(url);
    if (SDL_OpenURL(u.c_str()) != 0) {
        log::warning("SdlLinkOpener: could not open the link. error={}", SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace engine
