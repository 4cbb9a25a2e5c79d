#pragma once
// Hands allowed links to the desktop's handler through SDL.
#include "engine/system/LinkOpener.h"

namespace engine {

class SdlLinkOpener final : public LinkOpener {
  public:
    bool openUrl(std::string_view url) override;
};

}  // namespace engine
