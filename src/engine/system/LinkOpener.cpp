/*
 * Judges a link by its text alone, comparing the part before the first colon in lower case, and
 * supplies the recording backend as default.
 */
#include "engine/system/LinkOpener.h"

#include <algorithm>
#include <cctype>

namespace engine {

bool LinkOpener::isAllowedUrl(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos)
        return false;
    std::string scheme(url.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    const std::string_view rest = url.substr(colon + 1);
    // Spaces and control bytes are refused anywhere, in mail links too.
    if (std::any_of(url.begin(), url.end(),
                    [](unsigned char c) { return c < 0x20 || c == 0x7f || c == ' '; }))
        return false;
    if (scheme == "mailto")
        return !rest.empty();
    if (scheme != "http" && scheme != "https")
        return false;
    return rest.size() > 2 && rest.substr(0, 2) == "//";
}

std::unique_ptr<LinkOpener> LinkOpener::createDefault() {
    return std::make_unique<RecordingLinkOpener>();
}

}  // namespace engine
