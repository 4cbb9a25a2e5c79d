#include "engine/system/web/WebLinkOpener.h"

#include <emscripten.h>

#include <string>

namespace engine {

namespace {
// noopener: the opened page gets no handle back to the game's page.
// The body is JavaScript.
// clang-format off
EM_JS(int, web_open_link, (const char* url), {
    try {
        window.open(UTF8ToString(url), "_blank", "noopener");
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on
}  // namespace

bool WebLinkOpener::openUrl(std::string_view url) {
    if (!isAllowedUrl(url))
        return false;
    const std::string text(url);
    return web_open_link(text.c_str()) != 0;
}

}  // namespace engine
