#pragma once
// Facts about the installed application that several layers need to agree on.
#include <string_view>

namespace engine {

class SystemInfo {
  public:
    // The application's identifier, the one the phone build is installed under. The desktop build
    // uses the same one, so progress saved on the server under keys derived from it is shared.
    static constexpr std::string_view ApplicationIdentifier = "com.tessivane.gp";

    static std::string_view applicationIdentifier() { return ApplicationIdentifier; }
};

}  // namespace engine
